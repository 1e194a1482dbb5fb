/*
 * Walks the records of an enhanced metafile held in memory, reads its header, and converts bitmaps
 * between their stored form and QImage. RecordReader checks each record's size before handing it
 * out, and parseHeader takes the first record through it. decodeDib checks the sizes and offsets
 * of a bitmap against its record before reading pixels, and returns a null image for what it
 * refuses. encodeDib goes the other way: it collects the picture's colours, picks the smallest of
 * its four depths that holds them, and writes header, colour table and bottom-up rows.
 */
#include "platform/emf/format.h"

#include <uemf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace platform::emf::format {

// Gives nothing once either flag is set: finished_ marks a regular end, malformed_ a record that
// cannot be trusted to lead to the next one.
std::optional<Record> RecordReader::next() {
  if (finished_ || malformed_) return std::nullopt;
  if (offset_ == file_.size()) {  // a file without EMR_EOF ends here
    finished_ = true;
    return std::nullopt;
  }
  const std::size_t left = file_.size() - offset_;
  std::uint32_t head[2];
  if (left < sizeof head) {
    malformed_ = true;
    return std::nullopt;
  }
  std::memcpy(head, file_.data() + offset_, sizeof head);
  const std::uint32_t size = head[1];
  // The size includes the 8 bytes of type and size, so a smaller one is impossible, and 0 would
  // keep the reader on the same record forever. With 20 bytes left, 20 is accepted and 24 refused.
  if (size < 8 || size % 4 != 0 || size > left) {
    malformed_ = true;
    return std::nullopt;
  }
  Record record{head[0], file_.subspan(offset_, size)};
  offset_ += size;
  // The end record is still returned; the call after it gives nothing, and bytes behind it are not
  // read.
  if (record.type == U_EMR_EOF) finished_ = true;
  return record;
}

std::optional<EnhMetaHeader> parseHeader(std::span<const std::uint8_t> file) {
  RecordReader reader(file);
  auto first = reader.next();
  // The results of the fixed reads below are ignored, and they reach up to byte 88 of the record,
  // which kHeaderMinSize has to cover.
  if (!first || first->type != U_EMR_HEADER || first->bytes.size() < kHeaderMinSize) {
    return std::nullopt;
  }
  const Record& r = *first;
  U_RECTL bounds{}, frame{};
  std::uint32_t signature = 0, version = 0, bytes = 0, records = 0, nDescription = 0,
                offDescription = 0;
  std::uint16_t handles = 0;
  U_SIZEL device{}, millimetres{};
  r.read(8, bounds);
  r.read(24, frame);
  r.read(40, signature);
  r.read(44, version);
  r.read(48, bytes);
  r.read(52, records);
  r.read(56, handles);
  r.read(60, nDescription);
  r.read(64, offDescription);
  r.read(72, device);
  r.read(80, millimetres);
  if (signature != kSignature) return std::nullopt;
  EnhMetaHeader h;
  h.bounds = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  h.frame = {frame.left, frame.top, frame.right, frame.bottom};
  h.bytes = bytes;
  h.records = records;
  h.handles = handles;
  h.deviceWidth = device.cx;
  h.deviceHeight = device.cy;
  h.millimetresWidth = millimetres.cx;
  h.millimetresHeight = millimetres.cy;
  if (nDescription != 0) {
    // The count is in UTF-16 units, two bytes each. It is widened first because 0x80000001 units
    // would wrap to 2 bytes in 32 bits. Checking before the resize also keeps a false count from
    // allocating memory.
    if (!r.contains(offDescription, std::uint64_t{nDescription} * 2)) return std::nullopt;
    h.description.resize(nDescription);
    std::memcpy(h.description.data(), r.bytes.data() + offDescription, nDescription * 2u);
  }
  return h;
}

namespace {

// Copied byte for byte from and to the record, so the order and width of the fields are the file's
// layout.
struct BitmapInfoHeader {
  std::uint32_t size;
  std::int32_t width, height;
  std::uint16_t planes, bitCount;
  std::uint32_t compression, sizeImage;
  std::int32_t xPels, yPels;
  std::uint32_t clrUsed, clrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Pictures larger than this are refused rather than allocated.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

}  // namespace

QImage decodeDib(const Record& record, std::uint32_t offBmi, std::uint32_t cbBmi,
                 std::uint32_t offBits, std::uint32_t cbBits) {
  BitmapInfoHeader bih{};
  if (cbBmi < sizeof bih || !record.contains(offBmi, cbBmi) || !record.read(offBmi, bih)) {
    return {};
  }
  // A header longer than 40 bytes is accepted; its extra fields are ignored, and the colour table
  // is looked for after the size it states.
  if (bih.size < sizeof bih || bih.size > cbBmi || bih.compression != U_BI_RGB) return {};
  const std::int64_t width = bih.width;
  // A negative height means rows stored from the top down. Widening before the negation matters
  // for the lowest 32-bit value, whose opposite does not fit in 32 bits.
  const std::int64_t height = bih.height < 0 ? -std::int64_t{bih.height} : bih.height;
  const bool topDown = bih.height < 0;
  const int bpp = bih.bitCount;
  // In 64 bits the product cannot overflow. The limit is 67108864 pixels, so 8192 by 8192 just
  // passes.
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return {};
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};

  // The colour table follows the header for the palette formats.
  std::vector<QRgb> palette;
  if (bpp <= 8) {
    // A count of 0 means a full table: 16 entries, or 64 bytes, at 4 bits a pixel. Larger counts
    // are cut to the full table.
    std::uint32_t colours = bih.clrUsed ? bih.clrUsed : (1u << bpp);
    if (colours > (1u << bpp)) colours = 1u << bpp;
    const std::uint64_t tableAt = std::uint64_t{offBmi} + bih.size;
    if (!record.contains(tableAt, std::uint64_t{colours} * 4) ||
        tableAt + std::uint64_t{colours} * 4 > std::uint64_t{offBmi} + cbBmi) {
      return {};
    }
    // Sized for all indices the depth can express, not just the stored colours, so a pixel with an
    // index beyond the table comes out black instead of reading past the vector.
    palette.resize(1u << bpp, qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::uint8_t* q = record.bytes.data() + tableAt + i * 4;
      palette[i] = qRgb(q[2], q[1], q[0]);
    }
  }
  // Rows are padded to whole groups of 4 bytes: 10 pixels at 24 bits need 30 bytes and take 32.
  // The next check covers all rows at once, so the pixel loop needs none.
  const std::int64_t stride = ((width * bpp + 31) / 32) * 4;
  if (stride * height > cbBits || !record.contains(offBits, cbBits)) return {};

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
  if (image.isNull()) return {};
  const std::uint8_t* bits = record.bytes.data() + offBits;
  for (std::int64_t y = 0; y < height; ++y) {
    // In a bottom-up picture of 3 rows, the top row of the image is stored row 2.
    const std::uint8_t* row = bits + (topDown ? y : height - 1 - y) * stride;
    std::uint8_t* out = image.scanLine(static_cast<int>(y));
    for (std::int64_t x = 0; x < width; ++x) {
      QRgb c;
      switch (bpp) {
        // The leftmost pixel is in the highest bit: pixel 9 is bit 6 of byte 1. At 4 bits, even
        // pixels take the high half of the byte.
        case 1: c = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: c = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: c = palette[row[x]]; break;
        case 16: {
          const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
          // Five bits a channel, scaled so that 31 becomes 255 and 16 becomes 131; the top bit is
          // ignored.
          c = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: c = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
      }
      out[3 * x] = static_cast<std::uint8_t>(qRed(c));
      out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
      out[3 * x + 2] = static_cast<std::uint8_t>(qBlue(c));
    }
  }
  return image;
}

namespace {

// Must stay a power of two, since slot masks with one less, and at most 256, since a remembered
// place is one byte.
constexpr std::size_t kMostColours = 256;

// Where each colour of a palette stands in it. A colour's last place is
// remembered by a hash of the colour, so a picture of many colours (the
// smoothed text of a barcode has a hundred greys) is not searched through
// the palette at every change of colour.
class ColourPlaces {
 public:
  explicit ColourPlaces(const std::vector<QRgb>& palette) : palette_(palette) {}

  // The colour's place, or the palette's size when it holds no such colour.
  std::size_t find(QRgb colour) {
    std::uint8_t& remembered = remembered_[slot(colour)];
    // The remembered place is only a hint: colours can share a slot, and unused slots say 0, so it
    // is checked against the palette before use.
    if (remembered < palette_.size() && palette_[remembered] == colour) return remembered;
    const auto place =
        static_cast<std::size_t>(std::find(palette_.begin(), palette_.end(), colour) - palette_.begin());
    if (place < palette_.size()) remembered = static_cast<std::uint8_t>(place);
    return place;
  }

 private:
  // Mixes red, green and blue into one byte; the alpha bits are masked off. A grey has three equal
  // channels, so 0x505050 gives 0x50 and no two greys share a slot.
  static std::size_t slot(QRgb colour) {
    return (colour ^ (colour >> 8) ^ (colour >> 16)) & (kMostColours - 1);
  }

  // A reference, not a copy: paletteOf adds colours between calls to find, and the palette must
  // outlive this object.
  const std::vector<QRgb>& palette_;
  std::array<std::uint8_t, kMostColours> remembered_{};
};

// The colours of an opaque picture in the order they first appear; empty
// when it has more than a palette holds.
std::vector<QRgb> paletteOf(const QImage& rgb) {
  std::vector<QRgb> colours;
  ColourPlaces places(colours);
  QRgb last = 0;
  const int width = rgb.width(), height = rgb.height();
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      // Forcing the top byte makes equal colours compare equal as whole values; encodeDib does the
      // same, so its lookups match this palette.
      const QRgb pixel = line[x] | 0xFF000000u;
      if (!colours.empty() && pixel == last) continue;
      last = pixel;
      if (places.find(pixel) < colours.size()) continue;
      if (colours.size() == kMostColours) return {};
      colours.push_back(pixel);
    }
  }
  return colours;
}

}  // namespace

Dib encodeDib(const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
  const int width = rgb.width(), height = rgb.height();
  const std::vector<QRgb> palette = paletteOf(rgb);
  // An empty palette stands for too many colours. Otherwise 2 colours take 1 bit, 3 take 4 bits
  // and 17 take 8.
  const unsigned bits = palette.empty() ? 24 : palette.size() <= 2 ? 1 : palette.size() <= 16 ? 4 : 8;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t size = stride * static_cast<std::size_t>(height);
  const auto colours = static_cast<std::uint32_t>(palette.size());
  Dib dib;
  // The positive height declares bottom-up rows, as the loop below writes them. At 24 bits both
  // colour counts are 0 and no table follows.
  BitmapInfoHeader bih{40, width, height, 1, static_cast<std::uint16_t>(bits), U_BI_RGB,
                       static_cast<std::uint32_t>(size), 0, 0, colours, colours};
  dib.info.resize(sizeof bih + palette.size() * 4);
  std::memcpy(dib.info.data(), &bih, sizeof bih);
  // The colour table: RGBQUAD, blue first.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint8_t* quad = dib.info.data() + sizeof bih + 4 * i;
    quad[0] = static_cast<std::uint8_t>(qBlue(palette[i]));
    quad[1] = static_cast<std::uint8_t>(qGreen(palette[i]));
    quad[2] = static_cast<std::uint8_t>(qRed(palette[i]));
    quad[3] = 0;
  }
  // Must start as zeros, because pixels of 1 and 4 bits are merged in with OR; the row padding
  // stays zero too.
  dib.bits.assign(size, 0);
  ColourPlaces places(palette);
  std::size_t index = 0;  // the palette index of the last colour looked up
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    std::uint8_t* out = dib.bits.data() + static_cast<std::size_t>(height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = in[x] | 0xFF000000u;
      if (bits == 24) {
        out[3 * x] = static_cast<std::uint8_t>(qBlue(pixel));
        out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(pixel));
        out[3 * x + 2] = static_cast<std::uint8_t>(qRed(pixel));
        continue;
      }
      // Runs of one colour skip the lookup. Index 0 is valid from the start, since a depth below
      // 24 means the palette is not empty, and find succeeds because the palette came from these
      // same pixels.
      if (palette[index] != pixel) {
        index = places.find(pixel);
      }
      const auto value = static_cast<unsigned>(index);
      switch (bits) {
        case 1: out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (value << (7 - x % 8))); break;
        case 4: out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (value << (x % 2 ? 0 : 4))); break;
        default: out[x] = static_cast<std::uint8_t>(value); break;
      }
    }
  }
  return dib;
}

}  // namespace platform::emf::format
