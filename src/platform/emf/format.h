#pragma once
// Reading EMF bytes safely: every field is copied out of the buffer after a
// bounds check, never read through a cast pointer, so a malformed file can
// neither overrun the buffer nor cause a misaligned access.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "platform/emf/emf.h"

namespace platform::emf::format {

constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kHeaderMinSize = 88;        // the oldest header form
constexpr std::size_t kHeaderSize = 108;          // with both extensions

// A view of one record: its type and its bytes (nSize of them).
struct Record {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> bytes;

  // Copies a T from offset; false when it does not lie within the record.
  template <class T>
  bool read(std::size_t offset, T& out) const {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
  }
  // True when [offset, offset + size) lies within the record.
  bool contains(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  }
};

// Walks the records of a file. next() yields records whose size is at least
// 8, a multiple of 4 and within the file; it stops (and sets malformed) at
// the first record that is not, and stops cleanly after EMR_EOF.
class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> file) : file_(file) {}
  std::optional<Record> next();
  bool malformed() const { return malformed_; }
  bool finished() const { return finished_; }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t offset_ = 0;
  bool malformed_ = false;
  bool finished_ = false;
};

// Parses and checks the header record at the start of a file.
std::optional<EnhMetaHeader> parseHeader(std::span<const std::uint8_t> file);

// A device-independent bitmap (BITMAPINFO + bits) from a record, as an image.
// Supports BI_RGB with 1, 4, 8, 16, 24 and 32 bits per pixel, both row
// orders. A null image when the bitmap does not lie within the record or is
// not of a supported kind.
QImage decodeDib(const Record& record, std::uint32_t offBmi, std::uint32_t cbBmi,
                 std::uint32_t offBits, std::uint32_t cbBits);

// A bottom-up DIB of an opaque image in the fewest bits that hold it: a
// colour table of the colours it uses with 1, 4 or 8 bits a pixel when it
// has at most 256 of them, else 24 bits a pixel. BITMAPINFOHEADER (40
// bytes) and its colour table, and the bits.
struct Dib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> bits;
};
Dib encodeDib(const QImage& image);

}  // namespace platform::emf::format
