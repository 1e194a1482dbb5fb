#include "graphics/save.h"

#include <QBuffer>
#include <QImageWriter>

#include <gif_lib.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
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

QByteArray bmpFile(const QImage& source) {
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
  for (int field = 0; field < 6; ++field) put32(out, 0);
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

void putBig32(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

// A chunk: length, type, data and the CRC of type and data.
void putChunk(QByteArray& out, const char type[4], const unsigned char* data, std::size_t size) {
  putBig32(out, static_cast<std::uint32_t>(size));
  const qsizetype typeAt = out.size();
  out.append(type, 4);
  if (size) out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto* crcFrom = reinterpret_cast<const Bytef*>(out.constData() + typeAt);
  putBig32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), crcFrom, static_cast<uInt>(4 + size))));
}

// The fewest bits a pixel that tell the colours apart.
int bitsForColors(qsizetype colors) {
  if (colors <= 2) return 1;
  if (colors <= 4) return 2;
  if (colors <= 16) return 4;
  return 8;
}

std::uint32_t reversedBits(std::uint32_t code, int length) {
  std::uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

// Deflate's fixed codes (RFC 1951, 3.2.6), bits in the order they are sent.
struct FixedCodes {
  struct Code {
    std::uint32_t bits = 0;
    int length = 0;
  };
  std::array<Code, 256> literal;
  std::array<Code, 259> repeat;  // a length of 3 to 258 at distance 1, extra bits and distance code included
  Code end;

  FixedCodes() {
    auto huffman = [](int symbol) {
      if (symbol < 144) return Code{reversedBits(0x30u + static_cast<std::uint32_t>(symbol), 8), 8};
      if (symbol < 256) return Code{reversedBits(0x190u + static_cast<std::uint32_t>(symbol - 144), 9), 9};
      if (symbol < 280) return Code{reversedBits(static_cast<std::uint32_t>(symbol - 256), 7), 7};
      return Code{reversedBits(0xC0u + static_cast<std::uint32_t>(symbol - 280), 8), 8};
    };
    for (int v = 0; v < 256; ++v) literal[static_cast<std::size_t>(v)] = huffman(v);
    end = huffman(256);
    // Length codes 257 to 284: four lengths to each number of extra bits
    // from 1 on; 285 is 258 alone.
    int symbol = 257, base = 3;
    for (int extra = 0; extra <= 5; ++extra) {
      for (int k = 0; k < (extra == 0 ? 8 : 4); ++k, ++symbol, base += 1 << extra) {
        for (int length = base; length < base + (1 << extra) && length < 258; ++length) {
          const Code c = huffman(symbol);
          // then distance code 0 (distance 1): five zero bits
          repeat[static_cast<std::size_t>(length)] = {
              c.bits | (static_cast<std::uint32_t>(length - base) << c.length), c.length + extra + 5};
        }
      }
    }
    const Code c = huffman(285);
    repeat[258] = {c.bits, c.length + 5};
  }
};

// The image data as a zlib stream of one deflate block with the fixed codes:
// runs of a byte as repeats of the byte before, other bytes as literals.
// Rows of labels and pages, taken as differences from the row above, are
// mostly runs of zeros; this packs them about as well as a search for
// matches would, in a small part of the time.
class ImageData {
 public:
  ImageData() {
    packed_.push_back(0x78);  // deflate, 32 KB window
    packed_.push_back(0x01);  // fastest; header check
    put(1, 1);                // the last block
    put(1, 2);                // fixed codes
  }

  void add(const unsigned char* data, std::size_t size, bool last) {
    static const FixedCodes codes;
    std::size_t i = 0;
    if (size > 0 && !started_) {
      literal(codes, data[0]);
      started_ = true;
      i = 1;
    }
    while (i < size) {
      const unsigned char before = i > 0 ? data[i - 1] : lastByte_;  // the last of the batch before
      const std::size_t run = runOf(before, data + i, std::min<std::size_t>(258, size - i));
      if (run >= 3) {
        putCode(codes.repeat[run]);
        // the checksum of run bytes of one value, at once
        adlerB_ += run * adlerA_ + before * run * (run + 1) / 2;
        adlerA_ += run * before;
        i += run;
      } else {
        literal(codes, data[i]);
        ++i;
      }
      if (adlerB_ >= (std::uint64_t{1} << 50)) reduceChecksum();  // leaves room for 258 x adlerA_
    }
    if (size > 0) lastByte_ = data[size - 1];
    if (!last) return;
    putCode(codes.end);
    if (count_ % 8 != 0) put(0, 8 - count_ % 8);  // to a whole byte
    flushWhole();
    reduceChecksum();
    const std::uint32_t adler = static_cast<std::uint32_t>(adlerB_ << 16 | adlerA_);
    for (int shift = 24; shift >= 0; shift -= 8) packed_.push_back(static_cast<unsigned char>(adler >> shift));
  }
  const unsigned char* data() const { return packed_.data(); }
  std::size_t size() const { return packed_.size(); }

 private:
  // How many of the first bytes (at most limit) are value, eight at a time
  // while they last.
  static std::size_t runOf(unsigned char value, const unsigned char* p, std::size_t limit) {
    const std::uint64_t eight = 0x0101010101010101ull * value;
    std::size_t run = 0;
    for (std::uint64_t word; run + 8 <= limit; run += 8) {
      std::memcpy(&word, p + run, 8);
      if (word != eight) break;
    }
    while (run < limit && p[run] == value) ++run;
    return run;
  }
  void literal(const FixedCodes& codes, unsigned char value) {
    putCode(codes.literal[value]);
    adlerA_ += value;
    adlerB_ += adlerA_;
  }
  // Adler-32 (RFC 1950) kept in wide sums, taken modulo 65521 before they could overflow.
  void reduceChecksum() {
    adlerA_ %= 65521;
    adlerB_ %= 65521;
  }
  void putCode(const FixedCodes::Code& c) { put(c.bits, c.length); }
  void put(std::uint32_t bits, int length) {
    bits_ |= static_cast<std::uint64_t>(bits) << count_;
    count_ += length;
    if (count_ >= 32) flushWhole();
  }
  void flushWhole() {
    while (count_ >= 8) {
      packed_.push_back(static_cast<unsigned char>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }

  std::vector<unsigned char> packed_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
  std::uint64_t adlerA_ = 1, adlerB_ = 0;
  bool started_ = false;
  unsigned char lastByte_ = 0;
};

// A row as written: palette indices packed to the bit depth, or RGB bytes.
void packRow(const uchar* indices, int width, int bitDepth, unsigned char* out) {
  if (bitDepth == 8) {
    std::memcpy(out, indices, static_cast<std::size_t>(width));
    return;
  }
  const int perByte = 8 / bitDepth;
  std::memset(out, 0, static_cast<std::size_t>((width * bitDepth + 7) / 8));
  for (int x = 0; x < width; ++x) {
    out[x / perByte] |= static_cast<unsigned char>(indices[x] << (8 - bitDepth * (1 + x % perByte)));
  }
}

}  // namespace

// PNG as published: exact colours in a palette of 1, 2, 4 or 8 bits a pixel
// when the picture has at most 256 of them (a barcode has two, or a few more
// where its text is smoothed), RGB otherwise; every row filtered as its
// difference from the row above.
QByteArray pngFile(const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) return {};
  const std::optional<QImage> indexed = exactPaletteImage(rgb);
  const int width = rgb.width(), height = rgb.height();
  const int bitDepth = indexed ? bitsForColors(indexed->colorCount()) : 8;
  const std::size_t rowBytes = indexed ? (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth) + 7) / 8
                                       : static_cast<std::size_t>(width) * 3;

  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = static_cast<unsigned char>(bitDepth);
  header[9] = indexed ? 3 : 2;  // colour type: palette or RGB
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
  putChunk(out, "IHDR", header, sizeof header);
  if (indexed) {
    std::vector<unsigned char> palette;
    for (QRgb c : indexed->colorTable()) {
      palette.insert(palette.end(), {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                                     static_cast<unsigned char>(qBlue(c))});
    }
    putChunk(out, "PLTE", palette.data(), palette.size());
  }

  // Rows go to deflate some 64 KB at a time, each as filter 2 (up) and its
  // differences from the row above.
  ImageData data;
  constexpr unsigned char kFilterUp = 2;
  std::vector<unsigned char> previous(rowBytes, 0), current(rowBytes, 0);
  std::vector<unsigned char> batch;
  batch.reserve(std::max<std::size_t>(rowBytes + 1, 1 << 16));
  for (int y = 0; y < height; ++y) {
    if (indexed) {
      packRow(indexed->constScanLine(y), width, bitDepth, current.data());
    } else {
      std::memcpy(current.data(), rgb.constScanLine(y), rowBytes);
    }
    batch.push_back(kFilterUp);
    if (y > 0 && current == previous) {
      batch.resize(batch.size() + rowBytes, 0);
    } else {
      for (std::size_t i = 0; i < rowBytes; ++i) {
        batch.push_back(static_cast<unsigned char>(current[i] - previous[i]));
      }
      previous.swap(current);
    }
    const bool last = y + 1 == height;
    if (last || batch.size() + rowBytes + 1 > batch.capacity()) {
      data.add(batch.data(), batch.size(), last);
      batch.clear();
    }
  }
  if (height == 0) data.add(nullptr, 0, true);
  putChunk(out, "IDAT", data.data(), data.size());
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

QByteArray pictureFile(const QImage& picture, int formatCode, int* error) {
  int failed = 0;
  QByteArray data;
  if (formatCode < 0 || formatCode > 4 || picture.isNull()) {
    failed = EINVAL;
  } else if (formatCode == 0) {
    data = bmpFile(picture);
  } else if (formatCode == 2) {
    data = gifFile(picture);
  } else if (formatCode == FORMAT_PNG) {
    data = pngFile(picture);
  } else {
    static const char* const kCodecs[] = {nullptr, "jpeg", nullptr, "tiff"};
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kCodecs[formatCode]);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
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
  using platform::files::Result;
  if (fileName.empty()) return Result::failure(ENOENT);
  int error = 0;
  const QByteArray data = pictureFile(picture, formatCode, &error);
  if (error) return Result::failure(error);
  // Beside the file and renamed over it: a failure never leaves a
  // half-written picture in place of a good one. Not forced to the disk: a
  // picture is rewritten by every job, and waiting for the disk would cost
  // more than the whole picture.
  return platform::files::replaceFile(platform::text::toFileName(fileName), data.constData(),
                                      static_cast<std::size_t>(data.size()));
}

}  // namespace graphics::internal
