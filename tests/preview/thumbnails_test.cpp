// The thumbnail pane: its pictures, made once, their places and tooltips,
// the preview window moving beside the pane, the pane following the page
// shown, and a click on a picture.

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include "preview/common.h"
#include "preview_testing.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
namespace tki = toolkit::internal;
namespace pvi = preview::internal;
using preview_testing::PreviewTest;

using preview_testing::labelSheet;

// Counts the showings of a widget.
class ShowCounter : public QObject {
 public:
  // Counts from here on only, so a counter must exist before the step it watches. Qt drops the
  // filter by itself when the counter is destroyed.
  explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
  int shows = 0;

 protected:
  // Returning false lets the event go on to the widget, which is shown as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

class Thumbnails : public PreviewTest {
 protected:
  static QToolButton* thumbSwitch() { return static_cast<QToolButton*>(button("thumbswitch")); }
  static QWidget* pane() { return tki::windowWidget(preview::kThumbnailPane); }
  // Pages count from 1, and page 1 is the control "Image1". The cast keeps a null pointer null, so
  // a test can assert that the picture exists.
  static QLabel* picture(int page) {
    return static_cast<QLabel*>(control(preview::kThumbnailPane, "Image" + std::to_string(page)));
  }
  static tk::Handle paneHandle() { return tk::windowHandle(preview::kThumbnailPane); }
  static int panePosition() { return tk::GetScrollPos(paneHandle(), tk::SB_VERT); }
  static int paneMaximum() {
    int min = 0, max = 0;
    tk::GetScrollRange(paneHandle(), tk::SB_VERT, &min, &max);
    return max;
  }
  // Sets the page directly and asks for a refresh, then waits for the title, because the repaint
  // comes through the event loop. The search text ends in a slash, so page 4 looks for " [4/" and
  // is not satisfied by " [40/". A failed wait ends only this helper, not the test that called it.
  static void toPage(int page) {
    state().current_page = page;
    pvi::TK_PRINTER_PREVIEWREFRESH();
    ASSERT_TRUE(QTest::qWaitFor([page] {
      return tk::GETPROPERTY(preview::kPreviewWindow, "Title").text().find(" [" + std::to_string(page) + "/") !=
             std::string::npos;
    }));
  }
};

TEST_F(Thumbnails, OnePageGivesOnePictureAndThePreviewMovesBesideThePane) {
  recordJob(1, labelSheet);
  inPreview([&] {
    // Installed before the click, as the wait window is shown while the pictures are being made.
    ShowCounter wait(tki::windowWidget(preview::kWaitWindow));
    EXPECT_FALSE(tk::ISCONTROLDEFINED(preview::kThumbnailPane, "Image1"));
    thumbSwitch()->click();
    // The scale is 1080 / 287 * 0.58, about 2.1826 pixels per mm. For a page 203 mm wide the
    // integer arithmetic gives 4430678 / 10000 = 443 pixels.
    ASSERT_TRUE(QTest::qWaitFor([] { return state().X2 - state().X1 == 203 * 21826 / 10000; }))
        << "the button repaints the page at 58 % of the screen's height";
    EXPECT_EQ(wait.shows, 1);
    EXPECT_FALSE(tki::windowWidget(preview::kWaitWindow)->isVisible());
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(state().quadrant_shift, 90);
    EXPECT_DOUBLE_EQ(state().page_scale, 1080.0 / 287 * 0.58);
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Col").number(), 138);
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Width").number(), 1920 - 148);
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Col").number(), 5);
    // The page area follows its window: its right bar stays in view.
    EXPECT_EQ(tki::windowWidget(preview::kPageArea)->width(), previewWindow()->width());

    // One picture at 10, 10, in a box of 89 x 126 for 203 x 287 mm.
    ASSERT_TRUE(picture(1));
    EXPECT_EQ(picture(1)->pos(), QPoint(10, 10));
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Image1", "ToolTip").text(), "P\xE1gina 1 [Click]");
    const QImage shown = picture(1)->pixmap().toImage();
    // The picture keeps the page's proportions, so one side fills the box and the other may fall
    // short. Which one depends on rounding, since 203:287 and 89:126 are nearly the same ratio.
    EXPECT_TRUE((shown.width() == 89 && shown.height() <= 126) || (shown.height() == 126 && shown.width() <= 89))
        << shown.width() << " x " << shown.height();
    EXPECT_EQ(picture(1)->size(), shown.size());
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y) {
      // Adds 1 for each pixel darker than grey level 100 of 255. A blank white picture would count
      // 0.
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 100) << "the page's lines and bars show";
    // All of it fits: nothing to scroll.
    EXPECT_FALSE(state().thumbs_scrollable);
    EXPECT_FALSE(tk::IsScrollBarEnabled(paneHandle(), tk::SB_VERT));
    EXPECT_FALSE(tk::IsScrollBarEnabled(paneHandle(), tk::SB_HORZ));

    // Hidden, and shown again: the pictures are made once.
    QWidget* first = picture(1);
    thumbSwitch()->click();
    // Back at 63 % of the screen's height: 1080 / 287 * 0.63 * 203 is about 481.3, cut to 481.
    ASSERT_TRUE(QTest::qWaitFor([] { return state().X2 - state().X1 == 481; }));
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_EQ(state().quadrant_shift, 0);
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Col").number(), 51);
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Width").number(), 1920 - 103);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == previewWindow(); }));
    thumbSwitch()->click();
    EXPECT_TRUE(pane()->isVisible());
    // Compares the widgets' addresses: the same label is still there, not a new one that looks
    // alike.
    EXPECT_EQ(picture(1), first);
    EXPECT_EQ(wait.shows, 1);
  });
}

TEST_F(Thumbnails, CtrlTTogglesThePaneFromAnyOfThePreviewsWindows) {
  recordJob(1, labelSheet);
  inPreview([&] {
    QTest::keyClick(previewWindow(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(thumbSwitch()->isChecked());
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_DOUBLE_EQ(state().page_scale, 1080.0 / 287 * 0.58);
    EXPECT_EQ(tk::GETPROPERTY(preview::kPreviewWindow, "Col").number(), 138);
    // The pane carries the preview's keys.
    ASSERT_TRUE(waitActive(pane()));
    QTest::keyClick(pane(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(thumbSwitch()->isChecked());
    EXPECT_FALSE(pane()->isVisible());
    EXPECT_DOUBLE_EQ(state().page_scale, 1080.0 / 287 * 0.63);
    // Called directly, the toggle answers false even though it has just switched the pane on; the
    // result does not tell the pane's new state.
    EXPECT_FALSE(pvi::TK_PRINTER_THUMBNAILTOGGLE());
    EXPECT_TRUE(thumbSwitch()->isChecked());
  });
}

TEST_F(Thumbnails, ManyPagesScrollThePaneToThePageShownAndAClickShowsItsPage) {
  constexpr int kPages = 40;
  recordJob(kPages);
  inPreview([&] {
    thumbSwitch()->click();
    // No wait is needed: the pictures exist by the time the click returns.
    ASSERT_TRUE(picture(kPages));
    EXPECT_TRUE(state().thumbs_scrollable);
    EXPECT_TRUE(tk::IsScrollBarEnabled(paneHandle(), tk::SB_VERT));
    EXPECT_FALSE(tk::IsScrollBarEnabled(paneHandle(), tk::SB_HORZ));
    // 40 pictures of 126 pixels, 10 apart, plus the bar, caption and frame.
    EXPECT_EQ(paneMaximum(), 40 * 136 + 17 + 23 + 2 * 4 + 7 - (1080 - 66));
    // Each row takes 136 pixels, 126 of picture and 10 of gap, after a first gap of 10. Picture 40
    // therefore starts at 39 * 136 + 10 = 5314.
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Image40", "Row").number(), 39 * 136 + 10);
    EXPECT_EQ(tk::GETPROPERTY(preview::kThumbnailPane, "Image40", "ToolTip").text(), "P\xE1gina 40 [Click]");

    toPage(kPages);
    // Row 5314 less 9 is 5305, past the greatest position of 5495 - 1014 = 4481, so the pane stops
    // at its end.
    EXPECT_EQ(panePosition(), paneMaximum());
    toPage(1);
    // Page 1 goes to the very top. Its row less 9 would have left the pane at 1.
    EXPECT_EQ(panePosition(), 0);
    EXPECT_EQ(picture(1)->y(), 10);
    toPage(20);
    EXPECT_EQ(panePosition(), 19 * 136 + 10 - 9);
    EXPECT_EQ(picture(20)->y(), 9) << "its top 9 pixels below the pane's";
    toPage(39);  // its row - 9 is past the end: the end
    EXPECT_EQ(panePosition(), paneMaximum());

    // A click on a picture shows its page, and the pane stays with it.
    QTest::mouseClick(picture(38), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // With the pane at 4481, picture 38 in row 5042 lies 561 pixels down, in view for the click.
    // The page changes through the event loop, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return state().current_page == 38; }));
    EXPECT_TRUE(QTest::qWaitFor([] {
      return tk::GETPROPERTY(preview::kPreviewWindow, "Title").text() == "P\xE1gina [38/40]";
    }));
  });
}

TEST_F(Thumbnails, TheWheelMovesThePaneByAPictureAndItsTroughByThePicturesItShows) {
  constexpr int kPages = 40;
  recordJob(kPages);
  inPreview([&] {
    thumbSwitch()->click();
    ASSERT_TRUE(picture(kPages));
    pane()->activateWindow();
    ASSERT_TRUE(waitActive(pane()));
    QWidget* area = tki::findWindow(preview::kThumbnailPane)->client();
    const auto turn = [area](int notches) {
      const QPoint at(40, 300);
      // Qt counts 120 units a notch, and a negative turn moves the pane down. sendEvent() delivers
      // at once, so the position can be checked right after it.
      QWheelEvent wheel(at, area->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(area, &wheel);
    };
    // Over a picture too: the wheel goes on from it to the pane.
    turn(-1);
    EXPECT_EQ(panePosition(), 136) << "a picture and its gap a notch";
    turn(-2);
    EXPECT_EQ(panePosition(), 3 * 136);
    // Picture 4 is in row 3 * 136 + 10 = 418; with the pane at 408 it shows at 10, just as picture
    // 1 does at the top.
    EXPECT_EQ(picture(4)->y(), 10) << "the pictures keep their places in the rows";
    turn(1);
    EXPECT_EQ(panePosition(), 2 * 136);

    // A press in the trough: the rows shown whole, as far as the pane's height allows.
    QScrollBar* bar = tki::findWindow(preview::kThumbnailPane)->frame()->scrollBar(tk::SB_VERT);
    // Integer division drops the row that is cut off: an area 1000 pixels high would give 7 rows
    // and a step of 952.
    const int rows = area->height() / 136;
    EXPECT_GE(rows, 7);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(panePosition(), (2 + rows) * 136);
    EXPECT_EQ(bar->pageStep(), rows * 136) << "the thumb as long as what is shown";
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(panePosition(), 2 * 136);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // Only two rows were left above and a step is at least seven, so the position is held at 0.
    EXPECT_EQ(panePosition(), 0);
    // Ten steps of at least 7 * 136 = 952 pixels go well past the maximum of 4481, which must hold
    // them.
    for (int i = 0; i < 10; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(panePosition(), paneMaximum());
    turn(-1);
    EXPECT_EQ(panePosition(), paneMaximum());
  });
}

TEST_F(Thumbnails, ALandscapePageGetsTheSmallerFactor) {
  recordJob(1, labelSheet, platform::spooler::DMORIENT_LANDSCAPE);
  inPreview([&] {
    // The geometry can be asked for before the pane has been opened. On its side the page gets a
    // box of 74 x 52, against 89 x 126 upright.
    const pvi::ThumbnailGeometry g = pvi::thumbnailGeometry();
    EXPECT_EQ(g.width, 74);
    EXPECT_EQ(g.height, 52);
    thumbSwitch()->click();
    ASSERT_TRUE(picture(1));
    EXPECT_LE(picture(1)->width(), 74);
    EXPECT_LE(picture(1)->height(), 52);
  });
}

TEST_F(Thumbnails, APageFileThatCannotBeReadGivesAnEmptyPictureThatStillShowsItsPage) {
  recordJob(2, labelSheet);
  // Removed after the recording, so the job still counts two pages while only one can be read.
  std::filesystem::remove(pageFileOf(2));
  inPreview([&] {
    thumbSwitch()->click();
    ASSERT_TRUE(picture(2));
    EXPECT_TRUE(picture(2)->pixmap().isNull());
    QTest::mouseClick(picture(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(QTest::qWaitFor([] { return state().current_page == 2; }));
  });
}

}  // namespace
