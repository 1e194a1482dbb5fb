// Controls: labels sized to their text, text boxes that hold only what
// Windows-1252 can hold (upper-cased as typed), Enter moving the focus.

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text/cp1252.h"
#include "toolkit_testing.h"

namespace {

using toolkit_testing::ToolkitTest;
namespace tk = toolkit;
namespace tki = toolkit::internal;

class Controls : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    tki::DEFINEWINDOW({.name = "W", .width = 500, .height = 300, .main = true,
                       .fontname = "Tahoma", .fontsize = 14});
  }
  QLineEdit* box(const std::string& name) { return static_cast<QLineEdit*>(control("W", name)); }
};

TEST_F(Controls, LabelSizedToItsTextInItsOwnFont) {
  struct Case {
    const char* name;
    int fontsize;
    bool bold;
    int height;
  };
  const Case cases[] = {{"L8", 8, false, 20}, {"L11", 11, true, 23}, {"L12", 12, true, 28},
                        {"L14", 14, false, 30}, {"LW", 0, false, 30}};
  for (const Case& c : cases) {
    tki::DEFINELABEL({.name = c.name, .col = 5, .row = 7, .caption = "Descripci\xF3n",
                      .fontname = "Tahoma", .fontsize = c.fontsize, .bold = c.bold,
                      .autosize = true});
    auto* label = static_cast<QLabel*>(control("W", c.name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(tk::pointsToPixels(c.fontsize ? c.fontsize : 14));
    font.setBold(c.bold);
    int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("Descripci\u00f3n"));
    EXPECT_EQ(label->geometry(), QRect(5, 7, width, c.height)) << c.name;
  }
}

TEST_F(Controls, TextBoxUpperCasesAsTypedAndRefusesWhatTheCodePageCannotHold) {
  tki::DEFINETEXTBOX({.name = "Up", .uppercase = true});
  tki::DEFINETEXTBOX({.name = "Plain"});
  tki::ENDWINDOW();
  show({"W"});
  struct Case {
    QString typed;
    std::string upper;  // what the upper-case box holds, Windows-1252
    std::string plain;  // what the other box holds
  };
  const Case cases[] = {
      {QStringLiteral("abc 123"), "ABC 123", "abc 123"},
      {QStringLiteral("\u00f1and\u00fa"), "\xD1" "AND\xDA", "\xF1" "and\xFA"},
      {QStringLiteral("\u0161\u0153\u017e\u00ff"), "\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"},
      {QStringLiteral("\u00df\u00b5\u20ac"), "\xDF\xB5\x80", "\xDF\xB5\x80"},  // no upper form; the euro sign
      {QStringLiteral("a\u03a9b\u0142c"), "ABC", "abc"},  // omega and l-stroke refused
  };
  for (const Case& c : cases) {
    for (const char* name : {"Up", "Plain"}) {
      box(name)->clear();
      type(box(name), c.typed);
    }
    EXPECT_EQ(tk::GETPROPERTY("W", "Up", "Value").text(), c.upper) << c.typed.toStdString();
    EXPECT_EQ(tk::GETPROPERTY("W", "Plain", "Value").text(), c.plain) << c.typed.toStdString();
    // What the program reads is exactly what the box shows.
    EXPECT_EQ(box("Up")->text(), platform::text::toQString(c.upper));
  }
}

TEST_F(Controls, PasteIsUpperCasedCutToTheLimitOrRefusedWhole) {
  tki::DEFINETEXTBOX({.name = "Up", .maxlength = 5, .uppercase = true});
  tki::ENDWINDOW();
  show({"W"});
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("abcdefg"));
  box("Up")->paste();
  EXPECT_EQ(tk::GETPROPERTY("W", "Up", "Value").text(), "ABCDE");
  box("Up")->clear();
  clipboard->setText(QStringLiteral("ab\u4e2d"));
  box("Up")->paste();
  EXPECT_EQ(tk::GETPROPERTY("W", "Up", "Value").text(), "");
}

TEST_F(Controls, MaximumLengthRefusesTheNextCharacter) {
  tki::DEFINETEXTBOX({.name = "Short", .maxlength = 3, .uppercase = true});
  tki::ENDWINDOW();
  show({"W"});
  QTest::keyClicks(box("Short"), QStringLiteral("abcd"));
  EXPECT_EQ(tk::GETPROPERTY("W", "Short", "Value").text(), "ABC");
}

TEST_F(Controls, InitialValueFollowsTheBoxsCase) {
  tki::DEFINETEXTBOX({.name = "Up", .value = "abc\xE9", .uppercase = true});
  tki::DEFINETEXTBOX({.name = "Plain", .value = "abc\xE9"});
  EXPECT_EQ(tk::GETPROPERTY("W", "Up", "Value").text(), "ABC\xC9");
  EXPECT_EQ(tk::GETPROPERTY("W", "Plain", "Value").text(), "abc\xE9");
}

class EnterKey : public Controls {
 protected:
  void define() {
    tki::DEFINETEXTBOX({.name = "First", .onenter = [this] { enters.push_back(tk::event_window()); }});
    tki::DEFINELABEL({.name = "Caption", .caption = "x"});  // not a tab stop
    tki::DEFINETEXTBOX({.name = "Second"});
    tki::DEFINEMIXEDBUTTON({.name = "Go", .caption = "Go", .action = [this] { ++presses; }});
    tki::DEFINEMIXEDBUTTON({.name = "Quit", .caption = "Quit"});
    tki::ENDWINDOW();
    show({"W"});
  }
  std::vector<std::string> enters;
  int presses = 0;
};

TEST_F(EnterKey, MovesToTheNextTabStopAndMakesAButtonTheDefaultWithoutPressingIt) {
  tki::TK_SYSDATA.settings.enter_moves_focus = true;
  define();
  ASSERT_TRUE(box("First")->hasFocus());
  QTest::keyClick(box("First"), Qt::Key_Return);
  EXPECT_EQ(enters, std::vector<std::string>{"W"}) << "the box's own Enter action runs first";
  EXPECT_TRUE(box("Second")->hasFocus());
  auto* go = static_cast<QPushButton*>(control("W", "Go"));
  QTest::keyClick(box("Second"), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(go->hasFocus());
  EXPECT_TRUE(go->isDefault());
  EXPECT_FALSE(static_cast<QPushButton*>(control("W", "Quit"))->isDefault());
  EXPECT_EQ(presses, 0);
  // Enter on the focused default button presses it, as in a dialog box.
  QTest::keyClick(go, Qt::Key_Return);
  EXPECT_EQ(presses, 1);
}

TEST_F(EnterKey, StaysWhenTheSwitchIsOff) {
  define();
  QTest::keyClick(box("First"), Qt::Key_Return);
  EXPECT_EQ(enters.size(), 1u);
  EXPECT_TRUE(box("First")->hasFocus());
}

}  // namespace
