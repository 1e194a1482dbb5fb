#pragma once
// Shared by the page-file tests: bitmaps to draw on, reference devices, a
// sample page drawn through the gdi functions, file helpers.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "support/a4_printer.h"

namespace emf_support {

namespace gdi = platform::gdi;

using gdi_testing::Canvas;

// A device that stands for a printer: its capabilities, and a small image
// to keep the painter happy (nothing is drawn on it).
struct Reference {
  QImage surface{8, 8, QImage::Format_RGB888};
  gdi::Handle dc = 0;
  explicit Reference(const gdi::DeviceCaps& caps) { dc = gdi::CreatePaintDeviceDC(&surface, caps); }
  ~Reference() { gdi::DeleteDC(dc); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
};

using testing_support::a4Printer600;

// A small device for pixel comparisons: 96 dpi, 400 x 300 pixels.
inline gdi::DeviceCaps small96() {
  gdi::DeviceCaps c;
  c.horzRes = 400;
  c.vertRes = 300;
  c.horzSize = 106;
  c.vertSize = 79;
  return c;
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture with features that show where it lands and whether it is
// mirrored: a red left half, a blue right half, a black top band.
inline QImage samplePicture(int width = 40, int height = 20) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, y < height / 4 ? qRgb(0, 0, 0)
                           : x < width / 2 ? qRgb(220, 0, 0)
                                           : qRgb(0, 0, 220));
  return image;
}

// Draws a small page through the gdi functions: a frame of lines, texts,
// shapes, a filled box, a stretched and a transparent picture, a clipped
// picture. The same calls go to a bitmap or to a recording context.
// device: the world transform the drawing is under (clipping rectangles are
// in device pixels, so they are mapped by it).
inline void drawSamplePage(gdi::Handle dc, const QTransform& device = QTransform()) {
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 3, gdi::rgb(0, 0, 0));
  gdi::Handle oldPen = gdi::SelectObject(dc, pen);
  gdi::MoveToEx(dc, 10, 10, nullptr);
  gdi::LineTo(dc, 390, 10);
  gdi::LineTo(dc, 390, 290);
  gdi::LineTo(dc, 10, 290);
  gdi::LineTo(dc, 10, 10);

  gdi::LogFont lf;
  lf.height = -24;
  lf.weight = 700;
  lf.faceName = u"Tahoma";
  gdi::Handle font = gdi::CreateFontIndirectW(lf);
  gdi::Handle oldFont = gdi::SelectObject(dc, font);
  gdi::SetTextColor(dc, gdi::rgb(0, 0, 160));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::TextOutW(dc, 30, 24, u"Etiqueta 39");
  gdi::SetTextAlign(dc, gdi::TA_CENTER);
  gdi::TextOutW(dc, 300, 60, u"Centro");
  gdi::SetTextAlign(dc, gdi::TA_LEFT);
  gdi::SelectObject(dc, oldFont);
  gdi::DeleteObject(font);

  gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(0, 160, 0));
  gdi::Handle oldBrush = gdi::SelectObject(dc, brush);
  gdi::Rectangle(dc, 30, 100, 130, 160);
  gdi::Ellipse(dc, 150, 100, 230, 160);
  gdi::SelectObject(dc, oldBrush);
  gdi::DeleteObject(brush);
  gdi::Handle yellow = gdi::CreateSolidBrush(gdi::rgb(240, 200, 0));
  gdi::FillRect(dc, gdi::Rect{250, 100, 370, 140}, yellow);
  gdi::DeleteObject(yellow);
  gdi::SelectObject(dc, oldPen);
  gdi::DeleteObject(pen);

  gdi::Handle picture = gdi::bitmapFromImage(samplePicture());
  gdi::Handle memory = gdi::CreateCompatibleDC(dc);
  gdi::Handle oldBitmap = gdi::SelectObject(memory, picture);
  gdi::SetStretchBltMode(dc, gdi::COLORONCOLOR);
  gdi::StretchBlt(dc, 30, 180, 160, 80, memory, 0, 0, 40, 20, gdi::SRCCOPY);
  gdi::TransparentBlt(dc, 210, 180, 80, 40, memory, 0, 0, 40, 20, gdi::rgb(0, 0, 0));
  const QRect c = device.mapRect(QRectF(300, 180, 40, 40)).toRect();
  gdi::Rect clip{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
  gdi::SelectClipRect(dc, &clip);
  gdi::StretchBlt(dc, 300, 180, 80, 80, memory, 0, 0, 40, 20, gdi::SRCCOPY);
  gdi::SelectClipRect(dc, nullptr);
  gdi::SelectObject(memory, oldBitmap);
  gdi::DeleteDC(memory);
  gdi::DeleteObject(picture);
}

// Share of pixels whose colour differs by more than tolerance in a channel.
inline double differingShare(const QImage& a, const QImage& b, int tolerance = 60) {
  if (a.size() != b.size()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance) {
        ++differing;
      }
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

}  // namespace emf_support
