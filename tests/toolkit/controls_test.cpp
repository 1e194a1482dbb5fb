// Controls: labels sized to their text, text boxes that hold only what
// Windows-1252 can hold (upper-cased as typed), Enter moving the focus.

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/gdi/gdi.h"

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

TEST_F(Controls, ChoiceControlsGiveTheirValuesAndRunTheirChangeOnlyWhenTheUserChanges) {
  std::vector<std::string> changes;
  const auto changed = [&changes](const char* what) { return [&changes, what] { changes.push_back(what); }; };
  tki::DEFINESPINNER({.name = "Spin", .col = 10, .row = 10, .width = 60, .value = 3, .rangemin = 1, .rangemax = 5,
                      .onchange = changed("spin")});
  tki::DEFINERADIOGROUP({.name = "Radio", .col = 10, .row = 40, .options = {"One", "Two"}, .value = 1,
                         .onchange = changed("radio")});
  tki::DEFINECOMBOBOX({.name = "Combo", .col = 10, .row = 100, .items = {"a", "b", "c"}, .value = 2,
                       .onchange = changed("combo")});
  tki::DEFINECHECKBOX({.name = "Check", .col = 10, .row = 130, .caption = "Tick", .value = true,
                       .onchange = changed("check")});
  tki::DEFINEFRAME({.name = "Frame", .col = 5, .row = 5, .width = 200, .height = 180, .caption = "Group"});
  tki::ENDWINDOW();
  show({"W"});
  EXPECT_EQ(tk::GETPROPERTY("W", "Spin", "Value").number(), 3);
  EXPECT_EQ(tk::GETPROPERTY("W", "Radio", "Value").number(), 1);
  EXPECT_EQ(tk::GETPROPERTY("W", "Combo", "Value").number(), 2);
  EXPECT_TRUE(tk::GETPROPERTY("W", "Check", "Value").logical());
  EXPECT_EQ(tk::GETPROPERTY("W", "Frame", "Caption").text(), "Group");
  // The options lie one below the other, 25 pixels apart.
  const QList<QRadioButton*> options = control("W", "Radio")->findChildren<QRadioButton*>();
  ASSERT_EQ(options.size(), 2);
  EXPECT_EQ(options[1]->y() - options[0]->y(), 25);
  // Controls defined over a frame stay above it.
  EXPECT_EQ(control("W", "Spin")->parentWidget()->childAt(QPoint(30, 20)) == control("W", "Frame"), false);

  // Set by the program: no change event.
  tk::SETPROPERTY("W", "Spin", "Value", 5);
  tk::SETPROPERTY("W", "Radio", "Value", 2);
  tk::SETPROPERTY("W", "Combo", "Value", 3);
  tk::SETPROPERTY("W", "Check", "Value", false);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(tk::GETPROPERTY("W", "Spin", "Value").number(), 5);
  EXPECT_EQ(tk::GETPROPERTY("W", "Radio", "Value").number(), 2);
  EXPECT_EQ(tk::GETPROPERTY("W", "Combo", "Value").number(), 3);
  EXPECT_FALSE(tk::GETPROPERTY("W", "Check", "Value").logical());
  // A spinner holds its range.
  tk::SETPROPERTY("W", "Spin", "Value", 9);
  EXPECT_EQ(tk::GETPROPERTY("W", "Spin", "Value").number(), 5);

  // Changed by the user: each runs its own change event.
  QTest::keyClick(control("W", "Spin"), Qt::Key_Down);
  QTest::mouseClick(options[0], Qt::LeftButton, Qt::NoModifier, QPoint(6, options[0]->height() / 2));
  static_cast<QComboBox*>(control("W", "Combo"))->setCurrentIndex(0);
  QTest::mouseClick(control("W", "Check"), Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<std::string>{"spin", "radio", "combo", "check"}));
  EXPECT_EQ(tk::GETPROPERTY("W", "Spin", "Value").number(), 4);
  EXPECT_EQ(tk::GETPROPERTY("W", "Radio", "Value").number(), 1);
  EXPECT_EQ(tk::GETPROPERTY("W", "Combo", "Value").number(), 1);
  EXPECT_TRUE(tk::GETPROPERTY("W", "Check", "Value").logical());
}

TEST_F(Controls, AnImageControlOwnsItsBitmapTakesItsSizeAndReportsAClick) {
  int clicks = 0;
  tki::DEFINEIMAGE({.name = "Picture", .col = 10, .row = 20, .width = 90, .height = 60,
                    .action = [&] { ++clicks; }, .tooltip = "A picture"});
  tki::ENDWINDOW();
  show({"W"});
  const tk::Handle first = platform::gdi::CreateDIBSection24(30, 40);
  const tk::Handle second = platform::gdi::CreateDIBSection24(50, 20);
  tki::setImageBitmap("W", "Picture", first);
  EXPECT_EQ(tk::GETPROPERTY("W", "Picture", "Width").number(), 30);
  EXPECT_EQ(tk::GETPROPERTY("W", "Picture", "Height").number(), 40);
  EXPECT_EQ(control("W", "Picture")->geometry(), QRect(10, 20, 30, 40));
  tki::setImageBitmap("W", "Picture", second);
  platform::gdi::BitmapInfo info;
  EXPECT_FALSE(platform::gdi::GetObjectW(first, info)) << "the first bitmap was released";
  EXPECT_TRUE(platform::gdi::GetObjectW(second, info));
  QTest::mouseClick(control("W", "Picture"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tk::GETPROPERTY("W", "Picture", "ToolTip").text(), "A picture");
  tki::releaseAll();
  EXPECT_FALSE(platform::gdi::GetObjectW(second, info)) << "released with its control";
}

// A text box as the main window's: the window's 14-point Tahoma in a box
// 24 pixels high, typed into as a user types.
class TextBoxPicture : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    tki::DEFINETEXTBOX({.name = "Desc", .col = 130, .row = 40, .width = 440, .height = 24, .uppercase = true});
    tki::ENDWINDOW();
    show({"W"});
  }
  QImage shown(const QString& typed) {
    box("Desc")->clear();
    type(box("Desc"), typed);
    box("Desc")->deselect();
    box("Desc")->clearFocus();  // no caret in the picture
    return box("Desc")->grab().toImage();
  }
  static bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }
  // The ink of the first letter: the first run of columns with ink inside
  // the frame, and the rows its ink spans.
  static QRect firstLetter(const QImage& image) {
    QRect letter;
    for (int x = 1; x < image.width() - 1; ++x) {
      QRect column;
      for (int y = 1; y < image.height() - 1; ++y)
        if (ink(image, x, y)) column |= QRect(x, y, 1, 1);
      if (column.isNull() && !letter.isNull()) break;
      letter |= column;
    }
    return letter;
  }
  static int inkIn(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) count += ink(image, x, y) ? 1 : 0;
    return count;
  }
};

// The accent of a capital is the ink above the plain capital. In the box it
// is all there, as much of it as the letter has when nothing cuts it off.
TEST_F(TextBoxPicture, ShowsTheAccentsOfCapitalsWhole) {
  struct Case { QString typed, plain; };
  for (const Case& c : {Case{QStringLiteral("\u00f1"), QStringLiteral("n")},
                        Case{QStringLiteral("\u00fa"), QStringLiteral("u")}}) {
    SCOPED_TRACE(c.typed.toStdString());
    const QImage plain = shown(c.plain), accented = shown(c.typed);
    const QRect capital = firstLetter(plain);
    ASSERT_FALSE(capital.isNull());
    const QRect above(capital.left(), 1, capital.width(), capital.top() - 1);
    EXPECT_EQ(inkIn(plain, above), 0);
    EXPECT_EQ(inkIn(accented, capital), inkIn(plain, capital)) << "the capital itself is whole";

    // The same letters drawn with the box's font where nothing cuts them.
    QImage free(60, 60, QImage::Format_RGB32);
    auto draw = [&](const QString& letter) {
      free.fill(Qt::white);
      QPainter painter(&free);
      painter.setFont(box("Desc")->font());
      painter.setPen(Qt::black);
      painter.drawText(10, 40, letter.toUpper());
    };
    draw(c.plain);
    const QRect freeCapital = firstLetter(free);
    draw(c.typed);
    const int freeAccent = inkIn(free, QRect(freeCapital.left(), 1, freeCapital.width(), freeCapital.top() - 1));
    ASSERT_GT(freeAccent, 0);
    EXPECT_GE(inkIn(accented, above), freeAccent * 8 / 10) << "of " << freeAccent << " pixels of the accent";
  }
}

// The line stays where it is whatever the text: an accent above or a
// cedilla below does not move the capitals.
TEST_F(TextBoxPicture, TheLineDoesNotMoveWithTheText) {
  const QRect alone = firstLetter(shown(QStringLiteral("n")));
  for (const QString& typed : {QStringLiteral("n\u00e7j,"), QStringLiteral("n\u00d1\u00da"),
                               QStringLiteral("n\u00e7\u00f1")}) {
    EXPECT_EQ(firstLetter(shown(typed)).bottom(), alone.bottom()) << typed.toStdString();
  }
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
