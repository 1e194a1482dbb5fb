#include "page.h"

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <iterator>

namespace page_test {

gdi::DeviceCaps deviceCaps(int dpi, int offsetX, int offsetY, int width, int height) {
  gdi::DeviceCaps caps;
  caps.logPixelsX = caps.logPixelsY = dpi;
  caps.horzRes = width;
  caps.vertRes = height;
  caps.horzSize = width * 254 / (dpi * 10);
  caps.vertSize = height * 254 / (dpi * 10);
  caps.physicalOffsetX = offsetX;
  caps.physicalOffsetY = offsetY;
  caps.physicalWidth = width + 2 * offsetX;
  caps.physicalHeight = height + 2 * offsetY;
  return caps;
}

Page::Page(const gdi::DeviceCaps& caps) : image(caps.horzRes, caps.vertRes, QImage::Format_RGB888) {
  image.fill(Qt::white);
  dc = gdi::CreatePaintDeviceDC(&image, caps);
}

Page::~Page() { gdi::DeleteDC(dc); }

QRect colorBounds(const QImage& image, QRgb color) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

QRect inkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

int countColor(const QImage& image, QRgb color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++count;
  return count;
}

std::string fixture(const std::string& name) {
  return std::string(LABELSHEET_TEST_DATA) + "/print/" + name;
}

std::int32_t Record::i32(std::size_t offset) const {
  std::int32_t v = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

std::uint32_t Record::u32(std::size_t offset) const {
  return static_cast<std::uint32_t>(i32(offset));
}

std::vector<Record> readRecords(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  std::vector<Record> records;
  std::size_t at = 0;
  while (at + 8 <= data.size()) {
    std::uint32_t type = 0, size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    if (size < 8 || at + size > data.size()) break;
    records.push_back({type, std::vector<std::uint8_t>(data.begin() + static_cast<long>(at),
                                                       data.begin() + static_cast<long>(at + size))});
    at += size;
  }
  return records;
}

std::string temporaryFile(const std::string& name) {
  static QTemporaryDir dir;
  static int serial = 0;
  return dir.path().toStdString() + "/" + std::to_string(++serial) + "_" + name;
}

}  // namespace page_test
