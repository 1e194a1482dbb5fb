// Lines, rectangles and rounded rectangles: colours, pens and brushes, the
// corner of the rounded rectangle, and the context's own objects restored.

#include <gtest/gtest.h>

#include "page.h"
#include "platform/emf/emf.h"
#include "print/primitives.h"

namespace {

using namespace page_test;
using print::LineArgs;
using print::RectangleArgs;
namespace emf = platform::emf;

constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr QRgb kGreen = 0x00FF00, kBlue = 0x0000FF, kRed = 0xFF0000;

TEST(Lines, ColourIsTakenOnlyWhenAskedFor) {
  struct Case { bool use_color; print::PrintValue red, green, blue; QRgb ink; };
  const Case cases[] = {
      {false, std::string("1"), std::string("2"), std::string("3"), kBlack},
      {false, std::int64_t{255}, std::int64_t{0}, std::int64_t{0}, kBlack},
      {true, std::int64_t{255}, std::int64_t{0}, std::int64_t{0}, kRed},
      {true, std::int64_t{256}, std::int64_t{512 + 255}, 0.0, kGreen},
      {true, std::string("255"), std::int64_t{0}, std::int64_t{255}, kBlue},  // text counts 0
  };
  for (const Case& c : cases) {
    Page page(deviceCaps(96, 0, 0, 100, 50));
    print::internal::TK_PRINTER_H_LINE(LineArgs{
        .dc = page.dc, .row = 5, .col = 2, .to_row = 5, .to_col = 20, .pen_width = 1,
        .red = c.red, .green = c.green, .blue = c.blue, .use_pen_width = true,
        .use_color = c.use_color});
    const QRect ink = inkBounds(page.image);
    ASSERT_FALSE(ink.isNull());
    EXPECT_EQ(colorBounds(page.image, c.ink), ink);
  }
}

TEST(Lines, APenWidthOf0IsTheThinnestLineAndThePenIsRestored) {
  Page page(deviceCaps(600, 0, 0, 300, 100));
  const gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(0, 255, 0));
  const gdi::Handle original = gdi::SelectObject(page.dc, pen);
  // 0.04 mm is one thousandth: 0 pixels at 600 dpi.
  print::internal::TK_PRINTER_H_LINE(LineArgs{.dc = page.dc, .row = 2, .col = 1, .to_row = 2,
                                              .to_col = 10, .pen_width = 0.04,
                                              .use_pen_width = true});
  EXPECT_EQ(inkBounds(page.image).height(), 1);
  EXPECT_EQ(colorBounds(page.image, kBlack), inkBounds(page.image));
  EXPECT_EQ(gdi::SelectObject(page.dc, original), pen);
  gdi::DeleteObject(pen);
}

TEST(Rectangles, FilledTakesTheColourInsideAndTheContextsPenOutside) {
  Page page(deviceCaps(96, 0, 0, 200, 200));
  const gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(0, 255, 0));
  const gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(255, 0, 0));
  const gdi::Handle originalPen = gdi::SelectObject(page.dc, pen);
  const gdi::Handle originalBrush = gdi::SelectObject(page.dc, brush);
  print::internal::TK_PRINTER_H_RECTANGLE(RectangleArgs{
      .dc = page.dc, .row = 10, .col = 10, .to_row = 30, .to_col = 40, .pen_width = 3,
      .red = std::int64_t{0}, .green = std::int64_t{0}, .blue = std::int64_t{255},
      .use_pen_width = true, .use_color = true, .filled = true});
  // 10 mm -> 393 -> 37; 30 mm -> 1181 -> 113; 40 mm -> 1574 -> 151.
  EXPECT_EQ(inkBounds(page.image), QRect(QPoint(37, 37), QPoint(150, 112)));
  EXPECT_EQ(page.image.pixel(37, 70) & 0xFFFFFF, kGreen);
  EXPECT_EQ(page.image.pixel(90, 70) & 0xFFFFFF, kBlue);
  EXPECT_EQ(gdi::SelectObject(page.dc, originalBrush), brush);
  EXPECT_EQ(gdi::SelectObject(page.dc, originalPen), pen);
  gdi::DeleteObject(pen);
  gdi::DeleteObject(brush);
}

TEST(Rectangles, OutlinedTakesWidthAndColourOutsideAndTheContextsBrushInside) {
  Page page(deviceCaps(96, 0, 0, 200, 200));
  const gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(0, 255, 0));
  const gdi::Handle originalBrush = gdi::SelectObject(page.dc, brush);
  const gdi::Handle originalPen = gdi::SelectObject(page.dc, gdi::GetStockObject(gdi::BLACK_PEN));
  print::internal::TK_PRINTER_H_RECTANGLE(RectangleArgs{
      .dc = page.dc, .row = 10, .col = 10, .to_row = 30, .to_col = 40, .pen_width = 1.5,
      .red = std::int64_t{255}, .green = std::int64_t{0}, .blue = std::int64_t{0},
      .use_pen_width = true, .use_color = true});
  // 1.5 mm -> 59 thousandths -> 5 pixels of red on the edges.
  const QImage& image = page.image;
  int redRun = 0;
  for (int x = 30; x < 60; ++x) redRun += (image.pixel(x, 70) & 0xFFFFFF) == kRed;
  EXPECT_EQ(redRun, 5);
  EXPECT_EQ(image.pixel(90, 70) & 0xFFFFFF, kGreen);
  EXPECT_EQ(image.pixel(90, 20) & 0xFFFFFF, kWhite);
  EXPECT_EQ(gdi::SelectObject(page.dc, originalBrush), brush);
  EXPECT_EQ(gdi::SelectObject(page.dc, originalPen), gdi::GetStockObject(gdi::BLACK_PEN));
  gdi::DeleteObject(brush);
}

TEST(Rectangles, TheRoundedCornerIsATwentiethOfWidthPlusHeight) {
  QImage surface(8, 8, QImage::Format_RGB888);
  const gdi::Handle reference = gdi::CreatePaintDeviceDC(&surface, deviceCaps(600, 100, 50, 4000, 4000));
  const std::string file = temporaryFile("round.emf");
  const gdi::Handle dc = emf::CreateEnhMetaFileW(reference, file, nullptr, "");
  print::internal::TK_PRINTER_H_ROUNDRECTANGLE(RectangleArgs{
      .dc = dc, .row = 20, .col = 10, .to_row = 50, .to_col = 90, .filled = true});
  print::internal::TK_PRINTER_H_ROUNDRECTANGLE(RectangleArgs{
      .dc = dc, .row = 50, .col = 90, .to_row = 20, .to_col = 10});  // corners swapped
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  gdi::DeleteDC(reference);
  ASSERT_TRUE(closed);
  // 10 mm -> 393 -> 235 - 100 = 135; 90 mm -> 3543 -> 2125 - 100 = 2025;
  // 20 mm -> 787 -> 472 - 50 = 422; 50 mm -> 1968 -> 1180 - 50 = 1130.
  // Corner: (1890 + 708) / 20 = 129.
  std::vector<Record> rounds;
  for (Record& r : readRecords(file))
    if (r.type == EMR_ROUNDRECT) rounds.push_back(r);
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[0].i32(8), 135);
  EXPECT_EQ(rounds[0].i32(12), 422);
  EXPECT_EQ(rounds[0].i32(16), 2025);
  EXPECT_EQ(rounds[0].i32(20), 1130);
  for (const Record& r : rounds) {
    EXPECT_EQ(r.i32(24), 129);
    EXPECT_EQ(r.i32(28), 129);
  }
}

TEST(Rectangles, RoundedCornersLeaveTheBoxCornersBlank) {
  Page page(deviceCaps(96, 0, 0, 200, 200));
  print::internal::TK_PRINTER_H_ROUNDRECTANGLE(RectangleArgs{
      .dc = page.dc, .row = 10, .col = 10, .to_row = 40, .to_col = 40, .filled = true});
  const QRect ink = inkBounds(page.image);
  EXPECT_EQ(ink, QRect(QPoint(37, 37), QPoint(150, 150)));
  for (const QPoint corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()})
    EXPECT_EQ(page.image.pixel(corner) & 0xFFFFFF, kWhite);
  EXPECT_NE(page.image.pixel(90, 37) & 0xFFFFFF, kWhite);
  EXPECT_EQ(page.image.pixel(90, 90) & 0xFFFFFF, kBlack);
}

}  // namespace
