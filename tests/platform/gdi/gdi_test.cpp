// The raster backend's pixel rules and the handle table.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>
#include <string>

#include "canvas.h"
#include "platform/gdi/gdi.h"

namespace gdi = platform::gdi;

namespace {

using gdi_testing::Canvas;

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

int inkRows(const QImage& image, int column) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) rows += image.pixel(column, y) != qRgb(255, 255, 255);
  return rows;
}

TEST(RasterRules, RectangleOutlineAndNullPen) {
  struct Case {
    const char* name;
    gdi::PenStyle style;
    int width;
    QRect expected;
  };
  // Box 10..20 x 10..18: the outline runs on the edge pixels; a null pen
  // makes the figure a pixel smaller; a wide outline is centred on the edge.
  for (const Case& c : {Case{"thin", gdi::PenStyle::Solid, 1, QRect(10, 10, 10, 8)},
                        Case{"zero", gdi::PenStyle::Solid, 0, QRect(10, 10, 10, 8)},
                        Case{"null", gdi::PenStyle::Null, 0, QRect(10, 10, 9, 7)},
                        Case{"wide", gdi::PenStyle::Solid, 5, QRect(8, 8, 14, 12)}}) {
    SCOPED_TRACE(c.name);
    Canvas canvas(40, 30);
    gdi::Handle pen = gdi::CreatePen(c.style, c.width, gdi::rgb(255, 0, 0));
    gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(0, 255, 0));
    gdi::SelectObject(canvas.dc, pen);
    gdi::SelectObject(canvas.dc, brush);
    EXPECT_TRUE(gdi::Rectangle(canvas.dc, 10, 10, 20, 18));
    EXPECT_EQ(inked(canvas.image()), c.expected);
    if (c.style == gdi::PenStyle::Solid && c.width <= 1) {
      EXPECT_EQ(canvas.image().pixel(10, 10), qRgb(255, 0, 0));
      EXPECT_EQ(canvas.image().pixel(19, 17), qRgb(255, 0, 0));
      EXPECT_EQ(canvas.image().pixel(11, 11), qRgb(0, 255, 0));
      EXPECT_EQ(canvas.image().pixel(18, 16), qRgb(0, 255, 0));
    }
    gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::BLACK_PEN));
    gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::WHITE_BRUSH));
    gdi::DeleteObject(pen);
    gdi::DeleteObject(brush);
  }
}

TEST(RasterRules, LinesLeaveOutTheLastPixelAndWidePensAreCentred) {
  struct Case {
    int width;
    QRect expected;
  };
  // From (10, 20) to (30, 20).
  for (const Case& c : {Case{0, QRect(10, 20, 20, 1)}, Case{1, QRect(10, 20, 20, 1)},
                        Case{6, QRect(7, 17, 26, 6)}}) {
    SCOPED_TRACE(c.width);
    Canvas canvas(60, 40);
    gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, c.width, 0);
    gdi::Handle old = gdi::SelectObject(canvas.dc, pen);
    gdi::MoveToEx(canvas.dc, 10, 20, nullptr);
    EXPECT_TRUE(gdi::LineTo(canvas.dc, 30, 20));
    QRect ink = inked(canvas.image());
    EXPECT_EQ(inkRows(canvas.image(), 20), c.expected.height());
    EXPECT_EQ(ink.top(), c.expected.top());
    if (c.width <= 1) { EXPECT_EQ(ink, c.expected); }
    else { EXPECT_NEAR(ink.width(), c.expected.width(), 1); }
    gdi::SelectObject(canvas.dc, old);
    gdi::DeleteObject(pen);
  }
}

gdi::Handle makeFont(int height, const char16_t* face, int weight = 400, int escapement = 0) {
  gdi::LogFont font;
  font.height = height;
  font.weight = weight;
  font.escapement = font.orientation = escapement;
  font.faceName = face;
  return gdi::CreateFontIndirectW(font);
}

QRect inkedExcept(const QImage& image, QRgb background, QRgb ignore) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      if (p != background && p != ignore) box |= QRect(x, y, 1, 1);
    }
  return box;
}

TEST(Text, CentredAlignmentPutsTheColumnInTheMiddleOverAnOpaqueCell) {
  Canvas canvas(200, 60);
  gdi::Handle font = makeFont(-14, u"Arial");
  gdi::Handle old = gdi::SelectObject(canvas.dc, font);
  gdi::SetBkMode(canvas.dc, gdi::OPAQUE);
  gdi::SetBkColor(canvas.dc, gdi::rgb(255, 255, 0));
  gdi::SetTextColor(canvas.dc, gdi::rgb(0, 0, 0));
  gdi::SetTextAlign(canvas.dc, gdi::TA_CENTER | gdi::TA_TOP);
  ASSERT_TRUE(gdi::TextOutW(canvas.dc, 90, 10, u"CODE 39"));
  const QImage& image = canvas.image();
  QRect cell = inked(image);
  EXPECT_NEAR(cell.center().x() + 0.5, 90, 1.0);
  EXPECT_EQ(cell.top(), 10);
  // Arial's cell at 14 pixels: ascent 13, descent 3.
  EXPECT_EQ(cell.height(), 16);
  EXPECT_EQ(image.pixel(cell.left(), cell.top()), qRgb(255, 255, 0));
  EXPECT_EQ(image.pixel(cell.right(), cell.bottom()), qRgb(255, 255, 0));
  QRect glyphs = inkedExcept(image, qRgb(255, 255, 255), qRgb(255, 255, 0));
  EXPECT_NEAR(glyphs.center().x() + 0.5, 90, 1.5);
  gdi::SelectObject(canvas.dc, old);
  gdi::DeleteObject(font);
}

TEST(Text, ReferencePointFollowsTheAlignment) {
  struct Case {
    unsigned align;
    int left, right, top, bottom;  // -1: not checked
  };
  // Reference point (100, 40); transparent background so only glyphs ink.
  for (const Case& c : {Case{gdi::TA_LEFT | gdi::TA_TOP, 100, -1, 40, -1},
                        Case{gdi::TA_RIGHT | gdi::TA_TOP, -1, 100, 40, -1},
                        Case{gdi::TA_LEFT | gdi::TA_BASELINE, 100, -1, -1, 40},
                        Case{gdi::TA_LEFT | gdi::TA_BOTTOM, 100, -1, -1, 40}}) {
    SCOPED_TRACE(c.align);
    Canvas canvas(200, 80);
    gdi::Handle font = makeFont(-20, u"Arial");
    gdi::Handle old = gdi::SelectObject(canvas.dc, font);
    gdi::SetBkColor(canvas.dc, gdi::rgb(0, 0, 255));
    gdi::SetTextAlign(canvas.dc, c.align);
    gdi::TextOutW(canvas.dc, 100, 40, u"HH");
    QRect cell = inkedExcept(canvas.image(), qRgb(255, 255, 255), 0xFFFFFFFF);
    if (c.left >= 0) { EXPECT_EQ(cell.left(), c.left); }
    if (c.right >= 0) { EXPECT_NEAR(cell.right() + 1, c.right, 1); }
    if (c.top >= 0) { EXPECT_EQ(cell.top(), c.top); }
    if (c.bottom >= 0 && c.align == gdi::TA_BOTTOM) { EXPECT_EQ(cell.bottom() + 1, c.bottom); }
    if ((c.align & gdi::TA_BASELINE) == gdi::TA_BASELINE) {
      // The cell ends at the descent below the baseline; capitals sit on it.
      QRect glyphs = inkedExcept(canvas.image(), qRgb(255, 255, 255), qRgb(0, 0, 255));
      EXPECT_NEAR(glyphs.bottom() + 1, 40, 1);
    }
    gdi::SelectObject(canvas.dc, old);
    gdi::DeleteObject(font);
  }
}

TEST(Text, CharacterHeightOfTheRealFaces) {
  // A negative height is the character height without internal leading:
  // capitals stand cap-height x 67 pixels tall. "Arial" is Liberation Sans,
  // whose capitals are 1409/2048 of the character height; Tahoma's 1489/2048.
  struct Case {
    const char16_t* face;
    double capHeight;
  };
  for (const Case& c : {Case{u"Arial", 1409.0 / 2048 * 67}, Case{u"Tahoma", 1489.0 / 2048 * 67}}) {
    SCOPED_TRACE(QString::fromStdU16String(c.face).toStdString());
    QImage page(600, 200, QImage::Format_RGB888);
    page.fill(Qt::white);
    gdi::DeviceCaps caps;
    caps.logPixelsX = caps.logPixelsY = 600;
    caps.horzRes = 600;
    caps.vertRes = 200;
    gdi::Handle dc = gdi::CreatePaintDeviceDC(&page, caps);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY), 600);
    gdi::Handle font = makeFont(-67, c.face, 700);
    gdi::SelectObject(dc, font);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::TextOutW(dc, 20, 20, u"HEH");
    gdi::DeleteDC(dc);
    gdi::DeleteObject(font);
    QRect ink;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    EXPECT_NEAR(ink.height(), c.capHeight, 1.5);
  }
}

TEST(Text, EscapementTurnsTheTextCounterClockwise) {
  Canvas canvas(120, 200);
  gdi::Handle font = makeFont(-20, u"Arial", 400, 900);
  gdi::Handle old = gdi::SelectObject(canvas.dc, font);
  gdi::SetBkMode(canvas.dc, gdi::TRANSPARENT);
  gdi::TextOutW(canvas.dc, 40, 150, u"HHHHHH");
  QRect ink = inked(canvas.image());
  // Upwards from the reference point, the tops of the letters to the left:
  // the cell below the reference point turns to its right.
  EXPECT_GT(ink.height(), 2 * ink.width());
  EXPECT_LE(ink.bottom(), 150);
  EXPECT_GE(ink.left(), 40);
  gdi::SelectObject(canvas.dc, old);
  gdi::DeleteObject(font);
}

TEST(Text, DrawTextWrapsWordsAndEndsLongOnesWithAnEllipsis) {
  Canvas canvas(200, 200);
  gdi::Handle font = makeFont(-14, u"Arial");
  gdi::Handle old = gdi::SelectObject(canvas.dc, font);
  gdi::SetBkMode(canvas.dc, gdi::TRANSPARENT);
  gdi::Rect box{20, 20, 120, 180};
  unsigned flags = gdi::DT_WORDBREAK | gdi::DT_NOPREFIX | gdi::DT_END_ELLIPSIS;
  int height = gdi::DrawTextW(canvas.dc, u"one two three four five six seven", box, flags);
  EXPECT_EQ(height % 16, 0);
  EXPECT_GE(height, 32);
  QRect ink = inked(canvas.image());
  EXPECT_TRUE(QRect(20, 20, 100, 160).contains(ink));
  EXPECT_GE(ink.height(), height - 16);

  Canvas narrow(200, 60);
  gdi::SelectObject(narrow.dc, font);
  gdi::SetBkMode(narrow.dc, gdi::TRANSPARENT);
  gdi::Rect small{10, 10, 60, 50};
  EXPECT_EQ(gdi::DrawTextW(narrow.dc, u"Supercalifragilistic", small, flags), 16);
  QRect cut = inked(narrow.image());
  EXPECT_TRUE(QRect(10, 10, 50, 40).contains(cut)) << cut.x() << "," << cut.width();
  // Centred lines sit in the middle of the box.
  Canvas centred(200, 60);
  gdi::SelectObject(centred.dc, font);
  gdi::SetBkMode(centred.dc, gdi::TRANSPARENT);
  gdi::Rect wide{0, 0, 200, 40};
  gdi::DrawTextW(centred.dc, u"mid", wide, flags | gdi::DT_CENTER);
  EXPECT_NEAR(inked(centred.image()).center().x(), 100, 2);
  gdi::SelectObject(canvas.dc, old);
  gdi::SelectObject(narrow.dc, old);
  gdi::SelectObject(centred.dc, old);
  gdi::DeleteObject(font);
}

// ---- pictures ----------------------------------------------------------------

// A memory context holding a picture as its bitmap.
struct Source {
  gdi::Handle bitmap, dc;
  explicit Source(const QImage& picture) {
    bitmap = gdi::bitmapFromImage(picture);
    dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
  }
  ~Source() {
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
  }
};

TEST(Pictures, HalftoneAveragesWhereColorOnColorPicksPixels) {
  // One white pixel in every 4 x 4 block of black: reduced four times, the
  // average is 255 / 16 everywhere; picking pixels gives black or white.
  QImage dots(64, 64, QImage::Format_RGB888);
  dots.fill(Qt::black);
  for (int y = 0; y < 64; y += 4)
    for (int x = 0; x < 64; x += 4) dots.setPixel(x, y, qRgb(255, 255, 255));
  Source source(dots);
  for (int mode : {gdi::HALFTONE, gdi::COLORONCOLOR}) {
    SCOPED_TRACE(mode);
    Canvas canvas(16, 16);
    gdi::SetStretchBltMode(canvas.dc, mode);
    ASSERT_TRUE(gdi::StretchBlt(canvas.dc, 0, 0, 16, 16, source.dc, 0, 0, 64, 64, gdi::SRCCOPY));
    for (int y = 2; y < 14; ++y)
      for (int x = 2; x < 14; ++x) {
        int grey = qGray(canvas.image().pixel(x, y));
        if (mode == gdi::HALFTONE) { EXPECT_NEAR(grey, 16, 4) << x << "," << y; }
        else { EXPECT_TRUE(grey == 0 || grey == 255) << grey; }
      }
  }
}

TEST(Pictures, StretchFillsTheBoxAndTransparentCopyLeavesTheKeyOut) {
  QImage picture(4, 2, QImage::Format_RGB888);
  picture.fill(qRgb(255, 0, 255));
  picture.setPixel(1, 0, qRgb(0, 0, 200));
  picture.setPixel(2, 1, qRgb(0, 0, 200));
  Source source(picture);
  Canvas plain(40, 40);
  gdi::StretchBlt(plain.dc, 5, 6, 20, 10, source.dc, 0, 0, 4, 2, gdi::SRCCOPY);
  EXPECT_EQ(inked(plain.image()), QRect(5, 6, 20, 10));
  Canvas keyed(40, 40);
  ASSERT_TRUE(gdi::TransparentBlt(keyed.dc, 5, 6, 20, 10, source.dc, 0, 0, 4, 2,
                                  gdi::rgb(255, 0, 255)));
  // Only the two blue pixels, each 5 x 5.
  EXPECT_EQ(inked(keyed.image()), QRect(10, 6, 10, 10));
  EXPECT_EQ(keyed.image().pixel(10, 6), qRgb(0, 0, 200));
  EXPECT_EQ(keyed.image().pixel(5, 6), qRgb(255, 255, 255));
  EXPECT_EQ(keyed.image().pixel(15, 6), qRgb(255, 255, 255));
}

TEST(State, ClipSaveAndRestore) {
  Canvas canvas(40, 40);
  gdi::Handle black = gdi::GetStockObject(gdi::BLACK_BRUSH);
  int level = gdi::SaveDC(canvas.dc);
  EXPECT_EQ(level, 1);
  gdi::Rect clip{10, 10, 20, 20};
  EXPECT_EQ(gdi::SelectClipRect(canvas.dc, &clip), gdi::SIMPLEREGION);
  gdi::SetTextColor(canvas.dc, gdi::rgb(1, 2, 3));
  gdi::Rect all{0, 0, 40, 40};
  gdi::FillRect(canvas.dc, all, black);
  EXPECT_EQ(inked(canvas.image()), QRect(10, 10, 10, 10));
  EXPECT_TRUE(gdi::RestoreDC(canvas.dc, -1));
  EXPECT_FALSE(gdi::RestoreDC(canvas.dc, -1));
  EXPECT_EQ(gdi::SetTextColor(canvas.dc, 0), 0u);
  gdi::FillRect(canvas.dc, all, black);
  EXPECT_EQ(inked(canvas.image()), QRect(0, 0, 40, 40));
}

TEST(State, FloodFillSurfaceAndBorder) {
  Canvas canvas(30, 30);
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(255, 0, 0));
  gdi::SelectObject(canvas.dc, pen);
  gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::NULL_BRUSH));
  gdi::Rectangle(canvas.dc, 5, 5, 15, 15);
  gdi::Handle blue = gdi::CreateSolidBrush(gdi::rgb(0, 0, 255));
  gdi::SelectObject(canvas.dc, blue);
  ASSERT_TRUE(gdi::ExtFloodFill(canvas.dc, 8, 8, gdi::rgb(255, 255, 255), gdi::FLOODFILLSURFACE));
  EXPECT_EQ(inkedExcept(canvas.image(), qRgb(255, 255, 255), qRgb(255, 0, 0)), QRect(6, 6, 8, 8));
  // Border fill from outside runs up to the red frame and around it.
  ASSERT_TRUE(gdi::ExtFloodFill(canvas.dc, 0, 0, gdi::rgb(255, 0, 0), gdi::FLOODFILLBORDER));
  EXPECT_EQ(canvas.image().pixel(29, 29), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.image().pixel(5, 5), qRgb(255, 0, 0));
  gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::BLACK_PEN));
  gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::WHITE_BRUSH));
  gdi::DeleteObject(pen);
  gdi::DeleteObject(blue);
}
}  // namespace

// Text under a world transform: evenly scaled text is drawn as glyphs,
// unevenly scaled text as outlines (Qt's glyph rasteriser fails on it), and
// text squeezed to nothing is left out. Each case must draw (or not) without
// failing.
TEST(Text, UnevenAndDegenerateMappingsDrawOutlinesOrNothing) {
  struct Case {
    const char* what;
    QTransform transform;
    bool inked;
  };
  for (const Case& c : {Case{"even", QTransform::fromScale(2, 2), true},
                        Case{"eight times wider", QTransform::fromScale(8, 1), true},
                        Case{"flattened to nothing", QTransform::fromScale(216, 0.0037), false},
                        Case{"turned and stretched", QTransform().rotate(30) * QTransform::fromScale(6, 1.5), true},
                        Case{"turned and flattened to nothing",
                             QTransform().rotate(121.6) * QTransform::fromScale(56, 0.1), false}}) {
    SCOPED_TRACE(c.what);
    Canvas canvas(600, 200);
    gdi::DeviceContext* dc = gdi::deviceContext(canvas.dc);
    ASSERT_NE(dc, nullptr);
    dc->setWorldTransform(c.transform * QTransform::fromTranslate(10, 100));
    gdi::LogFont font;
    font.height = -16;
    font.faceName = u"Arial";
    gdi::Handle f = gdi::CreateFontIndirectW(font);
    gdi::Handle old = gdi::SelectObject(canvas.dc, f);
    gdi::SetBkMode(canvas.dc, gdi::TRANSPARENT);
    EXPECT_TRUE(gdi::TextOutW(canvas.dc, 0, 0, u"Label"));
    gdi::SelectObject(canvas.dc, old);
    gdi::DeleteObject(f);
    EXPECT_EQ(!inked(canvas.image()).isEmpty(), c.inked);
  }
}

TEST(Clipping, ARectangleWiderThanAnIntHoldsClipsToItsExtent) {
  Canvas canvas(40, 30);
  const gdi::Rect huge{-1564555624, -10, 1991866002, 10};
  EXPECT_EQ(gdi::SelectClipRect(canvas.dc, &huge), gdi::SIMPLEREGION);
  gdi::Handle brush = gdi::CreateSolidBrush(gdi::rgb(0, 0, 0));
  gdi::FillRect(canvas.dc, gdi::Rect{0, 0, 40, 30}, brush);
  gdi::DeleteObject(brush);
  EXPECT_EQ(inked(canvas.image()), QRect(0, 0, 40, 10));
}

// Solid rectangles on a 24-bit bitmap are written into its rows; on a 32-bit
// image the painter fills them. Both must give the same pixels, whatever the
// translation, clip, outline and edges.
TEST(RasterRules, SolidRectanglesOnBitmapsMatchThePainter) {
  struct Case {
    const char* name;
    QTransform world;
    std::optional<gdi::Rect> clip;
  };
  const Case cases[] = {
      {"plain", QTransform(), std::nullopt},
      {"moved", QTransform::fromTranslate(7, -3), std::nullopt},
      {"clipped", QTransform(), gdi::Rect{5, 6, 31, 22}},
      {"moved and clipped", QTransform::fromTranslate(-4, 5), gdi::Rect{0, 10, 20, 40}},
      {"half-pixel move", QTransform::fromTranslate(0.5, 0.5), std::nullopt},
      {"scaled", QTransform::fromScale(1.5, 2), gdi::Rect{2, 2, 38, 28}},
  };
  const auto scene = [](gdi::Handle dc, const Case& c) {
    gdi::deviceContext(dc)->setWorldTransform(c.world);
    if (c.clip) gdi::SelectClipRect(dc, &*c.clip);
    const gdi::Handle fill = gdi::CreateSolidBrush(gdi::rgb(10, 120, 230));
    const gdi::Handle samePen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(10, 120, 230));
    const gdi::Handle redPen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(200, 0, 0));
    const gdi::Handle nullPen = gdi::CreatePen(gdi::PenStyle::Null, 0, 0);
    gdi::SelectObject(dc, fill);
    const gdi::Handle pens[] = {samePen, nullPen, redPen};
    int x = -3;
    for (gdi::Handle pen : pens) {
      gdi::SelectObject(dc, pen);
      gdi::Rectangle(dc, x, -2, x + 1, 25);       // a one-pixel bar through the top edge
      gdi::Rectangle(dc, x + 3, 8, x + 9, 33);    // through the bottom edge
      gdi::Rectangle(dc, 36, x + 6, 45, x + 10);  // through the right edge
      gdi::Rectangle(dc, x + 12, 12, x + 12, 20);  // empty
      x += 13;
    }
    gdi::FillRect(dc, gdi::Rect{-5, 26, 50, 28}, fill);
    gdi::SelectObject(dc, gdi::GetStockObject(gdi::BLACK_PEN));
    gdi::SelectObject(dc, gdi::GetStockObject(gdi::WHITE_BRUSH));
    for (gdi::Handle object : {fill, samePen, redPen, nullPen}) gdi::DeleteObject(object);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(40, 30);
    scene(canvas.dc, c);

    QImage reference(40, 30, QImage::Format_RGB32);
    reference.fill(Qt::white);
    gdi::DeviceCaps caps;  // 96 dpi, as the bitmap
    caps.horzRes = caps.physicalWidth = 40;
    caps.vertRes = caps.physicalHeight = 30;
    const gdi::Handle painted = gdi::CreatePaintDeviceDC(&reference, caps);
    ASSERT_NE(painted, 0);
    scene(painted, c);
    gdi::DeleteDC(painted);

    const QImage bitmap = canvas.image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(bitmap.pixel(x, y), reference.pixel(x, y)) << "pixel " << x << "," << y;
  }
}
