// Windows and their registry: names without regard to case, geometry,
// activation and focus, hot keys live only in their active window, nested
// loops, release, message boxes and the misuse that ends the program.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/gdi/gdi.h"
#include "toolkit/sysdata.h"
#include "toolkit_testing.h"

namespace {

using toolkit_testing::ToolkitTest;
namespace tk = toolkit;
namespace tki = toolkit::internal;

class Windows : public ToolkitTest {
 protected:
  void defineMain(tk::Action init = {}) {
    tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 400, .height = 200,
                       .init = std::move(init), .main = true});
    tki::DEFINETEXTBOX({.name = "Edit_1", .col = 10, .row = 10});
    tki::DEFINEMIXEDBUTTON({.name = "Ok", .col = 10, .row = 50, .caption = "Ok",
                            .action = [this] { presses.push_back(tk::event_window()); }});
    tki::ENDWINDOW();
  }
  void defineChild(const std::string& name) {
    tki::DEFINEWINDOW({.name = name, .title = name, .col = 10, .row = 10, .width = 200,
                       .height = 100, .child = true});
    tki::DEFINETEXTBOX({.name = "Edit_1", .col = 10, .row = 10});
    tki::ENDWINDOW();
  }
  std::vector<std::string> presses;
};

TEST_F(Windows, InitialSettingsAreTheToolkitDefaults) {
  const tk::ToolkitSettings& s = tki::TK_SYSDATA.settings;
  EXPECT_EQ(s.toolkit_language, "EN");
  EXPECT_FALSE(s.browse_sync);
  EXPECT_FALSE(s.enter_moves_focus);
  EXPECT_FALSE(s.balloon_tooltips);
  EXPECT_TRUE(s.scroll_to_focused_control);
  EXPECT_EQ(s.interactive_close, 1);
  EXPECT_EQ(s.event_window, "");
  tk::INITMESSAGES("es");
  EXPECT_EQ(s.toolkit_language, "ES");
}

TEST_F(Windows, NamesMatchWithoutRegardToCase) {
  defineMain();
  EXPECT_TRUE(tk::ISWINDOWDEFINED("MAIN_w"));
  EXPECT_TRUE(tk::ISCONTROLDEFINED("main_W", "EDIT_1"));
  EXPECT_FALSE(tk::ISCONTROLDEFINED("Main_W", "Edit_2"));
  EXPECT_EQ(tk::GETPROPERTY("mAiN_w", "oK", "Caption").text(), "Ok");
  EXPECT_EQ(tki::controlWidget("MAIN_W", "edit_1"), tki::controlWidget("Main_W", "Edit_1"));
}

TEST_F(Windows, DrawingContextsFindTheToolkitsWindowsByNameAndHandle) {
  defineMain();
  const platform::gdi::Handle handle = platform::gdi::findWindow("main_w");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(platform::gdi::windowWidget(handle), tki::windowWidget("Main_W"));
  EXPECT_EQ(platform::gdi::findWindow("No_Such_Window"), 0);
  tki::releaseAll();
  EXPECT_EQ(platform::gdi::windowWidget(handle), nullptr);
}

TEST_F(Windows, OuterSizeAndCentringOnTheWholeScreen) {
  // The outer rectangle, frame included, is what is sized and centred.
  services.screen.width = 1000;
  services.screen.height = 700;
  defineMain([] { tk::DOMETHOD("Main_W", "Center"); });
  show({"Main_W"});
  QWidget* w = tki::windowWidget("Main_W");
  EXPECT_EQ(w->frameGeometry(), QRect(300, 250, 400, 200));
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Col").number(), 300);
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Width").number(), 400);
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Title").text(), "Main");
}

TEST_F(Windows, CentringTakesTheAvailableAreaOfThePrimaryScreenWhereverItLies) {
  // A primary screen right of another, less a panel along its top.
  services.screen.width = 1000;
  services.screen.height = 700;
  services.screen.workLeft = 1280;
  services.screen.workTop = 24;
  services.screen.workWidth = 1000;
  services.screen.workHeight = 676;
  defineMain([] { tk::DOMETHOD("Main_W", "Center"); });
  show({"Main_W"});
  EXPECT_EQ(tki::windowWidget("Main_W")->frameGeometry(), QRect(1280 + 300, 24 + 238, 400, 200));
}

TEST_F(Windows, ActivationRunsInitAsTheWindowsEventAndFocusesTheFirstTabStop) {
  std::string seen;
  defineMain([&] { seen = tk::event_window(); });
  show({"Main_W"});
  EXPECT_EQ(seen, "Main_W");
  EXPECT_EQ(tk::event_window(), "");
  EXPECT_EQ(QApplication::focusWidget(), control("Main_W", "Edit_1"));
}

TEST_F(Windows, ButtonPressTakesFocusBecomesDefaultAndRunsAsTheWindowsEvent) {
  defineMain();
  show({"Main_W"});
  auto* ok = static_cast<QPushButton*>(control("Main_W", "Ok"));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(presses, std::vector<std::string>{"Main_W"});
  EXPECT_TRUE(ok->hasFocus());
  EXPECT_TRUE(ok->isDefault());
}

TEST_F(Windows, HotKeyRunsOnlyWhileItsWindowIsActive) {
  defineMain();
  int escapes = 0;
  std::string during;
  tki::DEFINEHOTKEY("Main_W", tk::MOD_NONE, tk::VK_ESCAPE, [&] {
    ++escapes;
    during = tk::event_window();
  });
  show({"Main_W"});
  QTest::keyClick(control("Main_W", "Edit_1"), Qt::Key_Escape);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(during, "Main_W");

  defineChild("Other");
  show({"Other"});
  QTest::keyClick(control("Other", "Edit_1"), Qt::Key_Escape);
  EXPECT_EQ(escapes, 1) << "Escape belongs to the other window while it is active";

  tk::DOMETHOD("Other", "Release");
  QWidget* main = tki::windowWidget("Main_W");
  ASSERT_TRUE(waitActive(main));
  QTest::keyClick(control("Main_W", "Edit_1"), Qt::Key_Escape);
  EXPECT_EQ(escapes, 2);
}

TEST_F(Windows, HotKeysWithModifiersAndKeypadKeys) {
  defineMain();
  std::vector<std::string> ran;
  tki::DEFINEHOTKEY("Main_W", tk::MOD_CONTROL, 'G', [&] { ran.push_back("Ctrl+G"); });
  tki::DEFINEHOTKEY("Main_W", tk::MOD_NONE, tk::VK_NEXT, [&] { ran.push_back("PgDn"); });
  tki::DEFINEHOTKEY("Main_W", tk::MOD_NONE, tk::VK_MULTIPLY, [&] { ran.push_back("*"); });
  tki::DEFINEHOTKEY("Main_W", tk::MOD_NONE, tk::VK_RETURN, [&] { ran.push_back("Enter"); });
  show({"Main_W"});
  // Keys that type a character stay with a text box that has the focus; a
  // window's bindings of such keys serve windows without one.
  QWidget* button = control("Main_W", "Ok");
  button->setFocus();
  QTest::keyClick(button, Qt::Key_G, Qt::ControlModifier);
  QTest::keyClick(button, Qt::Key_PageDown);
  QTest::keyClick(button, Qt::Key_Asterisk, Qt::KeypadModifier);
  QTest::keyClick(button, Qt::Key_Asterisk);
  // Return, and the keypad's Enter as Return.
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
  QWidget* edit = control("Main_W", "Edit_1");
  QTest::keyClick(edit, Qt::Key_G);
  EXPECT_EQ(ran, (std::vector<std::string>{"Ctrl+G", "PgDn", "*", "Enter", "Enter"}));
  EXPECT_EQ(static_cast<QLineEdit*>(edit)->text(), "g") << "a plain G is typed, not taken";
}

TEST_F(Windows, NestedLoopEndsWhenEveryWindowOfItsSetIsReleased) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  defineChild("Child_B");
  std::vector<std::string> order;
  QTimer::singleShot(0, [&] {
    order.push_back("in loop");
    tk::DOMETHOD("Child_A", "Release");
    QTimer::singleShot(0, [&] {
      order.push_back("A gone");
      tk::DOMETHOD("child_b", "Release");
    });
  });
  tki::ACTIVATEWINDOW({"Child_A", "Child_B"});
  order.push_back("returned");
  EXPECT_EQ(order, (std::vector<std::string>{"in loop", "A gone", "returned"}));
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Child_A"));
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Main_W"));
  // A released name can be defined again.
  defineChild("Child_A");
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Child_A"));
}

TEST_F(Windows, ReleaseFromTheWindowsOwnButtonRunsTheReleaseAction) {
  defineMain();
  show({"Main_W"});
  int releases = 0;
  tki::DEFINEWINDOW({.name = "Dialog", .width = 200, .height = 100,
                     .release = [&] { ++releases; }, .child = true});
  tki::DEFINEMIXEDBUTTON({.name = "Close", .caption = "Close",
                          .action = [] { tk::DOMETHOD(tk::event_window(), "Release"); }});
  tki::ENDWINDOW();
  QTimer::singleShot(0, [] { QTest::mouseClick(control("Dialog", "Close"), Qt::LeftButton); });
  tki::ACTIVATEWINDOW({"Dialog"});
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Dialog"));
}

TEST_F(Windows, ClosingAChildWindowReleasesIt) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  QTimer::singleShot(0, [] { tki::windowWidget("Child_A")->close(); });
  tki::ACTIVATEWINDOW({"Child_A"});
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Child_A"));
}

TEST_F(Windows, TheUsersCloseRunsTheWindowsCloseActionInsteadOfTheRelease) {
  defineMain();
  show({"Main_W"});
  int closes = 0;
  tki::DEFINEWINDOW({.name = "Kept", .width = 200, .height = 100, .child = true, .onclose = [&] { ++closes; }});
  tki::ENDWINDOW();
  show({"Kept"});
  tki::windowWidget("Kept")->close();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Kept"));
  EXPECT_TRUE(tki::windowWidget("Kept")->isVisible());
}

TEST_F(Windows, AHiddenWindowIsActivatedUnseenAndShowBringsItForward) {
  defineMain();
  show({"Main_W"});
  tki::DEFINEWINDOW({.name = "Later", .title = "Later", .col = 5, .row = 5, .width = 200, .height = 100,
                     .init = [this] { presses.push_back("init"); }, .child = true, .visible = false});
  tki::DEFINETEXTBOX({.name = "Edit_1", .col = 10, .row = 10});
  tki::ENDWINDOW();
  tki::ACTIVATEWINDOW({"Later"}, {.nowait = true});
  QWidget* later = tki::windowWidget("Later");
  EXPECT_FALSE(later->isVisible());
  EXPECT_EQ(presses, std::vector<std::string>{"init"});
  tk::DOMETHOD("Later", "Show");
  EXPECT_TRUE(later->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == later; }));
  EXPECT_EQ(later->frameGeometry().size(), QSize(200, 100));
  // The window itself takes the focus; a disabled one does not.
  tk::DOMETHOD("Later", "SetFocus");
  EXPECT_EQ(QApplication::focusWidget(), later);
  tk::DOMETHOD("Later", "Disable");
  tk::DOMETHOD("Main_W", "SetFocus");
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == tki::windowWidget("Main_W"); }));
  tk::DOMETHOD("Later", "SetFocus");
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), tki::windowWidget("Main_W"));
}

TEST_F(Windows, ACaptionHasTheButtonsItsWindowAsksForAndNoneWithoutASystemMenu) {
  struct Case {
    const char* name;
    tk::WindowOptions options;
    Qt::WindowFlags buttons;
  };
  const Qt::WindowFlags all = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint;
  const Case cases[] = {
      {"plain", {}, all},
      {"nominimize", {.nominimize = true}, all & ~Qt::WindowMinimizeButtonHint},
      {"nosize", {.nosize = true}, all & ~Qt::WindowMaximizeButtonHint},
      {"nosysmenu", {.nosysmenu = true}, {}},
      {"nosysmenu_nosize", {.nosize = true, .nosysmenu = true}, {}},
      {"nosysmenu_topmost", {.nosysmenu = true, .topmost = true}, {}},
  };
  defineMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::WindowOptions options = c.options;
    options.name = c.name;
    options.title = c.name;
    options.width = 200;
    options.height = 100;
    options.child = true;
    tki::DEFINEWINDOW(options);
    tki::ENDWINDOW();
    const Qt::WindowFlags flags = tki::windowWidget(c.name)->windowFlags();
    EXPECT_EQ(flags & all, c.buttons);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_EQ(bool(flags & Qt::WindowStaysOnTopHint), c.options.topmost);
  }
}

TEST_F(Windows, ToFrontBringsAMinimisedWindowBackActiveAndLeavesAHiddenOneHidden) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  defineChild("Child_B");
  show({"Child_A"});
  tki::ACTIVATEWINDOW({"Child_B"}, {.nowait = true});
  QWidget* a = tki::windowWidget("Child_A");
  QWidget* b = tki::windowWidget("Child_B");
  tk::DOMETHOD("Child_B", "Hide");
  a->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([a] { return a->isMinimized(); }));
  ASSERT_TRUE(waitActive(tki::windowWidget("Main_W")));
  tk::DOMETHOD("child_a", "ToFront");
  EXPECT_FALSE(a->isMinimized());
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([a] { return QApplication::activeWindow() == a; }));
  tk::DOMETHOD("Child_B", "ToFront");
  QTest::qWait(20);
  EXPECT_FALSE(b->isVisible()) << "a hidden window stays hidden";
  EXPECT_EQ(QApplication::activeWindow(), a);
}

TEST_F(Windows, AWindowIsFocusedWhileItOrAControlOfItHasTheFocus) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  EXPECT_FALSE(tk::GETPROPERTY("Child_A", "Focused").logical()) << "not shown";
  show({"Child_A"});
  tk::DOMETHOD("Child_A", "Edit_1", "SetFocus");
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GETPROPERTY("Child_A", "Focused").logical(); }));
  EXPECT_FALSE(tk::GETPROPERTY("Main_W", "Focused").logical());
  tk::DOMETHOD("Main_W", "SetFocus");
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GETPROPERTY("main_w", "Focused").logical(); }));
  EXPECT_FALSE(tk::GETPROPERTY("Child_A", "Focused").logical());
}

TEST_F(Windows, WindowPlacesAndTitlesAreSetByProperty) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  show({"Child_A"});
  tk::SETPROPERTY("Child_A", "Col", 120);
  tk::SETPROPERTY("Child_A", "Row", 70);
  tk::SETPROPERTY("Child_A", "Width", 260);
  tk::SETPROPERTY("Child_A", "Title", std::string("T\xEDtulo"));
  EXPECT_EQ(tki::windowWidget("Child_A")->frameGeometry(), QRect(120, 70, 260, 100));
  EXPECT_EQ(tk::GETPROPERTY("Child_A", "Title").text(), "T\xEDtulo");
}

TEST_F(Windows, AModalWindowDisablesTheOthersUntilItIsReleased) {
  defineMain();
  show({"Main_W"});
  defineChild("Child_A");
  show({"Child_A"});
  tki::DEFINEWINDOW({.name = "Modal_W", .width = 200, .height = 100, .modal = true});
  tki::ENDWINDOW();
  show({"Modal_W"});
  const tk::SysData& sys = tki::TK_SYSDATA;
  EXPECT_TRUE(sys.settings.modal_active);
  EXPECT_EQ(sys.settings.modal_window, tk::windowHandle("Modal_W"));
  EXPECT_FALSE(tki::windowWidget("Main_W")->isEnabled());
  EXPECT_FALSE(tki::windowWidget("Child_A")->isEnabled());

  // Another window set may take over and give the modal window back.
  const tk::Handle modal = tki::suspendModal();
  EXPECT_EQ(modal, tk::windowHandle("Modal_W"));
  EXPECT_FALSE(sys.settings.modal_active);
  EXPECT_FALSE(tki::windowWidget("Modal_W")->isEnabled());
  tk::DOMETHOD("Child_A", "Enable");
  tki::resumeModal(modal);
  EXPECT_TRUE(sys.settings.modal_active);
  EXPECT_TRUE(tki::windowWidget("Modal_W")->isEnabled());
  EXPECT_FALSE(tki::windowWidget("Child_A")->isEnabled());
  EXPECT_EQ(tki::suspendModal() != 0, true);
  tki::resumeModal(modal);

  tk::DOMETHOD("Modal_W", "Release");
  EXPECT_FALSE(sys.settings.modal_active);
  EXPECT_EQ(sys.settings.modal_window, 0);
  EXPECT_TRUE(tki::windowWidget("Main_W")->isEnabled());
  EXPECT_TRUE(tki::windowWidget("Child_A")->isEnabled());
  EXPECT_EQ(tki::suspendModal(), 0);
}

TEST_F(Windows, MessageBoxesGoThroughTheServicesWithTheirIconsAndButtons) {
  services.answers = {platform::BoxAnswer::Yes, platform::BoxAnswer::No};
  EXPECT_TRUE(tk::MSGYESNO("Seguro?"));
  EXPECT_FALSE(tk::MSGYESNO("Seguro?", "Pregunta"));
  tk::MSGINFO("Hecho");
  tk::MSGSTOP("Mal", "Error");
  ASSERT_EQ(services.boxes.size(), 4u);
  struct Expected {
    std::string text, title;
    platform::BoxIcon icon;
    platform::BoxButtons buttons;
  };
  const Expected expected[] = {
      {"Seguro?", "", platform::BoxIcon::Question, platform::BoxButtons::YesNo},
      {"Seguro?", "Pregunta", platform::BoxIcon::Question, platform::BoxButtons::YesNo},
      {"Hecho", "", platform::BoxIcon::Information, platform::BoxButtons::Ok},
      {"Mal", "Error", platform::BoxIcon::Stop, platform::BoxButtons::Ok},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(services.boxes[i].text, expected[i].text) << i;
    EXPECT_EQ(services.boxes[i].title, expected[i].title) << i;
    EXPECT_EQ(services.boxes[i].icon, expected[i].icon) << i;
    EXPECT_EQ(services.boxes[i].buttons, expected[i].buttons) << i;
    EXPECT_TRUE(services.boxes[i].systemModal) << i;
  }
}

// Releasing the main window ends the program through its loops: every
// release action runs once, the nested loop returns to its caller, and the
// main window's loop returns once the caller's code is done.
TEST_F(Windows, ReleasingTheMainWindowRunsReleaseActionsAndLeavesEveryLoop) {
  std::string order;
  tki::DEFINEWINDOW({.name = "Main_W", .width = 100, .height = 100,
                     .release = [&order] { order += "released Main_W\n"; }, .main = true});
  tki::ENDWINDOW();
  tki::DEFINEWINDOW({.name = "Child_A", .width = 100, .height = 100,
                     .release = [&order] { order += "released Child_A\n"; }, .child = true});
  tki::ENDWINDOW();
  QTimer::singleShot(0, [&order] {
    QTimer::singleShot(0, [] { tk::DOMETHOD("main_w", "Release"); });
    tki::ACTIVATEWINDOW({"Child_A"});
    order += "nested loop returned\n";
  });
  tki::ACTIVATEWINDOW({"Main_W"});
  order += "main loop returned\n";
  EXPECT_EQ(order, "released Main_W\nreleased Child_A\nnested loop returned\nmain loop returned\n");
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Main_W"));
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Child_A"));
  // No loop starts once the program ends: a window activated now goes at
  // once. Should a loop start, the timer ends it, late, and says so.
  tki::DEFINEWINDOW({.name = "Late", .width = 100, .height = 100, .main = true});
  tki::ENDWINDOW();
  bool loopRan = false;
  QTimer watch;
  watch.setSingleShot(true);
  QObject::connect(&watch, &QTimer::timeout, [&loopRan] {
    loopRan = true;
    tk::DOMETHOD("Late", "Release");
  });
  watch.start(1000);
  tki::ACTIVATEWINDOW({"Late"});
  EXPECT_FALSE(loopRan);
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Late"));
}

// ---- misuse -------------------------------------------------------------------

struct Misuse {
  const char* what;
  std::function<void()> act;
  const char* box;  // the regular expression the stop box's text must match
};

// A row is listed and reported by its name.
void PrintTo(const Misuse& misuse, std::ostream* out) { *out << misuse.what; }

class ToolkitMisuse : public ToolkitTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(ToolkitMisuse, EndsTheProgramThroughTheToolkitsErrorWithItsText) {
  const Misuse& m = GetParam();
  EXPECT_EXIT(
      {
        dieQuietly();
        tki::DEFINEWINDOW({.name = "Main_W", .width = 100, .height = 100, .main = true});
        tki::DEFINETEXTBOX({.name = "Edit_1"});
        tki::ENDWINDOW();
        m.act();
        std::fputs("carried on\n", stderr);
      },
      ::testing::ExitedWithCode(0), std::string("box\\[Program Error\\] TK 1\\.0 Stable .*") + m.box);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitMisuse,
    ::testing::Values(
        Misuse{"UndefinedWindow", [] { tk::GETPROPERTY("Nowhere", "Edit_1", "Value"); },
               "Window: Nowhere is not defined\\. Program terminated"},
        Misuse{"UndefinedWindowMethod", [] { tk::DOMETHOD("Nowhere", "Center"); },
               "Window: Nowhere is not defined\\. Program terminated"},
        Misuse{"UndefinedControl", [] { tk::GETPROPERTY("Main_W", "Edit_9", "Value"); },
               "Control: Edit_9 Of Main_W is not defined\\. Program terminated"},
        Misuse{"ControlDefinedTwice",
               [] { tki::DEFINELABEL({.name = "EDIT_1", .window = "Main_W"}); },
               "Control: EDIT_1 Of Main_W is already defined\\. Program terminated"},
        Misuse{"WindowDefinedTwice",
               [] { tki::DEFINEWINDOW({.name = "main_w", .child = true}); },
               "Window: main_w is already defined\\. Program terminated"},
        Misuse{"SecondMainWindow", [] { tki::DEFINEWINDOW({.name = "Other", .main = true}); },
               "Main Window: Other: a main window is already defined \\(Main_W\\)\\. Program "
               "terminated"},
        Misuse{"ControlWithoutWindow", [] { tki::DEFINELABEL({.name = "Lost"}); },
               "Control: Lost has no window"},
        Misuse{"ActivatingAnUndefinedWindow", [] { tki::ACTIVATEWINDOW({"Ghost"}); },
               "Window: Ghost is not defined\\. Program terminated"},
        Misuse{"SplitChildWithoutSplitBox",
               [] { tki::DEFINEWINDOW({.name = "Lost", .width = 9, .height = 9, .splitchild = true}); },
               "Window: Lost: a split child needs an open split box\\. Program terminated"},
        Misuse{"ToolButtonWithoutToolBar",
               [] {
                 tki::DEFINEWINDOW({.name = "Bar_W", .width = 9, .height = 9, .child = true});
                 tki::DEFINETOOLBUTTON({.name = "Lost"});
               },
               "ToolButton: Lost has no toolbar"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.what); });

}  // namespace
