// The global event handlers: the mouse messages of the toolkit's windows in
// the platform's terms, and the last mouse position.

#include <QPushButton>
#include <QToolButton>

#include "toolkit_testing.h"

namespace {

using toolkit_testing::ToolkitTest;
namespace tk = toolkit;
namespace tki = toolkit::internal;

class EventHandler : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 400, .height = 300, .main = true});
    tki::DEFINETOOLBAR({.name = "Bar"});
    tki::DEFINETOOLBUTTON({.name = "Tool"});
    tki::ENDTOOLBAR();
    tki::DEFINEMIXEDBUTTON({.name = "Ok", .col = 100, .row = 100, .caption = "Ok", .width = 80, .height = 30});
    tki::ENDWINDOW();
    show({"Main_W"});
    id = tk::installEventHandler([this] { seen.push_back(tk::currentMessage()); });
  }
  std::vector<tk::Message> of(unsigned code) const {
    std::vector<tk::Message> found;
    for (const tk::Message& m : seen) {
      if (m.message == code) found.push_back(m);
    }
    return found;
  }

  int id = 0;
  std::vector<tk::Message> seen;
};

TEST_F(EventHandler, AClickGivesOneButtonDownToTheControlAtItsClientPoint) {
  QWidget* ok = control("Main_W", "Ok");
  QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
  const std::vector<tk::Message> downs = of(tk::WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].window, tk::controlHandle("Main_W", "Ok"));
  EXPECT_TRUE(tk::isToolkitHandle(downs[0].window));
  EXPECT_EQ(downs[0].lParam, 7 + 9 * 65536);
  EXPECT_EQ(of(tk::WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(tki::TK_SYSDATA.settings.mouse_col, 7);
  EXPECT_EQ(tki::TK_SYSDATA.settings.mouse_row, 9);

  // A press on the window's own ground, which passes it on to nothing.
  seen.clear();
  QTest::mouseClick(tki::windowWidget("Main_W"), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
  ASSERT_EQ(of(tk::WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(of(tk::WM_LBUTTONDOWN)[0].window, tk::windowHandle("Main_W"));
  EXPECT_EQ(tki::TK_SYSDATA.settings.mouse_col, 300);
}

TEST_F(EventHandler, MovingOverAToolbarButtonNamesTheToolbarInSetCursor) {
  QWidget* tool = control("Main_W", "Tool");
  QTest::mouseMove(tool, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !of(tk::WM_SETCURSOR).empty(); }));
  const tk::Message set = of(tk::WM_SETCURSOR).back();
  EXPECT_EQ(set.window, tk::windowHandle("Main_W"));
  EXPECT_EQ(set.wParam, static_cast<std::intptr_t>(tk::controlHandle("Main_W", "BAR")));
  ASSERT_FALSE(of(tk::WM_MOUSEMOVE).empty());
  EXPECT_EQ(of(tk::WM_MOUSEMOVE).back().window, tk::controlHandle("Main_W", "Bar"));
}

TEST_F(EventHandler, ARemovedHandlerSeesNothingMore) {
  EXPECT_TRUE(tk::removeEventHandler(id));
  EXPECT_FALSE(tk::removeEventHandler(id));
  QTest::mouseClick(control("Main_W", "Ok"), Qt::LeftButton);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(tk::isToolkitHandle(0));
  EXPECT_FALSE(tk::isToolkitHandle(12345));
}

}  // namespace
