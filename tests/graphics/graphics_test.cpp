// The graphics functions on bitmaps and windows: pixels, records, fatal usage.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "errors/errors.h"
#include "graphics/graphics.h"
#include "support/scripted_services.h"

namespace gdi = platform::gdi;
using graphics::Color;
using graphics::Handle;

namespace {

// Gives the smallest rectangle around all pixels that differ from the background, or a null QRect
// if none does. Differing pixels at (0, 0) and (4, 4) alone give QRect(0, 0, 5, 5), so gaps inside
// the box go unnoticed. The background has to be opaque, as qRgb makes it, because the alpha is
// compared too.
QRect differing(const QImage& image, QRgb background) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Bitmaps, NewBitmapIsTheFillColourToItsLastRowAndColumn) {
  struct Case {
    double width, height;
    std::optional<Color> fill;
    int expectWidth, expectHeight;
    QRgb expected;
  };
  // Sizes are cut to whole pixels: 13 x 3 + 25.9 = 64.9 gives 64 and 110.2 gives 110. Without a
  // fill colour the bitmap is black.
  for (const Case& c : {Case{13 * 3 + 25.9, 110.2, Color{12, 200, 7}, 64, 110, qRgb(12, 200, 7)},
                        Case{1, 1, std::nullopt, 1, 1, qRgb(0, 0, 0)},
                        Case{3, 2, Color{255, 255, 255}, 3, 2, qRgb(255, 255, 255)}}) {
    Handle bitmap = graphics::GX_BITMAPCREATENEW(c.width, c.height, c.fill);
    ASSERT_NE(bitmap, 0);
    // Refers to the image the handle owns, so it may be used only until the release below; after
    // that the lookup gives null.
    const QImage& image = *gdi::bitmapImage(bitmap);
    EXPECT_EQ(image.size(), QSize(c.expectWidth, c.expectHeight));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(differing(image, c.expected), QRect());
    graphics::GX_BITMAPRELEASE(bitmap);
    EXPECT_EQ(gdi::bitmapImage(bitmap), nullptr);
  }
  EXPECT_EQ(graphics::GX_BITMAPCREATENEW(0, 10), 0);
  EXPECT_EQ(graphics::GX_BITMAPCREATENEW(10, -0.5), 0);  // truncated to 0
}

// A bitmap with a type-5 context on it, released in order.
struct Picture {
  Handle bitmap;
  // Must live as long as the context, because GX_DELETEDC takes this record and not the handle.
  graphics::DrawingContextRecord record;
  Handle dc;
  Picture(int width, int height, Color fill = {255, 255, 255}) {
    bitmap = graphics::GX_BITMAPCREATENEW(width, height, fill);
    dc = graphics::GX_CREATEDC(bitmap, 5, record);
  }
  ~Picture() {
    // The context goes first because it draws on the bitmap, which must still exist at that
    // moment.
    graphics::GX_DELETEDC(&record);
    graphics::GX_BITMAPRELEASE(bitmap);
  }
  // This is the live image, so later drawing shows in it; a test that needs a snapshot has to copy
  // it.
  const QImage& image() const { return *gdi::bitmapImage(bitmap); }
};

TEST(DrawingContexts, BitmapRecordHasFiftyElementsAndLeavesTheBitmapIntact) {
  Handle bitmap = graphics::GX_BITMAPCREATENEW(20, 10, Color{255, 255, 255});
  graphics::DrawingContextRecord record;
  Handle dc = graphics::GX_CREATEDC(bitmap, 5, record);
  ASSERT_NE(dc, 0);
  // An assertion that stops the test, since the lines below index the record up to element 49.
  ASSERT_EQ(record.size(), 50u);
  // Element 0 holds the context type, 1 the window, which is 0 for a bitmap, and 2 the context
  // itself. The other 47 stay 0 for this type.
  EXPECT_EQ(record[0], 5);
  EXPECT_EQ(record[1], 0);
  EXPECT_EQ(record[2], dc);
  for (std::size_t i = 3; i < 50; ++i) EXPECT_EQ(record[i], 0) << i;
  graphics::GX_DRAWFILLRECTANGLE(dc, 0, 0, 5, 5, Color{0, 0, 0});
  EXPECT_TRUE(graphics::GX_DELETEDC(&record));
  // The old handle value is still in dc, and a resolution of 0 shows that it no longer names a
  // context.
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY), 0);
  ASSERT_NE(gdi::bitmapImage(bitmap), nullptr);
  // The black square drawn before the deletion is still there, and nothing outside it has changed.
  EXPECT_EQ(differing(*gdi::bitmapImage(bitmap), qRgb(255, 255, 255)), QRect(0, 0, 5, 5));
  // Free again: another context may take it.
  graphics::DrawingContextRecord again;
  EXPECT_NE(graphics::GX_CREATEDC(bitmap, 5, again), 0);
  EXPECT_TRUE(graphics::GX_DELETEDC(&again));
  graphics::GX_BITMAPRELEASE(bitmap);
}

TEST(DrawingContexts, TheScreenReportsItsResolutionAndUnknownWindowsGiveNoContext) {
  testing_support::ScriptedServices services;
  graphics::DrawingContextRecord record;
  Handle screen = graphics::GX_CREATEDC(Handle{0}, 1, record);
  ASSERT_NE(screen, 0);
  // For type 1 the window 0 that was passed in is recorded as the desktop window.
  EXPECT_EQ(record[1], gdi::GetDesktopWindow());
  EXPECT_EQ(gdi::GetDeviceCaps(screen, gdi::LOGPIXELSY), 96);
  EXPECT_EQ(gdi::GetDeviceCaps(screen, gdi::HORZRES), 1920);
  EXPECT_TRUE(graphics::GX_DELETEDC(&record));
  // A window that is not known is the window 0: the screen for the window
  // contexts, nothing to paint for type 4.
  for (int type : {2, 3}) {
    // A string argument is looked up as a window name, where the screen context above was given a
    // handle.
    Handle dc = graphics::GX_CREATEDC(std::string("Nowhere"), type, record);
    EXPECT_NE(dc, 0);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::VERTRES), 1080);
    EXPECT_TRUE(graphics::GX_DELETEDC(&record));
  }
  // Even without a context the record is filled in and GX_DELETEDC accepts it, so a caller can
  // pair the two calls without looking at the handle first.
  EXPECT_EQ(graphics::GX_CREATEDC(std::string("Nowhere"), 4, record), 0);
  EXPECT_EQ(record[0], 4);
  EXPECT_TRUE(graphics::GX_DELETEDC(&record));
}

// A window whose paint runs the graphics functions through a context of the
// given type, found by name through the window lookup.
class PaintedWindow : public QWidget {
 public:
  // Set by the test before each grab, as one window serves types 2, 3 and 4 in turn.
  int type = 4;
  // The record and the handle are members, not locals of the paint, so that the test can inspect
  // them once the paint is over.
  graphics::DrawingContextRecord record;
  Handle dc = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    dc = graphics::GX_CREATEDC(std::string("win_1"), type, record);
    graphics::GX_DRAWFILLRECTANGLE(dc, 0, 0, width(), height(), Color{255, 255, 255});
    // Arguments are row, column, width and height: row 10 and column 20 become QRect(20, 10, 30,
    // 5), with x first.
    graphics::GX_DRAWFILLRECTANGLE(dc, 10, 20, 30, 5, Color{0, 0, 255});
    graphics::GX_DELETEDC(&record);
  }
};

TEST(DrawingContexts, WindowTypesPaintTheWindowDuringItsPaint) {
  PaintedWindow window;
  window.resize(80, 60);
  constexpr Handle kHandle = 0x4242;
  // Two lookups work together: the name gives the handle, and the handle gives the widget. The
  // name must match the one used in paintEvent.
  gdi::setWindowLookup({[&](Handle h) -> QWidget* { return h == kHandle ? &window : nullptr; },
                        [](const std::string& name) -> Handle {
                          return name == "win_1" ? kHandle : 0;
                        }});
  for (int type : {2, 3, 4}) {
    SCOPED_TRACE(type);
    window.type = type;
    // grab() calls paintEvent before it returns, so the window need not be shown and its record is
    // filled by the next line.
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_NE(window.dc, 0);
    ASSERT_EQ(window.record.size(), 50u);
    EXPECT_EQ(window.record[1], kHandle);
    // Only type 4 is expected to record the paint details: the context once more in element 3, and
    // the right and bottom edges of the paint rectangle in 7 and 8.
    if (type == 4) {
      EXPECT_EQ(window.record[3], window.dc);
      EXPECT_EQ(window.record[7], 80);  // right of the paint rectangle
      EXPECT_EQ(window.record[8], 60);
    }
    EXPECT_EQ(differing(shot, qRgb(255, 255, 255)), QRect(20, 10, 30, 5));
  }
  // The lookup holds a reference to the local window, so it has to be removed before the window is
  // destroyed.
  gdi::setWindowLookup({});
}

TEST(Drawing, FilledRectangleCoversExactlyItsColumnsAndRows) {
  struct Case {
    const char* name;
    // Row comes before column, as in the drawing call, while the QRects below start with x: row 4
    // and column 7 appear as QRect(7, 4, ...).
    double row, column, width, height;
    std::optional<Color> outline;
    std::optional<double> outlineWidth;
    QRect fill;     // pixels of the fill colour
    QRect outside;  // every drawn pixel
  };
  // An outline colour without a width draws no outline. With a width of 1 the fill loses a pixel
  // on each side: 7 + 1 = 8, 4 + 1 = 5, 10 - 2 = 8 and 6 - 2 = 4, while the outline stays within
  // the size asked for.
  for (const Case& c : {
           Case{"no outline width", 4, 7, 10, 3, Color{255, 0, 0}, std::nullopt,
                QRect(7, 4, 10, 3), QRect(7, 4, 10, 3)},
           Case{"fractions truncate", 4.9, 7.99, 10.7, 3.2, std::nullopt, std::nullopt,
                QRect(7, 4, 10, 3), QRect(7, 4, 10, 3)},
           Case{"outline of 1", 4, 7, 10, 6, Color{255, 0, 0}, 1.0, QRect(8, 5, 8, 4),
                QRect(7, 4, 10, 6)},
           Case{"zero size", 4, 7, 0, 0, std::nullopt, std::nullopt, QRect(), QRect()},
       }) {
    SCOPED_TRACE(c.name);
    Picture picture(40, 30);
    graphics::GX_DRAWFILLRECTANGLE(picture.dc, c.row, c.column, c.width, c.height,
                                   Color{0, 0, 0}, c.outline, c.outlineWidth);
    EXPECT_EQ(differing(picture.image(), qRgb(255, 255, 255)), c.outside);
    // A second box for the black fill alone; the check above covers fill and outline together.
    QRect black;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (picture.image().pixel(x, y) == qRgb(0, 0, 0)) black |= QRect(x, y, 1, 1);
    EXPECT_EQ(black, c.fill);
  }
}

TEST(Drawing, OnTheContext0NothingIsDrawnAndNothingChanges) {
  // A live picture with a state of its own: calls on the context 0 must
  // neither reach it nor leave a font, pen or brush behind.
  Picture picture(40, 30, Color{10, 20, 30});
  // Sets an alignment, a background mode and a text colour of its own, so that a call on context 0
  // that changed this context would show below.
  gdi::SetTextAlign(picture.dc, gdi::TA_BASELINE);
  gdi::SetBkMode(picture.dc, gdi::TRANSPARENT);
  gdi::SetTextColor(picture.dc, gdi::rgb(1, 2, 3));
  const QImage before = picture.image().copy();
  // Counting the live objects catches a font, pen or brush that was made for a context 0 call and
  // not deleted.
  const std::size_t objects = gdi::liveObjectCount();

  graphics::GX_DRAWFILLRECTANGLE(0, 0, 0, 10, 10, Color{});
  graphics::GX_DRAWFILLRECTANGLE(0, 2, 3, 10, 10, Color{255, 0, 0}, Color{0, 0, 255}, 3.0);
  graphics::GX_DRAWTEXT(0, 0, 0, "X", "Arial", 10);
  graphics::GX_DRAWTEXT(0, 5, 20, "X", "Tahoma", 12, Color{255, 0, 0}, Color{0, 0, 255}, 2 | 4 | 8, 6u, 45);

  EXPECT_EQ(gdi::liveObjectCount(), objects);
  EXPECT_EQ(picture.image(), before);
  EXPECT_EQ(gdi::GetTextAlign(picture.dc), gdi::TA_BASELINE);
  // SetBkMode and SetTextColor return the previous value, so the old state is read by setting a
  // new one. The picture is not drawn on again, so the change does no harm.
  EXPECT_EQ(gdi::SetBkMode(picture.dc, gdi::OPAQUE), gdi::TRANSPARENT);
  EXPECT_EQ(gdi::SetTextColor(picture.dc, 0), gdi::rgb(1, 2, 3));
}

TEST(Drawing, TextWithAlignmentSixIsCentredOnItsColumnOverTheBackColour) {
  Picture picture(200, 60);
  graphics::GX_DRAWTEXT(picture.dc, 8, 90, "12345", "Arial", 11, Color{0, 0, 0},
                        Color{255, 255, 0}, 0, 6);
  QRect cell = differing(picture.image(), qRgb(255, 255, 255));
  // The sum left + right + 1 is twice the centre, so column 90 gives 180: a cell from 70 to 109
  // gives exactly that. The tolerance of 2 allows the centre to be one pixel off.
  EXPECT_NEAR(cell.left() + cell.right() + 1, 180, 2);
  EXPECT_EQ(cell.top(), 8);
  EXPECT_EQ(picture.image().pixel(cell.topLeft()), qRgb(255, 255, 0));
  EXPECT_EQ(picture.image().pixel(cell.bottomRight()), qRgb(255, 255, 0));
  // 11 points at 96 pixels per inch: a character height of 14 pixels, the
  // same as a font made directly with height -14.
  Picture direct(200, 60);
  gdi::LogFont font;
  // 11 x 96 / 72 = 14.67, cut to 14. The minus sign asks for the height of the characters, not of
  // the whole cell.
  font.height = -14;
  font.faceName = u"Arial";
  Handle handle = gdi::CreateFontIndirectW(font);
  gdi::SelectObject(direct.dc, handle);
  gdi::SetBkColor(direct.dc, gdi::rgb(255, 255, 0));
  gdi::SetTextAlign(direct.dc, gdi::TA_CENTER);
  // TextOutW takes x before y, so row 8 and column 90 are passed here as 90, 8.
  gdi::TextOutW(direct.dc, 90, 8, u"12345");
  // GDI does not allow deleting a font that is still selected, so a stock font takes its place
  // first.
  gdi::SelectObject(direct.dc, gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(handle);
  EXPECT_EQ(picture.image(), direct.image());
  // Style 1: no cell.
  Picture clear(200, 60);
  graphics::GX_DRAWTEXT(clear.dc, 8, 90, "12345", "Arial", 11, Color{0, 0, 0},
                        Color{255, 255, 0}, 1, 6);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_NE(clear.image().pixel(x, y), qRgb(255, 255, 0));
}

TEST(Drawing, FontHeightIsTruncatedNotRounded) {
  // 8 points at 600 dpi: 8 x 600 / 72 = 66.67, so the height is -66.
  auto render = [](const std::function<void(Handle)>& draw) {
    QImage page(500, 160, QImage::Format_RGB888);
    page.fill(Qt::white);
    // Makes the page report 600 dpi, where the cut-off fraction of the height is large enough to
    // tell truncating from rounding.
    gdi::DeviceCaps caps;
    caps.logPixelsX = caps.logPixelsY = 600;
    Handle dc = gdi::CreatePaintDeviceDC(&page, caps);
    draw(dc);
    // The context draws on the local page, so it must be gone before the page is returned.
    gdi::DeleteDC(dc);
    return page;
  };
  auto direct = [&](int height) {
    return render([&](Handle dc) {
      gdi::LogFont font;
      font.height = height;
      // Weight 700 and the transparent background below are the counterparts of the styles 2 and 1
      // in the GX_DRAWTEXT call.
      font.weight = 700;
      font.faceName = u"Tahoma";
      Handle f = gdi::CreateFontIndirectW(font);
      gdi::SelectObject(dc, f);
      gdi::SetBkMode(dc, gdi::TRANSPARENT);
      gdi::TextOutW(dc, 10, 10, u"BARCODE");
      gdi::SelectObject(dc, gdi::GetStockObject(gdi::SYSTEM_FONT));
      gdi::DeleteObject(f);
    });
  };
  QImage viaGx = render([](Handle dc) {
    // The size is cut as well: 8.9 points count as 8. Kept whole, 8.9 x 600 / 72 = 74.17 would
    // give a height of 74, not 66.
    graphics::GX_DRAWTEXT(dc, 10, 10, "BARCODE", "Tahoma", 8.9, Color{}, Color{}, 1 | 2);
  });
  EXPECT_EQ(viaGx, direct(-66));
  // Without this check the test would prove nothing if heights of 66 and 67 happened to look the
  // same.
  EXPECT_NE(viaGx, direct(-67));
}

TEST(Drawing, TheAngleBecomesTenthsOfADegreeCutAfterMultiplying) {
  // The angle times ten is cut to a whole number: 45.5 degrees is an
  // escapement of 455, not 450.
  auto render = [](const std::function<void(Handle)>& draw) {
    Picture picture(600, 600);
    draw(picture.dc);
    // A copy is needed because the picture releases its bitmap when the lambda returns.
    return picture.image().copy();
  };
  auto direct = [&](int escapement) {
    return render([&](Handle dc) {
      gdi::LogFont font;
      // 24 points at 96 pixels per inch are exactly 32 pixels, so no cut of the height mixes with
      // the angle under test.
      font.height = -32;
      font.escapement = font.orientation = escapement;
      font.faceName = u"Arial";
      Handle f = gdi::CreateFontIndirectW(font);
      gdi::SelectObject(dc, f);
      gdi::SetBkMode(dc, gdi::TRANSPARENT);
      gdi::TextOutW(dc, 60, 500, u"TEXTO GIRADO 0123456789");
      gdi::SelectObject(dc, gdi::GetStockObject(gdi::SYSTEM_FONT));
      gdi::DeleteObject(f);
    });
  };
  struct Case {
    double angle;
    int escapement, notEscapement;
  };
  // The last number is what cutting before multiplying would give: 12.34 must become 123.4 and
  // then 123, not 12 and then 120. Negative angles are cut towards zero, so the wrong result for
  // -30.7 is -300.
  for (const Case& c : {Case{45.5, 455, 450}, Case{12.34, 123, 120}, Case{-30.7, -307, -300}}) {
    SCOPED_TRACE(c.angle);
    const QImage viaGx = render([&](Handle dc) {
      graphics::GX_DRAWTEXT(dc, 500, 60, "TEXTO GIRADO 0123456789", "Arial", 24, Color{}, Color{}, 1, 0u,
                            c.angle);
    });
    EXPECT_EQ(viaGx, direct(c.escapement));
    EXPECT_NE(viaGx, direct(c.notEscapement));
  }
}

// ---- fatal usage ---------------------------------------------------------------

// Shows every box on stderr, where the death test reads it.
class PrintedBoxes : public platform::Services {
 public:
  // Brackets and a bar set off title and text for the patterns below. Answering at once keeps the
  // child process from waiting for a user.
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& r) override {
    std::fprintf(stderr, "[%s|%s]", r.title.c_str(), r.text.c_str());
    return platform::BoxAnswer::Ok;
  }
  void beep() override {}
  platform::ScreenMetrics screenMetrics() override { return {1920, 1080, 23, 4, 17}; }
  platform::LocalTime now() override { return {}; }
  std::string tempFolder() override { return "/tmp/"; }
  std::string saveFileName(const platform::SaveDialogRequest&) override { return {}; }
};

// Services and procedure scope are set up in here because the death test runs this function in its
// child process. The scope supplies the name and line that the box reports after "Called from:".
void deleteBadRecord(const graphics::DrawingContextRecord* record) {
  PrintedBoxes boxes;
  platform::ScopedServices scope(boxes);
  TK_PROCEDURE("IMPRIME");
  TK_LINE();
  graphics::GX_DELETEDC(record);
}

TEST(FatalUsageDeathTest, DeletingSomethingThatIsNotARecordEndsTheProgram) {
  // In this style the child is a fresh run of the test program that goes through the test again up
  // to its death statement, so the code before that must be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(deleteBadRecord(nullptr), ::testing::ExitedWithCode(0),
              "\\[GX Fatal Error\\|Error in call to GX_DELETEDC: The second parameter is not an "
              "array\r\nCalled from:IMPRIME\\([0-9]+\\)\r\n\\]");
  // One element short of the 50 a record has, which gives the message for a corrupted array
  // instead of the one for no array.
  graphics::DrawingContextRecord shortRecord(49, 0);
  EXPECT_EXIT(deleteBadRecord(&shortRecord), ::testing::ExitedWithCode(0),
              "\\[GX Fatal Error\\|Error in call to GX_DELETEDC: The second parameter is an "
              "corrupted array \r\nCalled from:IMPRIME\\([0-9]+\\)\r\n\\]");
}

TEST(FatalUsageDeathTest, AnUnknownContextTypeIsARunTimeError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::ScriptedServices folder;
  std::string temp = folder.temp;
  // Exit codes 3 and 4 mark a failed change of folder and a GX_CREATEDC that returned, so 0 can
  // only come from the run-time error ending the program. The change of folder keeps files written
  // to the current folder inside the temporary one.
  EXPECT_EXIT(
      {
        PrintedBoxes boxes;
        platform::ScopedServices scope(boxes);
        if (::chdir(temp.c_str()) != 0) std::_Exit(3);
        graphics::DrawingContextRecord record;
        graphics::GX_CREATEDC(Handle{0}, 6, record);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "\\[Program Error\\|");
}

}  // namespace
