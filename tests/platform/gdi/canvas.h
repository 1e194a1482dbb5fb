#pragma once
// A memory context with a fresh bitmap selected, filled with one colour;
// both go away with it.

#include <QImage>

#include "platform/gdi/gdi.h"

namespace gdi_testing {

struct Canvas {
  platform::gdi::Handle bitmap = 0, dc = 0;
  Canvas(int width, int height, platform::gdi::ColorRef fill = platform::gdi::rgb(255, 255, 255)) {
    namespace gdi = platform::gdi;
    bitmap = gdi::CreateDIBSection24(width, height);
    dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
    gdi::Handle brush = gdi::CreateSolidBrush(fill);
    gdi::Rect all{0, 0, width, height};
    gdi::FillRect(dc, all, brush);
    gdi::DeleteObject(brush);
  }
  ~Canvas() {
    platform::gdi::DeleteDC(dc);
    platform::gdi::DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  const QImage& image() const { return *platform::gdi::bitmapImage(bitmap); }
};

}  // namespace gdi_testing
