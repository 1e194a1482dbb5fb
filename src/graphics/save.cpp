#include "graphics/save.h"

#include <QBuffer>
#include <QImageWriter>

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "graphics/graphics.h"
#include "platform/text/cp1252.h"

namespace graphics::internal {
namespace {

void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<QByteArray*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

int dotsPerMetre(int dotsPerInch) { return dotsPerInch > 0 ? static_cast<int>(std::lround(dotsPerInch / 0.0254)) : 0; }

QByteArray bmpFile(const QImage& source, std::optional<Resolution> resolution) {
  QImage picture = source.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull()) return {};
  const std::uint64_t width = static_cast<std::uint64_t>(picture.width());
  const std::uint64_t height = static_cast<std::uint64_t>(picture.height());
  const std::uint64_t stride = ((width * 24 + 31) / 32) * 4;
  const std::uint64_t size = 54 + stride * height;
  if (size > std::numeric_limits<std::uint32_t>::max() ||
      size > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max())) {
    return {};
  }
  QByteArray out;
  out.reserve(static_cast<qsizetype>(size));
  out.append("BM", 2);
  put32(out, static_cast<std::uint32_t>(size));
  put16(out, 0);
  put16(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);  // no compression
  put32(out, 0);  // image size: that of the rows
  put32(out, static_cast<std::uint32_t>(resolution ? dotsPerMetre(resolution->x) : 0));
  put32(out, static_cast<std::uint32_t>(resolution ? dotsPerMetre(resolution->y) : 0));
  put32(out, 0);  // colours used
  put32(out, 0);  // important colours
  // Rows straight into the buffer: a 600-dpi page is some 100 MB.
  const qsizetype header = out.size();
  out.resize(static_cast<qsizetype>(size), '\0');
  char* rows = out.data() + header;
  for (int y = picture.height() - 1; y >= 0; --y) {
    const uchar* row = picture.constScanLine(y);
    char* dest = rows;
    for (int x = 0; x < picture.width(); ++x) {
      *dest++ = static_cast<char>(row[3 * x + 2]);
      *dest++ = static_cast<char>(row[3 * x + 1]);
      *dest++ = static_cast<char>(row[3 * x]);
    }
    rows += stride;  // padding stays zero
  }
  return out;
}

QByteArray gifFile(const QImage& source) {
  QImage picture = source.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull() || picture.width() > 65535 || picture.height() > 65535) return {};
  const int width = picture.width(), height = picture.height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> indexes(count);
  std::vector<GifColorType> palette;

  // Exact colours when there are few enough of them.
  std::unordered_map<std::uint32_t, GifByteType> seen;
  bool exact = true;
  for (int y = 0; y < height && exact; ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t key = (std::uint32_t{row[3 * x]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
                          row[3 * x + 2];
      auto it = seen.find(key);
      if (it == seen.end()) {
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        it = seen.emplace(key, static_cast<GifByteType>(palette.size())).first;
        palette.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
      }
      indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          it->second;
    }
  }
  if (!exact) {
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (int y = 0; y < height; ++y) {
      const uchar* row = picture.constScanLine(y);
      for (int x = 0; x < width; ++x) {
        std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        red[i] = row[3 * x];
        green[i] = row[3 * x + 1];
        blue[i] = row[3 * x + 2];
      }
    }
    int size = 256;
    palette.assign(256, GifColorType{0, 0, 0});
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size,
                          red.data(), green.data(), blue.data(), indexes.data(),
                          palette.data()) == GIF_ERROR) {
      return {};
    }
    palette.resize(static_cast<std::size_t>(size));
  }
  // The colour table holds a power of two entries, at least two.
  int bits = GifBitSize(static_cast<int>(std::max<std::size_t>(palette.size(), 2)));
  palette.resize(std::size_t{1} << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, palette.data());
  if (!map) return {};

  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  bool ok = gif != nullptr;
  ok = ok && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                     width) == GIF_OK;
  }
  if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok ? out : QByteArray();
}

// The same picture with a colour table, when it has at most 256 colours (a
// barcode has two, or a few more where its text is smoothed). A PNG with a
// palette holds exactly the same pixels in a third of the data, and writes
// several times faster.
std::optional<QImage> exactPaletteImage(const QImage& rgb) {
  constexpr int kSlots = 1024;  // open addressing, well above 256 colours
  std::array<std::uint32_t, kSlots> keys;
  std::array<int, kSlots> slotIndex;
  slotIndex.fill(-1);
  QList<QRgb> table;
  QImage indexed(rgb.size(), QImage::Format_Indexed8);
  std::uint32_t lastKey = 0xFFFFFFFFu;
  int lastIndex = 0;
  const int width = rgb.width();
  const int height = rgb.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uchar* in = rgb.constScanLine(y);
    uchar* out = indexed.scanLine(y);
    // Pictures of bars and pages repeat rows: a repeated row repeats its indices.
    if (y > 0 && std::memcmp(in, rgb.constScanLine(y - 1), rowBytes) == 0) {
      std::memcpy(out, indexed.constScanLine(y - 1), static_cast<std::size_t>(width));
      continue;
    }
    for (int x = 0; x < width; ++x, in += 3) {
      const std::uint32_t key = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
      if (key != lastKey) {
        std::uint32_t at = (key * 2654435761u) >> 22;
        while (slotIndex[at] >= 0 && keys[at] != key) at = (at + 1) % kSlots;
        if (slotIndex[at] < 0) {
          if (table.size() == 256) return std::nullopt;
          keys[at] = key;
          slotIndex[at] = static_cast<int>(table.size());
          table.append(qRgb(in[0], in[1], in[2]));
        }
        lastKey = key;
        lastIndex = slotIndex[at];
      }
      out[x] = static_cast<uchar>(lastIndex);
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

namespace {

// The fewest bits a pixel that tell the colours apart.
int bitsForColors(qsizetype colors) {
  if (colors <= 2) return 1;
  if (colors <= 4) return 2;
  if (colors <= 16) return 4;
  return 8;
}

// Palette indices packed PixelsPerByte to a byte, most significant bits
// first; the last byte of a row that ends inside it is padded with zeros.
template <int PixelsPerByte>
void packIndices(const uchar* indices, int width, unsigned char* out) {
  constexpr int kBits = 8 / PixelsPerByte;
  const int whole = width / PixelsPerByte;
  for (int i = 0; i < whole; ++i, indices += PixelsPerByte) {
    unsigned byte = 0;
    for (int k = 0; k < PixelsPerByte; ++k) byte = (byte << kBits) | indices[k];
    out[i] = static_cast<unsigned char>(byte);
  }
  if (const int rest = width % PixelsPerByte) {
    unsigned byte = 0;
    for (int k = 0; k < rest; ++k) byte = (byte << kBits) | indices[k];
    out[whole] = static_cast<unsigned char>(byte << (kBits * (PixelsPerByte - rest)));
  }
}

// A row as written at a bit depth of 1, 2 or 4.
void packRow(const uchar* indices, int width, int bitDepth, unsigned char* out) {
  if (bitDepth == 1) packIndices<8>(indices, width, out);
  else if (bitDepth == 2) packIndices<4>(indices, width, out);
  else packIndices<2>(indices, width, out);
}

struct PngLayout {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  const png_color* palette = nullptr;
  int paletteSize = 0;
  png_bytepp rows = nullptr;
  png_uint_32 pixelsPerMetreX = 0, pixelsPerMetreY = 0;  // 0: no pHYs chunk
};

void appendToByteArray(png_structp png, png_bytep data, png_size_t size) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                       static_cast<qsizetype>(size));
}
void flushNothing(png_structp) {}

// The size of the whole file with its rows stored uncompressed: signature,
// header, palette, the rows with their filter bytes in zlib's stored blocks
// (5 bytes each, at most 65535 bytes of rows) between its 2-byte header and
// 4-byte check, each chunk's 12 bytes of length, type and CRC, the end.
std::uint64_t storedPngSize(const PngLayout& layout) {
  const std::uint64_t channels = layout.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  const std::uint64_t rowBytes =
      (std::uint64_t{layout.width} * static_cast<std::uint64_t>(layout.bitDepth) * channels + 7) / 8;
  const std::uint64_t rows = (rowBytes + 1) * layout.height;
  const std::uint64_t palette = layout.palette ? 12 + 3 * static_cast<std::uint64_t>(layout.paletteSize) : 0;
  return 8 + (12 + 13) + palette + (12 + 2 + rows + 5 * ((rows + 65534) / 65535) + 4) + 12;
}

// A file that takes one disk block even uncompressed is written so: packing
// it would save no space on the disk, and for a picture that small zlib's
// fixed work (clearing its tables, building its codes) is most of the time.
constexpr std::uint64_t kDiskBlock = 4096;

// libpng reports its errors by a long jump back here, so nothing in this
// function may need destroying: what it writes from is owned by the caller.
bool writePng(png_structp png, png_infop info, const PngLayout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette) {
    png_set_PLTE(png, info, layout.palette, layout.paletteSize);
    // Every index was made from the palette; checking each pixel against
    // its size again costs a tenth of writing an 8-bit picture.
    png_set_check_for_invalid_index(png, 0);
  }
  if (storedPngSize(layout) <= kDiskBlock) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_NO_COMPRESSION);
  } else {
    // Each row as its difference from the row above, packed as runs: rows of
    // labels and pages are mostly repeats of the row before, which become
    // runs of zeros, and zlib's search for longer matches would cost more
    // than the rest of a barcode picture for little gain.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, Z_BEST_SPEED);
  }
  if (layout.pixelsPerMetreX > 0 && layout.pixelsPerMetreY > 0) {
    png_set_pHYs(png, info, layout.pixelsPerMetreX, layout.pixelsPerMetreY, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  png_write_image(png, layout.rows);
  png_write_end(png, info);
  return true;
}

// The working memory of libpng and zlib (some 300 KB a picture: zlib's
// window, hash chains and pending output), kept between the pictures of a
// thread. Blocks that large come from the system as fresh pages each time,
// and faulting them in cost more than compressing a barcode picture.
class EncoderMemory {
 public:
  static png_voidp allocate(png_structp, png_alloc_size_t size) { return kept().take(size); }
  static void release(png_structp, png_voidp block) { kept().give(block); }

 private:
  // Each block starts with its size, so that a freed block can be kept.
  static constexpr std::size_t kHeader = alignof(std::max_align_t);
  static constexpr std::size_t kLargestKept = std::size_t{1} << 20;  // zlib's largest block is 64 KB
  static constexpr std::size_t kSlots = 16;

  struct Blocks {
    std::array<void*, kSlots> free{};
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
      for (void* block : free) std::free(block);
    }

    void* take(std::size_t size) {
      for (void*& block : free) {
        // A kept block serves a request of its size or up to half smaller.
        if (block && capacity(block) >= size && capacity(block) / 2 <= size) {
          return static_cast<char*>(std::exchange(block, nullptr)) + kHeader;
        }
      }
      if (size > std::numeric_limits<std::size_t>::max() - kHeader) return nullptr;
      void* block = std::malloc(kHeader + size);
      if (!block) return nullptr;
      std::memcpy(block, &size, sizeof size);
      return static_cast<char*>(block) + kHeader;
    }

    void give(void* user) {
      if (!user) return;
      void* block = static_cast<char*>(user) - kHeader;
      if (capacity(block) <= kLargestKept) {
        for (void*& slot : free) {
          if (!slot) {
            slot = block;
            return;
          }
        }
      }
      std::free(block);
    }

    static std::size_t capacity(const void* block) {
      std::size_t size;
      std::memcpy(&size, block, sizeof size);
      return size;
    }
  };

  static Blocks& kept() {
    thread_local Blocks blocks;
    return blocks;
  }
};

struct PngWriter {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr,
                                              EncoderMemory::allocate, EncoderMemory::release);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PngWriter() = default;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

// PNG through libpng: exact colours in a palette of 1, 2, 4 or 8 bits a
// pixel when the picture has at most 256 of them (a barcode has two, or a
// few more where its text is smoothed), RGB otherwise.
QByteArray pngFile(const QImage& source, std::optional<Resolution> resolution) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) return {};
  const std::optional<QImage> indexed = exactPaletteImage(rgb);
  PngLayout layout;
  if (resolution) {
    layout.pixelsPerMetreX = static_cast<png_uint_32>(dotsPerMetre(resolution->x));
    layout.pixelsPerMetreY = static_cast<png_uint_32>(dotsPerMetre(resolution->y));
  }
  layout.width = static_cast<png_uint_32>(rgb.width());
  layout.height = static_cast<png_uint_32>(rgb.height());

  std::vector<png_color> palette;
  std::vector<unsigned char> packed;
  std::vector<png_bytep> rows(layout.height);
  if (indexed) {
    for (QRgb c : indexed->colorTable()) {
      palette.push_back({static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)),
                         static_cast<png_byte>(qBlue(c))});
    }
    layout.colorType = PNG_COLOR_TYPE_PALETTE;
    layout.bitDepth = bitsForColors(indexed->colorCount());
    layout.palette = palette.data();
    layout.paletteSize = static_cast<int>(palette.size());
    if (layout.bitDepth == 8) {
      for (png_uint_32 y = 0; y < layout.height; ++y)
        rows[y] = const_cast<png_bytep>(indexed->constScanLine(static_cast<int>(y)));
    } else {
      const std::size_t rowBytes =
          (static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(layout.bitDepth) + 7) / 8;
      packed.resize(rowBytes * layout.height);
      for (png_uint_32 y = 0; y < layout.height; ++y) {
        const uchar* row = indexed->constScanLine(static_cast<int>(y));
        rows[y] = packed.data() + rowBytes * y;
        // A row like the one above is packed like it too.
        if (y > 0 && std::memcmp(row, indexed->constScanLine(static_cast<int>(y) - 1),
                                 static_cast<std::size_t>(rgb.width())) == 0) {
          std::memcpy(rows[y], rows[y - 1], rowBytes);
        } else {
          packRow(row, rgb.width(), layout.bitDepth, rows[y]);
        }
      }
    }
  } else {
    for (png_uint_32 y = 0; y < layout.height; ++y) {
      rows[y] = const_cast<png_bytep>(rgb.constScanLine(static_cast<int>(y)));
    }
  }
  layout.rows = rows.data();

  QByteArray out;
  PngWriter writer;
  if (!writer.info) return {};
  png_set_write_fn(writer.png, &out, appendToByteArray, flushNothing);
  if (!writePng(writer.png, writer.info, layout)) return {};
  return out;
}

QByteArray pictureFile(const QImage& picture, int formatCode, int* error, std::optional<Resolution> resolution) {
  int failed = 0;
  QByteArray data;
  if (formatCode < 0 || formatCode > 4 || picture.isNull()) {
    failed = EINVAL;
  } else if (formatCode == 0) {
    data = bmpFile(picture, resolution);
  } else if (formatCode == 2) {
    data = gifFile(picture);
  } else if (formatCode == FORMAT_PNG) {
    data = pngFile(picture, resolution);
  } else {
    static const char* const kCodecs[] = {nullptr, "jpeg", nullptr, "tiff"};
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kCodecs[formatCode]);
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (resolution) {
      // Qt's JPEG and TIFF writers store the picture's own resolution.
      rgb.setDotsPerMeterX(dotsPerMetre(resolution->x));
      rgb.setDotsPerMeterY(dotsPerMetre(resolution->y));
    }
    // Qt's TIFF writer: 1 is LZW. A page stored raw is some 100 MB.
    if (formatCode == FORMAT_TIFF) writer.setCompression(1);
    if (!writer.write(rgb)) {
      failed = EINVAL;
      data.clear();
    }
  }
  // Every encoder refuses only pictures it cannot hold (too large for BMP or GIF).
  if (!failed && data.isEmpty()) failed = EFBIG;
  if (error) *error = failed;
  return data;
}

platform::files::Result savePicture(const QImage& picture, const std::string& fileName, int formatCode) {
  if (fileName.empty()) return platform::files::Result::failure(ENOENT);
  return savePictureAs(picture, platform::text::toFileName(fileName), formatCode, std::nullopt);
}

platform::files::Result savePictureAs(const QImage& picture, const std::string& path, int formatCode,
                                      std::optional<Resolution> resolution) {
  using platform::files::Result;
  if (path.empty()) return Result::failure(ENOENT);
  int error = 0;
  const QByteArray data = pictureFile(picture, formatCode, &error, resolution);
  if (error) return Result::failure(error);
  // Beside the file and renamed over it: a failure never leaves a
  // half-written picture in place of a good one. Not forced to the disk: a
  // picture is rewritten by every job, and waiting for the disk would cost
  // more than the whole picture.
  return platform::files::replaceFile(path, data.constData(), static_cast<std::size_t>(data.size()));
}

}  // namespace graphics::internal
