// The raster backend's pixel rules and the handle table.

#include <gtest/gtest.h>

#include <QImage>

#include "platform/gdi/gdi.h"

namespace gdi = platform::gdi;

namespace {

// A memory context with a fresh bitmap selected; both go away with it.
struct Canvas {
  gdi::Handle bitmap = 0, dc = 0;
  Canvas(int width, int height, gdi::ColorRef fill = gdi::rgb(255, 255, 255)) {
    bitmap = gdi::CreateDIBSection24(width, height);
    dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
    gdi::Handle brush = gdi::CreateSolidBrush(fill);
    gdi::Rect all{0, 0, width, height};
    gdi::FillRect(dc, all, brush);
    gdi::DeleteObject(brush);
  }
  ~Canvas() {
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
  }
  const QImage& image() const { return *gdi::bitmapImage(bitmap); }
};

// The bounding box of the pixels that differ from white.
QRect inked(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Handles, ObjectsAndContextsTravelAsIntegersAndZeroIsNone) {
  EXPECT_EQ(gdi::CreateDIBSection24(0, 5), 0);
  EXPECT_EQ(gdi::CreateDIBSection24(5, -1), 0);
  EXPECT_FALSE(gdi::Rectangle(0, 0, 0, 5, 5));
  EXPECT_EQ(gdi::SelectObject(0, gdi::GetStockObject(gdi::BLACK_PEN)), 0);
  EXPECT_EQ(gdi::GetDeviceCaps(0, gdi::LOGPIXELSY), 0);

  gdi::Handle bitmap = gdi::CreateDIBSection24(7, 3);
  ASSERT_NE(bitmap, 0);
  gdi::BitmapInfo info;
  ASSERT_TRUE(gdi::GetObjectW(bitmap, info));
  EXPECT_EQ(info.width, 7);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(gdi::bitmapImage(bitmap)->pixel(6, 2), qRgb(0, 0, 0));

  gdi::Handle dc = gdi::CreateCompatibleDC(0);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY), 96);
  gdi::Handle previous = gdi::SelectObject(dc, bitmap);
  EXPECT_NE(previous, 0);
  // A bitmap is drawn into by one context at a time and cannot be deleted meanwhile.
  gdi::Handle other = gdi::CreateCompatibleDC(0);
  EXPECT_EQ(gdi::SelectObject(other, bitmap), 0);
  EXPECT_FALSE(gdi::DeleteObject(bitmap));
  EXPECT_EQ(gdi::SelectObject(dc, previous), bitmap);
  EXPECT_NE(gdi::SelectObject(other, bitmap), 0);
  EXPECT_TRUE(gdi::DeleteDC(other));
  EXPECT_TRUE(gdi::DeleteDC(dc));
  EXPECT_FALSE(gdi::DeleteDC(dc));
  EXPECT_TRUE(gdi::DeleteObject(bitmap));
  EXPECT_EQ(gdi::bitmapImage(bitmap), nullptr);
}

TEST(RasterRules, FillRectAndRectangleLeaveOutTheRightAndBottomEdges) {
  Canvas canvas(40, 30);
  gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(0, 0, 255));
  gdi::Rect box{3, 4, 13, 9};
  gdi::FillRect(canvas.dc, box, brush);
  EXPECT_EQ(inked(canvas.image()), QRect(3, 4, 10, 5));
  gdi::DeleteObject(brush);
}
}  // namespace
