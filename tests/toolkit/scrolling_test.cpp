// Windows with a virtual size: their scroll bars, the scroll messages and
// the events they run, controls that follow the bars, and the wheel.

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "toolkit/widgets.h"
#include "toolkit_testing.h"

namespace {

using toolkit_testing::ToolkitTest;
namespace tk = toolkit;
namespace tki = toolkit::internal;

class Scrolling : public ToolkitTest {
 protected:
  // A 300 x 200 window with a virtual area of 500 x 1200 and a label at
  // column 40, row 600 in it; every scroll event is recorded.
  void define(int virtualWidth = 500, int virtualHeight = 1200) {
    tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 300, .height = 200, .main = true,
                       .virtual_width = virtualWidth, .virtual_height = virtualHeight,
                       .scrollup = record("up"), .scrolldown = record("down"), .scrollleft = record("left"),
                       .scrollright = record("right"), .hscrollbox = record("hbox"),
                       .vscrollbox = record("vbox")});
    tki::DEFINELABEL({.name = "Far", .col = 40, .row = 600, .caption = "far", .width = 50, .height = 20});
    tki::ENDWINDOW();
    show({"Main_W"});
  }
  tk::Action record(const char* what) {
    return [this, what] { events.push_back(what); };
  }
  static tk::Handle handle() { return tk::windowHandle("Main_W"); }
  static QScrollBar* bar(int which) { return tki::getWindow("Main_W").frame()->scrollBar(which); }

  std::vector<std::string> events;
};

TEST_F(Scrolling, BarsAppearWhereTheVirtualSizeExceedsTheWindow) {
  struct Case {
    int width, height;
    bool horizontal, vertical;
  };
  for (Case c : {Case{300, 200, false, false}, Case{301, 200, true, false}, Case{300, 900, false, true},
                 Case{301, 201, true, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    tki::releaseAll();
    toolkit::INIT();
    define(c.width, c.height);
    EXPECT_EQ(bar(tk::SB_HORZ) != nullptr, c.horizontal);
    EXPECT_EQ(bar(tk::SB_VERT) != nullptr, c.vertical);
    int min = -1, max = -1;
    EXPECT_EQ(tk::GetScrollRange(handle(), tk::SB_VERT, &min, &max), c.vertical);
    if (c.vertical) {
      EXPECT_EQ(max, c.height - 200);
    }
    // The client area lies beside the bars.
    QWidget* client = tki::getWindow("Main_W").client();
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(client->width(), tki::windowWidget("Main_W")->width() - (c.vertical ? extent : 0));
  }
}

TEST_F(Scrolling, EachMessageMovesTheBarByItsRuleAndRunsItsEvent) {
  define();
  tk::SetScrollRange(handle(), tk::SB_VERT, 0, 100);
  tk::SetScrollRange(handle(), tk::SB_HORZ, 0, 100);
  struct Case {
    int bar, code, position;  // position: for SB_THUMBPOSITION
    int from, to;
    const char* event;  // "" none
  };
  const Case cases[] = {
      {tk::SB_VERT, tk::SB_LINEDOWN, 0, 50, 51, "down"},
      {tk::SB_VERT, tk::SB_LINEUP, 0, 50, 49, "up"},
      {tk::SB_VERT, tk::SB_LINEUP, 0, 0, 0, "up"},  // held at the end, the event runs
      {tk::SB_VERT, tk::SB_PAGEUP, 0, 50, 30, "vbox"},
      {tk::SB_VERT, tk::SB_PAGEDOWN, 0, 90, 100, "vbox"},
      {tk::SB_VERT, tk::SB_TOP, 0, 50, 0, "vbox"},
      {tk::SB_VERT, tk::SB_BOTTOM, 0, 50, 100, "vbox"},
      {tk::SB_VERT, tk::SB_THUMBPOSITION, 37, 50, 37, "vbox"},
      {tk::SB_VERT, tk::SB_THUMBTRACK, 37, 50, 50, ""},
      {tk::SB_HORZ, tk::SB_LINERIGHT, 0, 50, 51, "right"},
      {tk::SB_HORZ, tk::SB_LINELEFT, 0, 50, 49, "left"},
      {tk::SB_HORZ, tk::SB_PAGELEFT, 0, 50, 30, "hbox"},
      {tk::SB_HORZ, tk::SB_PAGERIGHT, 0, 50, 70, "hbox"},
      {tk::SB_HORZ, tk::SB_THUMBPOSITION, 99, 50, 99, "hbox"},
      {tk::SB_HORZ, tk::SB_LEFT, 0, 50, 50, ""},
      {tk::SB_HORZ, tk::SB_RIGHT, 0, 50, 50, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bar " + std::to_string(c.bar) + " code " + std::to_string(c.code) + " from " +
                 std::to_string(c.from));
    tk::SetScrollPos(handle(), c.bar, c.from);
    events.clear();
    tk::SendScrollMessage(handle(), c.bar, c.code, c.position);
    EXPECT_EQ(tk::GetScrollPos(handle(), c.bar), c.to);
    EXPECT_EQ(events, std::string(c.event).empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.event});
  }
}

TEST_F(Scrolling, TheBarsOwnActionsBecomeTheSameMessages) {
  define();
  bar(tk::SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar(tk::SB_VERT)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar(tk::SB_VERT)->triggerAction(QAbstractSlider::SliderToMaximum);
  bar(tk::SB_HORZ)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar(tk::SB_HORZ)->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "vbox", "vbox", "left"}));
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_VERT), 1000);
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_HORZ), 0);
}

TEST_F(Scrolling, ControlsFollowTheBarsAndKeepTheirVirtualPlace) {
  define();
  QWidget* far = control("Main_W", "Far");
  EXPECT_EQ(far->pos(), QPoint(40, 600));
  tk::SendScrollMessage(handle(), tk::SB_VERT, tk::SB_THUMBPOSITION, 550);
  tk::SendScrollMessage(handle(), tk::SB_HORZ, tk::SB_THUMBPOSITION, 30);
  EXPECT_EQ(far->pos(), QPoint(10, 50));
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Far", "Row").number(), 600);
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Far", "Col").number(), 40);
  // A control defined now goes where its virtual place shows.
  tki::DEFINELABEL({.name = "Late", .window = "Main_W", .col = 40, .row = 700, .caption = "late"});
  EXPECT_EQ(control("Main_W", "Late")->pos(), QPoint(10, 150));
  // Only a scroll message moves them: setting the position alone does not.
  tk::SetScrollPos(handle(), tk::SB_VERT, 0);
  EXPECT_EQ(far->pos(), QPoint(10, 50));
}

TEST_F(Scrolling, TheWheelGoesByPagesOrToAnEndAndOnlyOnAnEnabledBarWithTheFocus) {
  define();
  const auto turn = [](int delta) {
    QWidget* client = tki::getWindow("Main_W").client();
    QWheelEvent wheel(QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &wheel);
  };
  tk::DOMETHOD("Main_W", "SetFocus");
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == tki::windowWidget("Main_W"); }));
  tk::SetScrollPos(handle(), tk::SB_VERT, 30);
  turn(120);
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_VERT), 10);  // 30 is not below 25: a page up
  turn(120);
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_VERT), 0);  // below 25: to the top
  tk::SetScrollPos(handle(), tk::SB_VERT, 989);
  turn(-120);
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_VERT), 1000);  // from the maximum - 10: to the bottom
  EXPECT_EQ(events, (std::vector<std::string>{"vbox", "vbox", "vbox"}));
  tk::EnableScrollBar(handle(), tk::SB_VERT, tk::ESB_DISABLE_BOTH);
  turn(120);
  EXPECT_EQ(tk::GetScrollPos(handle(), tk::SB_VERT), 1000);
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace
