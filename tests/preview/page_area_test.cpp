// The page area: the page's geometry at each zoom, the zoom by button,
// click and key, the magnifier, scrolling with the arrows, the thumb and the
// wheel, and page files that cannot be shown.

#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <sys/stat.h>

#include <fstream>

#include "platform/gdi/gdi.h"
#include "preview_testing.h"
#include "toolkit/widgets.h"

namespace {

namespace fs = std::filesystem;
namespace gdi = platform::gdi;
namespace tk = toolkit;
namespace tki = toolkit::internal;
namespace pvi = preview::internal;
using preview_testing::PreviewTest;

using preview_testing::labelSheet;

bool white(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }

// The white run through a point along a row or a column: first and last.
std::pair<int, int> whiteRun(const QImage& image, QPoint through, bool alongRow) {
  const int limit = alongRow ? image.width() : image.height();
  int at = alongRow ? through.x() : through.y();
  auto isWhite = [&](int v) { return alongRow ? white(image, v, through.y()) : white(image, through.x(), v); };
  int first = at, last = at;
  while (first > 0 && isWhite(first - 1)) --first;
  while (last + 1 < limit && isWhite(last + 1)) ++last;
  return {first, last};
}

TEST(PageGeometry, TheRectangleFollowsTheScaleTheZoomAndTheOffsets) {
  struct Case {
    const char* what;
    int horzSize, vertSize, scale, zoom, x_offset, y_offset;
    preview::PageRectangle expected;  // top, left, bottom, right
  };
  // A client area of 1800 x 923 pixels.
  const Case cases[] = {
      {"A4 printable 203 x 287 at 1080 pixels", 203, 287, 23707, 0, 0, 0, {121, 659, 801, 1140}},
      {"zoomed in, top left", 203, 287, 23707, 1000, 100, 400, {139, 489, 1583, 1510}},
      {"zoomed in, bottom right", 203, 287, 23707, 1000, -100, -400, {-661, 289, 783, 1310}},
      {"over 370 mm: margins of its own size", 280, 400, 15000, 750, 0, 0, {-239, 410, 1161, 1390}},
      {"landscape", 287, 203, 33507, 0, 0, 0, {121, 419, 801, 1380}},
      {"no page size", 0, 0, 23707, 1000, 0, 0, {461, 900, 461, 900}},
  };
  QImage canvas(1800, 923, QImage::Format_RGB888);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gdi::DeviceCaps printerCaps;
    printerCaps.horzSize = c.horzSize;
    printerCaps.vertSize = c.vertSize;
    QImage printerSurface(1, 1, QImage::Format_RGB888);
    const gdi::Handle printer = gdi::CreatePaintDeviceDC(&printerSurface, printerCaps);
    // The window is the canvas: a context on it stands for the paint's.
    QWidget window;
    window.resize(1800, 923);
    gdi::setWindowLookup({[&](gdi::Handle) -> QWidget* { return &window; }, {}});
    const gdi::Handle paint = gdi::CreatePaintDeviceDC(&canvas, gdi::DeviceCaps{});
    EXPECT_EQ(pvi::TK_PRINTER_SHOWPAGE("/nonexistent.Emf", 1, printer, c.scale, c.zoom, c.x_offset,
                                       c.y_offset, paint),
              c.expected);
    gdi::DeleteDC(paint);
    gdi::DeleteDC(printer);
    gdi::setWindowLookup({});
    // Grey around, white inside (clipped to the canvas).
    const auto [top, left, bottom, right] = c.expected;
    if (left > 0) {
      EXPECT_EQ(canvas.pixelColor(left - 1, std::clamp(top, 0, 922)), QColor(128, 128, 128));
    }
    if (right > left && bottom > top) {
      EXPECT_TRUE(white(canvas, std::clamp((left + right) / 2, 0, 1799), std::clamp((top + bottom) / 2, 0, 922)));
    }
  }
}

class PageArea : public PreviewTest {
 protected:
  static tk::Handle area() { return tk::windowHandle(preview::kPageArea); }
  static QScrollBar* bar(int which) { return tki::getWindow(preview::kPageArea).frame()->scrollBar(which); }
  // Moves the pointer to a point of the page area, then clicks there.
  static void clickAt(QPoint at) {
    QTest::mouseMove(pageArea(), at);
    QTest::mouseClick(pageArea(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(30);
  }
  static bool zoomButtonPressed() { return tk::GETPROPERTY(preview::kPreviewWindow, "b5", "Value").logical(); }
  void expectWholePage() {
    EXPECT_EQ(state().zoom, 0);
    EXPECT_EQ(state().x_offset, 0);
    EXPECT_EQ(state().y_offset, 0);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_HORZ), 50);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), 50);
    EXPECT_FALSE(tk::IsScrollBarEnabled(area(), tk::SB_HORZ));
    EXPECT_FALSE(tk::IsScrollBarEnabled(area(), tk::SB_VERT));
  }
};

TEST_F(PageArea, TheWholePageIsCentredAndTheButtonZoomsOnItsTopLeft) {
  recordJob(1, labelSheet);
  inPreview([&] {
    QWidget* client = pageArea();
    const int W = client->width(), H = client->height();
    EXPECT_EQ(static_cast<int>(state().page_scale * 10000), 23707);
    EXPECT_EQ(state().zoom_adjust, 0);
    // What the user sees: a white page 481 x 680 in the middle of the grey.
    QImage shown = shownPageArea();
    const QPoint middle(W / 2, H / 2);
    const auto [left, right] = whiteRun(shown, {middle.x(), (H - 680) / 2 + 5}, true);
    const auto [top, bottom] = whiteRun(shown, {(W - 481) / 2 + 5, middle.y()}, false);
    EXPECT_EQ(right - left + 1, 481);
    EXPECT_EQ(bottom - top + 1, 680);
    EXPECT_EQ(left, (W - 481) / 2);
    EXPECT_EQ(top, (H - 680) / 2);
    EXPECT_EQ(shown.pixelColor(left - 1, middle.y()), QColor(128, 128, 128));
    EXPECT_EQ(state().X1, left);
    EXPECT_EQ(state().Y1, top);
    EXPECT_EQ(state().X2, left + 481);
    EXPECT_EQ(state().Y2, top + 680);
    expectWholePage();

    // Zoomed in by the button: 270 and 382 pixels more on each side, moved
    // by 100 and 400 so that the top-left part shows.
    static_cast<QToolButton*>(button("b5"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().X2 - state().X1 == 1021; }));
    EXPECT_TRUE(zoomButtonPressed());
    EXPECT_EQ(state().Y2 - state().Y1, 1444);
    EXPECT_EQ(state().X1, (W - 481) / 2 + 100 - 270);
    EXPECT_EQ(state().Y1, (H - 680) / 2 + 400 - 382);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), 10);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_HORZ), 40);
    EXPECT_TRUE(tk::IsScrollBarEnabled(area(), tk::SB_HORZ));
    EXPECT_TRUE(tk::IsScrollBarEnabled(area(), tk::SB_VERT));
    EXPECT_EQ(QApplication::focusWidget(), tki::windowWidget(preview::kPageArea));
    shown = shownPageArea();
    EXPECT_TRUE(white(shown, state().X1 + 2, std::max(state().Y1, 0) + 2));
    EXPECT_EQ(shown.pixelColor(state().X1 - 2, state().Y1 + 2), QColor(128, 128, 128));

    // And out again: centred, the bars at rest, the focus on the window.
    static_cast<QToolButton*>(button("b5"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().X2 - state().X1 == 481; }));
    EXPECT_FALSE(zoomButtonPressed());
    expectWholePage();
    EXPECT_EQ(QApplication::focusWidget(), previewWindow());
  });
}

TEST_F(PageArea, AClickOrTheKeyZoomsOnTheQuarterOfTheLastMousePosition) {
  struct Case {
    const char* what;
    int orientation;
    QPoint at;  // client point of the page area
    int x_offset, y_offset, vertical, horizontal;
  };
  // The quarters divide at half the screen's width and at half its height
  // less 72 (35 + caption 23 + frame 4 + 10): 960 and 468.
  const Case cases[] = {
      {"portrait, top left", platform::spooler::DMORIENT_PORTRAIT, {700, 300}, 100, 400, 10, 40},
      {"portrait, top right", platform::spooler::DMORIENT_PORTRAIT, {1100, 300}, -100, 400, 10, 60},
      {"portrait, bottom left", platform::spooler::DMORIENT_PORTRAIT, {700, 700}, 100, -400, 90, 40},
      {"portrait, bottom right", platform::spooler::DMORIENT_PORTRAIT, {1100, 700}, -100, -400, 90, 60},
      {"landscape, top left", platform::spooler::DMORIENT_LANDSCAPE, {700, 300}, 500, 300, 20, 1},
      {"landscape, top right", platform::spooler::DMORIENT_LANDSCAPE, {1300, 300}, -500, 300, 20, 99},
      {"landscape, bottom left", platform::spooler::DMORIENT_LANDSCAPE, {700, 700}, 500, -300, 80, 1},
      {"landscape, bottom right", platform::spooler::DMORIENT_LANDSCAPE, {1300, 700}, -500, -300, 80, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recordJob(1, labelSheet, c.orientation);
    inPreview([&] {
      // A click.
      clickAt(c.at);
      EXPECT_EQ(state().zoom, 1000);
      EXPECT_EQ(state().x_offset, c.x_offset);
      EXPECT_EQ(state().y_offset, c.y_offset);
      EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), c.vertical);
      EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_HORZ), c.horizontal);
      EXPECT_TRUE(tk::IsScrollBarEnabled(area(), tk::SB_VERT));
      EXPECT_TRUE(zoomButtonPressed());
      EXPECT_EQ(QApplication::focusWidget(), tki::windowWidget(preview::kPageArea));
      // The next click on the page zooms out.
      ASSERT_TRUE(QTest::qWaitFor([&] { return state().X2 - state().X1 > 481; }));
      const QPoint onPage(std::clamp(c.at.x(), state().X1 + 1, state().X2 - 2),
                          std::clamp(c.at.y(), state().Y1 + 1, state().Y2 - 2));
      clickAt(onPage);
      expectWholePage();
      EXPECT_FALSE(zoomButtonPressed());
      // The key: the same quarter, from the last mouse position.
      QTest::mouseMove(pageArea(), c.at);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Asterisk, Qt::KeypadModifier);
      EXPECT_EQ(state().x_offset, c.x_offset);
      EXPECT_EQ(state().y_offset, c.y_offset);
      EXPECT_TRUE(zoomButtonPressed());
    });
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(PageArea, TheMagnifierShowsOverThePageOnlyAndAClickBesideItDoesNothing) {
  recordJob(1, labelSheet);
  inPreview([&] {
    const QPoint grey(state().X1 - 20, state().Y1 + 50);
    const QPoint page(state().X1 + 20, state().Y1 + 50);
    QTest::mouseMove(pageArea(), page);
    QTest::qWait(20);
    EXPECT_TRUE(state().glass_cursor_on);
    EXPECT_EQ(pageArea()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(pageArea()->cursor().hotSpot(), QPoint(0, 0));
    QTest::mouseMove(pageArea(), grey);
    QTest::qWait(20);
    EXPECT_FALSE(state().glass_cursor_on);
    EXPECT_EQ(pageArea()->cursor().shape(), Qt::ArrowCursor);
    clickAt(grey);
    expectWholePage();
    EXPECT_FALSE(zoomButtonPressed());
    // The right and bottom edges are outside the page.
    clickAt({state().X2, state().Y2 - 1});
    expectWholePage();
  });
}

TEST_F(PageArea, ArrowStepsMoveTenPixelsAndStopAtFiveHundredWithABeep) {
  struct Case {
    const char* what;
    int bar, code;
    int toolkit::PreviewState::*offset;
    int limit;
  };
  const Case cases[] = {
      {"right arrow", tk::SB_HORZ, tk::SB_LINERIGHT, &toolkit::PreviewState::x_offset, -500},
      {"left arrow", tk::SB_HORZ, tk::SB_LINELEFT, &toolkit::PreviewState::x_offset, 500},
      {"down arrow", tk::SB_VERT, tk::SB_LINEDOWN, &toolkit::PreviewState::y_offset, -500},
      {"up arrow", tk::SB_VERT, tk::SB_LINEUP, &toolkit::PreviewState::y_offset, 500},
  };
  recordJob(1, labelSheet);
  inPreview([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      state().*c.offset = 0;
      services.beeps = 0;
      for (int n = 1; n <= 50; ++n) {
        tk::SendScrollMessage(area(), c.bar, c.code);
        EXPECT_EQ(services.beeps, n == 50 ? 1 : 0) << "after " << n;
      }
      EXPECT_EQ(state().*c.offset, c.limit);
      tk::SendScrollMessage(area(), c.bar, c.code);
      EXPECT_EQ(state().*c.offset, c.limit);
      EXPECT_EQ(services.beeps, 2);
    }
  });
}

TEST_F(PageArea, TheBarsMoveThePageByTheirOwnRule) {
  recordJob(1, labelSheet);
  inPreview([&] {
    static_cast<QToolButton*>(button("b5"))->click();  // zoomed in: positions 10 and 40
    QScrollBar* horizontal = bar(tk::SB_HORZ);
    QScrollBar* vertical = bar(tk::SB_VERT);

    // The arrow of the bar itself: one position, ten pixels.
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(horizontal->value(), 41);
    EXPECT_EQ(state().x_offset, 90);
    // A page: twenty positions, and the offset from the position.
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(horizontal->value(), 61);
    EXPECT_EQ(state().x_offset, -110);
    vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(state().y_offset, 500);
    // The ends: the vertical bar goes there, the horizontal one stays.
    vertical->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(vertical->value(), 100);
    EXPECT_EQ(state().y_offset, -500);
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(horizontal->value(), 61);
    EXPECT_EQ(state().x_offset, -110);

    // Dragging the thumb changes nothing until it is released.
    QStyleOptionSlider option;
    option.initFrom(horizontal);
    option.orientation = Qt::Horizontal;
    option.minimum = horizontal->minimum();
    option.maximum = horizontal->maximum();
    option.sliderPosition = option.sliderValue = horizontal->value();
    option.pageStep = horizontal->pageStep();
    option.singleStep = horizontal->singleStep();
    const QRect thumb = horizontal->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                             QStyle::SC_ScrollBarSlider, horizontal);
    QTest::mousePress(horizontal, Qt::LeftButton, Qt::NoModifier, thumb.center());
    QTest::mouseMove(horizontal, QPoint(2, thumb.center().y()));
    EXPECT_NE(horizontal->sliderPosition(), 61);
    EXPECT_EQ(state().x_offset, -110);
    QTest::mouseRelease(horizontal, Qt::LeftButton, Qt::NoModifier, QPoint(2, thumb.center().y()));
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(state().x_offset, 500);

    // Thumb released at a position: that position's offset.
    for (auto [position, offset] : {std::pair{0, 500}, std::pair{100, -500}, std::pair{50, 0}}) {
      tk::SendScrollMessage(area(), tk::SB_HORZ, tk::SB_THUMBPOSITION, position);
      EXPECT_EQ(state().x_offset, offset) << position;
      tk::SendScrollMessage(area(), tk::SB_VERT, tk::SB_THUMBPOSITION, position);
      EXPECT_EQ(state().y_offset, offset) << position;
    }
  });
}

// Where a part of a scroll bar lies, in the bar's own coordinates.
QRect partOf(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = option.sliderValue = bar->value();
  option.pageStep = bar->pageStep();
  option.singleStep = bar->singleStep();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

TEST_F(PageArea, PressesOnTheBarsScrollAndOnlyPressesOnThePageZoom) {
  enum class Target { Page, Ground, HorizontalBar, VerticalBar };
  struct Case {
    const char* what;
    int orientation;
    Target target;
    QStyle::SubControl part;  // of a bar
    bool afterThumb;          // a trough press: beyond the thumb, else before it
    int zoom, x_offset, y_offset, horizontal, vertical;
  };
  // Zoomed in by the button on the top-left part: a portrait page reaches
  // under the horizontal bar (offsets 100, 400, positions 40 and 10), a
  // landscape one under both bars (offsets 500, 300, positions 1 and 20).
  constexpr int P = platform::spooler::DMORIENT_PORTRAIT, L = platform::spooler::DMORIENT_LANDSCAPE;
  const Case cases[] = {
      {"the page", P, Target::Page, {}, false, 0, 0, 0, 50, 50},
      {"the grey ground", P, Target::Ground, {}, false, 1000, 100, 400, 40, 10},
      {"horizontal trough after the thumb", P, Target::HorizontalBar, QStyle::SC_ScrollBarAddPage, true, 1000, -100, 400, 60, 10},
      {"horizontal trough before the thumb", P, Target::HorizontalBar, QStyle::SC_ScrollBarSubPage, false, 1000, 300, 400, 20, 10},
      {"horizontal thumb", P, Target::HorizontalBar, QStyle::SC_ScrollBarSlider, false, 1000, 100, 400, 40, 10},
      {"horizontal right arrow", P, Target::HorizontalBar, QStyle::SC_ScrollBarAddLine, false, 1000, 90, 400, 41, 10},
      {"horizontal left arrow", P, Target::HorizontalBar, QStyle::SC_ScrollBarSubLine, false, 1000, 110, 400, 39, 10},
      {"vertical trough after the thumb", L, Target::VerticalBar, QStyle::SC_ScrollBarAddPage, true, 1000, 500, 100, 1, 40},
      {"vertical thumb", L, Target::VerticalBar, QStyle::SC_ScrollBarSlider, false, 1000, 500, 300, 1, 20},
      {"vertical down arrow", L, Target::VerticalBar, QStyle::SC_ScrollBarAddLine, false, 1000, 500, 290, 1, 21},
      {"vertical up arrow", L, Target::VerticalBar, QStyle::SC_ScrollBarSubLine, false, 1000, 500, 310, 1, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recordJob(1, labelSheet, c.orientation);
    inPreview([&] {
      const int wholeWidth = state().X2 - state().X1;
      static_cast<QToolButton*>(button("b5"))->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return state().X2 - state().X1 > wholeWidth; }));
      QWidget* target = pageArea();
      QPoint at;
      if (c.target == Target::Page) {
        at = QPoint((std::max(state().X1, 0) + std::min(state().X2, target->width())) / 2, target->height() / 2);
      } else if (c.target == Target::Ground) {
        at = QPoint(state().X1 - 20, target->height() / 2);
      } else {
        QScrollBar* b = bar(c.target == Target::HorizontalBar ? tk::SB_HORZ : tk::SB_VERT);
        const QRect part = partOf(b, c.part);
        ASSERT_FALSE(part.isEmpty());
        at = part.center();
        // Where a user presses on the trough: beside the thumb, not at the
        // middle of a long trough (a style may let a page step stop there).
        if (c.part == QStyle::SC_ScrollBarAddPage || c.part == QStyle::SC_ScrollBarSubPage) {
          const QRect thumb = partOf(b, QStyle::SC_ScrollBarSlider);
          const int beside = c.afterThumb ? 5 : -5;
          at = b->orientation() == Qt::Horizontal
                   ? QPoint(c.afterThumb ? thumb.right() + beside : thumb.left() + beside, part.center().y())
                   : QPoint(part.center().x(), c.afterThumb ? thumb.bottom() + beside : thumb.top() + beside);
        }
        // The zoomed page reaches under the bar's trough and thumb there.
        const QPoint onArea = target->mapFrom(target->window(), b->mapTo(target->window(), at));
        if (c.part == QStyle::SC_ScrollBarAddLine || c.part == QStyle::SC_ScrollBarSubLine) {
          // an arrow, at the end of the bar
        } else if (c.target == Target::HorizontalBar) {
          ASSERT_TRUE(onArea.x() >= state().X1 && onArea.x() < state().X2 && onArea.y() < state().Y2)
              << onArea.x() << ", " << onArea.y();
        } else {
          ASSERT_TRUE(onArea.y() >= state().Y1 && onArea.y() < state().Y2 && onArea.x() < state().X2)
              << onArea.x() << ", " << onArea.y();
        }
        target = b;
      }
      // A press and a release where the pointer is, as a user's hand makes them.
      QTest::mouseMove(target, at);
      QTest::qWait(20);
      QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
      QTest::qWait(30);
      EXPECT_EQ(state().zoom, c.zoom);
      EXPECT_EQ(zoomButtonPressed(), c.zoom != 0);
      EXPECT_EQ(state().x_offset, c.x_offset);
      EXPECT_EQ(state().y_offset, c.y_offset);
      EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_HORZ), c.horizontal);
      EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), c.vertical);
      EXPECT_EQ(tk::IsScrollBarEnabled(area(), tk::SB_HORZ), c.zoom != 0);
    });
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(PageArea, TheThumbPressedWhereThePageReachesUnderItCanBeDragged) {
  recordJob(1, labelSheet);
  inPreview([&] {
    static_cast<QToolButton*>(button("b5"))->click();  // horizontal position 40
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().X2 - state().X1 == 1021; }));
    QScrollBar* horizontal = bar(tk::SB_HORZ);
    const QRect thumb = partOf(horizontal, QStyle::SC_ScrollBarSlider);
    QTest::mouseMove(horizontal, thumb.center());
    QTest::qWait(20);
    QTest::mousePress(horizontal, Qt::LeftButton, Qt::NoModifier, thumb.center());
    QTest::mouseMove(horizontal, QPoint(horizontal->width() - 2, thumb.center().y()));
    QTest::mouseRelease(horizontal, Qt::LeftButton, Qt::NoModifier, QPoint(horizontal->width() - 2, thumb.center().y()));
    QTest::qWait(30);
    EXPECT_EQ(state().zoom, 1000);
    EXPECT_EQ(horizontal->value(), 100);
    EXPECT_EQ(state().x_offset, -500);
    EXPECT_EQ(state().y_offset, 400);
  });
}

TEST_F(PageArea, TheWheelMovesByPagesOrToAnEndWhenThePageAreaHasTheFocus) {
  recordJob(1, labelSheet);
  inPreview([&] {
    const auto turn = [](int delta) {
      QWidget* target = pageArea();
      const QPointF at(100, 100);
      QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &wheel);
    };
    // Whole page: the bars are disabled and the wheel moves nothing.
    tk::DOMETHOD(preview::kPageArea, "SetFocus");
    turn(-120);
    expectWholePage();

    static_cast<QToolButton*>(button("b5"))->click();  // vertical position 10, focus on the page area
    struct Step {
      int delta;
      int position;
    };
    // Away from the user: to the top below 25, else a page up; towards the
    // user: to the bottom from 90, else a page down. Parts of a notch add up.
    const Step steps[] = {{-120, 30}, {-120, 50}, {120, 30}, {-120, 50}, {-240, 90},
                          {-120, 100}, {120, 80}, {120, 60}, {120, 40}, {120, 20}, {120, 0},
                          {-60, 0}, {-60, 20}};
    for (const Step& s : steps) {
      turn(s.delta);
      EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), s.position) << "turn " << s.delta;
      EXPECT_EQ(state().y_offset, -(s.position - 50) * 10);
    }
    // Without the focus the page area lets the wheel be.
    tk::DOMETHOD(preview::kPreviewWindow, "SetFocus");
    turn(120);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), 20);
  });
}

TEST_F(PageArea, ThePointerOverTheToolbarLeavesThePageAreaItsFocusAndGivesThePreviewAnyOther) {
  recordJob(1, labelSheet);
  inPreview([&] {
    QWidget* toolbar = control(preview::kPreviewWindow, "TOOLBAR_1");
    QWidget* next = button("b3");
    // A move as the window system reports it, to the window.
    const auto over = [](QWidget* widget) {
      QWindow* window = widget->window()->windowHandle();
      const QPointF global = widget->mapToGlobal(QPointF(5, 5));
      QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(window, &move);
    };
    static_cast<QToolButton*>(button("b5"))->click();  // zoomed in, the focus on the page area
    ASSERT_TRUE(tk::GETPROPERTY(preview::kPageArea, "Focused").logical());
    // Over the toolbar and one of its buttons, which is pressed.
    over(toolbar);
    over(next);
    static_cast<QToolButton*>(next)->click();
    EXPECT_TRUE(tk::GETPROPERTY(preview::kPageArea, "Focused").logical()) << "the toolbar took the focus";
    const int before = tk::GetScrollPos(area(), tk::SB_VERT);
    QWidget* target = pageArea();
    const QPointF at(100, 100);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_EQ(tk::GetScrollPos(area(), tk::SB_VERT), before + 20) << "the wheel scrolls the zoomed page";

    // With the focus elsewhere the pointer over the toolbar makes the
    // preview's keys live there.
    tk::DOMETHOD(preview::kPreviewWindow, "SetFocus");
    QWidget* window = previewWindow();
    window->clearFocus();
    ASSERT_FALSE(tk::GETPROPERTY(preview::kPreviewWindow, "Focused").logical());
    over(toolbar);
    EXPECT_TRUE(tk::GETPROPERTY(preview::kPreviewWindow, "Focused").logical());
    EXPECT_FALSE(tk::GETPROPERTY(preview::kPageArea, "Focused").logical());
  });
}

TEST_F(PageArea, APageFileThatCannotBeShownLeavesTheGroundAndTheWhitePage) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  const Case cases[] = {
      {"missing", [](const std::string& f) { fs::remove(f); }},
      {"empty", [](const std::string& f) { std::ofstream(f, std::ios::trunc); }},
      {"truncated", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) / 3); }},
      {"not a metafile", [](const std::string& f) { std::ofstream(f, std::ios::trunc) << std::string(5000, 'x'); }},
      {"a pipe that nobody writes into",
       [](const std::string& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0600);
       }},
      {"a folder", [](const std::string& f) {
         fs::remove(f);
         fs::create_directory(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recordJob(2, labelSheet);
    c.spoil(pageFileOf(2));
    inPreview([&] {
      QTest::keyClick(previewWindow(), Qt::Key_PageDown);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return tk::GETPROPERTY(preview::kPreviewWindow, "Title").text() == "P\xE1gina [2/2]";
      }));
      const QImage shown = shownPageArea();
      EXPECT_EQ(shown.pixelColor(state().X1 - 5, state().Y1 + 5), QColor(128, 128, 128));
      // A white page and nothing drawn on it.
      for (int y = state().Y1; y < state().Y2; y += 7) {
        for (int x = state().X1; x < state().X2; x += 7) {
          ASSERT_TRUE(white(shown, x, y)) << x << ", " << y;
        }
      }
    });
    fs::remove_all(pageFileOf(2));
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

}  // namespace
