#pragma once
// Shared by the primitives' tests: bitmaps with the capabilities of a given
// device, where ink landed on them, and the records of a page file.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace page_test {

namespace gdi = platform::gdi;

// A device of dpi pixels per inch whose printable area starts offset
// pixels in from the sheet's edges and is width x height pixels.
gdi::DeviceCaps deviceCaps(int dpi, int offsetX, int offsetY, int width, int height);

// A white bitmap with a device context that reports caps.
struct Page {
  QImage image;
  gdi::Handle dc = 0;
  explicit Page(const gdi::DeviceCaps& caps);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
};

// The smallest rectangle holding every pixel that is not white (or, with
// a colour, every pixel of that colour); null when there is none.
QRect inkBounds(const QImage& image);
QRect colorBounds(const QImage& image, QRgb color);
int countColor(const QImage& image, QRgb color);

// A test's fixture file.
std::string fixture(const std::string& name);

// The records of an EMF file as stored: type and whole record bytes.
struct Record {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
  std::int32_t i32(std::size_t offset) const;
  std::uint32_t u32(std::size_t offset) const;
};
std::vector<Record> readRecords(const std::string& file);

enum : std::uint32_t { EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_ROUNDRECT = 44,
                       EMR_EXTCREATEFONTINDIRECTW = 82, EMR_SETTEXTALIGN = 22,
                       EMR_SETTEXTCOLOR = 24 };

// A fresh file name in a private temporary folder that lives as long as
// the test program.
std::string temporaryFile(const std::string& name);

}  // namespace page_test
