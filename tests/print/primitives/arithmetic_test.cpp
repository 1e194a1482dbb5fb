// Millimetres to thousandths of an inch to device pixels, checked on the
// arithmetic and on where the pixels of real drawings land.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "page.h"
#include "print/primitives.h"

namespace {

using namespace page_test;
using print::RectangleArgs;
using print::LineArgs;

TEST(Arithmetic, MillimetresTruncateToThousandthsOfAnInch) {
  struct Case { double mm; int thousandths; };
  const Case cases[] = {
      {10, 393}, {0.3, 11}, {80, 3149}, {20, 787}, {25.4, 1000}, {0, 0},
      {-0.3, -11},          // toward zero, not down
      {0.0253, 0}, {297, 11692}, {210, 8267}};
  for (const Case& c : cases) EXPECT_EQ(print::thousandths(c.mm), c.thousandths) << c.mm;
}

TEST(Arithmetic, ValuesBeyondAnIntSaturateAndNaNIsZero) {
  EXPECT_EQ(print::thousandths(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(print::thousandths(-1e12), std::numeric_limits<int>::min());
  EXPECT_EQ(print::thousandths(std::nan("")), 0);
  EXPECT_EQ(print::devicePixels(std::numeric_limits<int>::max(), 1200),
            std::numeric_limits<int>::max());
  EXPECT_EQ(print::devicePosition(std::numeric_limits<int>::min(), 1000, 5),
            std::numeric_limits<int>::min());
}

TEST(Arithmetic, PositionsLoseTheOffsetSizesDoNot) {
  EXPECT_EQ(print::devicePixels(393, 600), 235);
  EXPECT_EQ(print::devicePosition(393, 600, 100), 135);
  struct Case { int dpi; int pixels; };
  for (const Case& c : {Case{600, 6}, Case{300, 3}, Case{96, 1}})
    EXPECT_EQ(print::devicePixels(print::thousandths(0.3), c.dpi), c.pixels) << c.dpi;
  EXPECT_EQ(print::devicePosition(-11, 600, 0), -6);  // truncation toward zero
}

TEST(Arithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct Case { int a, b, c, result; };
  const Case cases[] = {{8, 600, 72, 67},  {10, 96, 72, 13},  {-8, 600, 72, -67},
                        {8, -600, 72, -67}, {1, 3, 2, 2},      {-1, 3, 2, -2},
                        {1, 3, -2, -2},    {12, 300, 72, 50},  {0, 5, 7, 0},
                        {5, 7, 0, -1},     {std::numeric_limits<int>::max(), 4, 2, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(print::MulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

// Devices with and without physical offsets.
struct Device { int dpi, offsetX, offsetY; };
const Device kDevices[] = {{96, 0, 0}, {96, 5, 7}, {300, 50, 75}, {600, 100, 100}, {600, 150, 300}};

int expectedPosition(double mm, int dpi, int offset) {
  const int thousandths = static_cast<int>(mm * 10000 / 254);
  return thousandths * dpi / 1000 - offset;
}

TEST(Arithmetic, AFilledRectangleLandsWhereTheArithmeticSays) {
  for (const Device& d : kDevices) {
    SCOPED_TRACE(testing::Message() << d.dpi << " dpi, offsets " << d.offsetX << ", " << d.offsetY);
    Page page(deviceCaps(d.dpi, d.offsetX, d.offsetY, expectedPosition(30, d.dpi, d.offsetX),
                         expectedPosition(35, d.dpi, d.offsetY)));
    print::internal::TK_PRINTER_H_RECTANGLE(RectangleArgs{
        .dc = page.dc, .row = 15, .col = 10, .to_row = 25, .to_col = 20,
        .red = std::int64_t{255}, .green = std::int64_t{0}, .blue = std::int64_t{0},
        .use_color = true, .filled = true});
    // Right and bottom edges lie outside a rectangle.
    const QRect expected(QPoint(expectedPosition(10, d.dpi, d.offsetX),
                                expectedPosition(15, d.dpi, d.offsetY)),
                         QPoint(expectedPosition(20, d.dpi, d.offsetX) - 1,
                                expectedPosition(25, d.dpi, d.offsetY) - 1));
    EXPECT_EQ(inkBounds(page.image), expected);
  }
}

TEST(Arithmetic, TenMillimetresAt600DpiWithOffset100IsPixel135) {
  Page page(deviceCaps(600, 100, 100, 300, 300));
  print::internal::TK_PRINTER_H_RECTANGLE(RectangleArgs{
      .dc = page.dc, .row = 10, .col = 10, .to_row = 12, .to_col = 12, .filled = true});
  const QRect ink = inkBounds(page.image);
  EXPECT_EQ(ink.topLeft(), QPoint(135, 135));
  // 12 mm: 472 thousandths, 283 pixels, 183 in the printable area.
  EXPECT_EQ(ink.bottomRight(), QPoint(182, 182));
}

TEST(Arithmetic, APenOfThreeTenthsOfAMillimetreIsSixThreeOrOnePixels) {
  struct Case { int dpi; int pixels; };
  for (const Case& c : {Case{600, 6}, Case{300, 3}, Case{96, 1}}) {
    SCOPED_TRACE(c.dpi);
    Page page(deviceCaps(c.dpi, 0, 0, expectedPosition(30, c.dpi, 0),
                         expectedPosition(30, c.dpi, 0)));
    // A horizontal and a vertical line that do not meet.
    print::internal::TK_PRINTER_H_LINE(LineArgs{.dc = page.dc, .row = 5, .col = 10, .to_row = 5,
                                                .to_col = 25, .pen_width = 0.3,
                                                .use_pen_width = true});
    print::internal::TK_PRINTER_H_LINE(LineArgs{.dc = page.dc, .row = 10, .col = 5, .to_row = 25,
                                                .to_col = 5, .pen_width = 0.3,
                                                .use_pen_width = true});
    const QRect horizontal = inkBounds(page.image.copy(0, 0, page.image.width(),
                                                       expectedPosition(8, c.dpi, 0)));
    const QRect vertical = inkBounds(page.image.copy(0, 0, expectedPosition(8, c.dpi, 0),
                                                     page.image.height()));
    EXPECT_EQ(horizontal.height(), c.pixels);
    EXPECT_EQ(vertical.width(), c.pixels);
    EXPECT_TRUE(horizontal.contains(expectedPosition(15, c.dpi, 0), expectedPosition(5, c.dpi, 0)));
    EXPECT_TRUE(vertical.contains(expectedPosition(5, c.dpi, 0), expectedPosition(15, c.dpi, 0)));
  }
}

TEST(Arithmetic, ALineWithoutItsOwnWidthIs39ThousandthsWide) {
  struct Case { int dpi; int pixels; };
  for (const Case& c : {Case{600, 23}, Case{300, 11}, Case{96, 3}}) {
    SCOPED_TRACE(c.dpi);
    Page page(deviceCaps(c.dpi, 0, 0, expectedPosition(30, c.dpi, 0),
                         expectedPosition(10, c.dpi, 0)));
    // The width given is not taken when use_pen_width is false.
    print::internal::TK_PRINTER_H_LINE(LineArgs{.dc = page.dc, .row = 5, .col = 10, .to_row = 5,
                                                .to_col = 25, .pen_width = 2,
                                                .use_pen_width = false});
    EXPECT_EQ(inkBounds(page.image).height(), c.pixels);
  }
}

}  // namespace
