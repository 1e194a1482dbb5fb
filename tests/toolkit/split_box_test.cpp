// Split boxes and toolbars: bands one below the other, flat buttons of a
// fixed size with their pictures, push and check styles, separators,
// tooltips, and split child windows with their own keys.

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include "toolkit/widgets.h"
#include "toolkit_testing.h"

namespace {

using toolkit_testing::ToolkitTest;
namespace tk = toolkit;
namespace tki = toolkit::internal;

class SplitBox : public ToolkitTest {
 protected:
  // A window with a split box: a toolbar band "Tools" of three buttons
  // (the second a check button followed by a separator), then a split child.
  void define(bool withChildKeys = false) {
    tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 600, .height = 400, .main = true});
    tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_HOME, [this] { keys.push_back("window " + tk::event_window()); });
    tki::DEFINESPLITBOX();
    tki::DEFINETOOLBAR({.name = "Tools", .caption = "Tools", .buttonwidth = 40, .buttonheight = 32});
    tki::DEFINETOOLBUTTON({.name = "Push", .picture = "NO_SUCH_PICTURE", .tooltip = "Push it",
                           .action = [this] { presses.push_back("push " + tk::event_window()); }});
    tki::DEFINETOOLBUTTON({.name = "Check", .tooltip = "Check it", .action = [this] {
                             // A check button has changed its state when its action runs.
                             const bool on = tk::GETPROPERTY("Main_W", "Check", "Value").logical();
                             presses.push_back(on ? "check on" : "check off");
                           },
                           .check = true, .separator = true});
    tki::DEFINETOOLBUTTON({.name = "Last", .tooltip = "Last"});
    tki::ENDTOOLBAR();
    tki::DEFINEWINDOW({.name = "Child_W", .width = 600, .height = 300, .splitchild = true});
    if (withChildKeys) {
      tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_HOME, [this] { keys.push_back("child " + tk::event_window()); });
    }
    tki::ENDWINDOW();
    tki::ENDSPLITBOX();
    tki::ENDWINDOW();
    show({"Main_W"});
  }
  static QToolButton* tool(const char* name) { return static_cast<QToolButton*>(control("Main_W", name)); }

  std::vector<std::string> presses;
  std::vector<std::string> keys;
};

TEST_F(SplitBox, ToolbarButtonsHaveTheirSizeStyleTooltipAndActions) {
  define();
  struct Expected {
    const char* name;
    const char* tooltip;
    bool check;
  };
  for (const Expected& e : {Expected{"Push", "Push it", false}, Expected{"Check", "Check it", true},
                            Expected{"Last", "Last", false}}) {
    SCOPED_TRACE(e.name);
    QToolButton* b = tool(e.name);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), QSize(40, 32));
    EXPECT_EQ(b->iconSize(), QSize(24, 24));
    EXPECT_TRUE(b->autoRaise());
    EXPECT_EQ(b->isCheckable(), e.check);
    EXPECT_EQ(b->toolTip(), QString::fromLatin1(e.tooltip));
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  }
  // One separator, between the check button and the last one.
  auto* bar = static_cast<QToolBar*>(control("Main_W", "TOOLS"));
  QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_FALSE(actions[0]->isSeparator());
  EXPECT_FALSE(actions[1]->isSeparator());
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_FALSE(actions[3]->isSeparator());

  tool("Push")->click();
  tool("Check")->click();
  tool("Check")->click();
  EXPECT_EQ(presses, (std::vector<std::string>{"push Main_W", "check on", "check off"}));
  // The program sets the pressed state without pressing.
  tk::SETPROPERTY("Main_W", "check", "Value", true);
  EXPECT_TRUE(tool("Check")->isChecked());
  EXPECT_EQ(presses.size(), 3u);
  // Disabled, a button neither acts nor takes a click.
  tk::DOMETHOD("Main_W", "Push", "Disable");
  EXPECT_FALSE(tool("Push")->isEnabled());
  QTest::mouseClick(tool("Push"), Qt::LeftButton);
  EXPECT_EQ(presses.size(), 3u);
}

TEST_F(SplitBox, BandsLieOneBelowTheOtherAndTheSplitChildIsAWindowOfItsOwn) {
  define();
  QWidget* bar = control("Main_W", "Tools");
  QWidget* child = tki::windowWidget("Child_W");
  ASSERT_TRUE(child);
  QWidget* client = tki::windowWidget("Main_W");
  const QRect barRect(bar->mapTo(client, QPoint(0, 0)), bar->size());
  const QRect childRect(child->mapTo(client, QPoint(0, 0)), child->size());
  // As wide as the window's client area, as high as defined.
  EXPECT_EQ(childRect.left(), 0);
  EXPECT_EQ(childRect.size(), QSize(client->width(), 300));
  EXPECT_GT(childRect.top(), barRect.bottom());
  EXPECT_LE(barRect.top(), 4);
  // The split child fills the window's width as the window changes.
  tk::SETPROPERTY("Main_W", "Width", 450);
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Width").number(), 450);
  EXPECT_EQ(child->width(), client->width());
  EXPECT_LT(child->width(), 450);
  EXPECT_EQ(child->height(), 300);
  // The toolbar's band carries its caption before the buttons.
  QLabel* caption = nullptr;
  for (QLabel* label : bar->parentWidget()->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Tools")) caption = label;
  }
  ASSERT_TRUE(caption);
  EXPECT_LT(caption->x(), bar->x());
  // Found by name, with a handle of its own, released with its window.
  EXPECT_TRUE(tk::ISWINDOWDEFINED("child_w"));
  EXPECT_NE(tk::windowHandle("Child_W"), tk::windowHandle("Main_W"));
  tki::DEFINEWINDOW({.name = "Other_W", .width = 100, .height = 100, .child = true});
  tki::DEFINESPLITBOX();
  tki::DEFINEWINDOW({.name = "Other_Child", .width = 100, .height = 50, .splitchild = true});
  tki::ENDWINDOW();
  tki::ENDSPLITBOX();
  tki::ENDWINDOW();
  tk::DOMETHOD("Other_W", "Release");
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Other_Child"));
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Child_W"));
}

TEST_F(SplitBox, ASplitChildsKeysWinWhileItHasTheFocusTheWindowsElsewhere) {
  define(true);
  tk::DOMETHOD("Child_W", "SetFocus");
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == tki::windowWidget("Child_W"); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  tk::DOMETHOD("Main_W", "SetFocus");
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == tki::windowWidget("Main_W"); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(keys, (std::vector<std::string>{"child Child_W", "window Main_W"}));
}

}  // namespace
