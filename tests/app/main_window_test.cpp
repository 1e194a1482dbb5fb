// The main window Win_1 as the user meets it: its settings, geometry,
// look, typing, Enter and Tab, the Escape question and the ways out.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <filesystem>

#include "app/main_window.h"
#include "app/start_up.h"
#include "preview/preview.h"
#include "platform/text/cp1252.h"
#include "toolkit/sysdata.h"
#include "toolkit_testing.h"

namespace {

namespace tk = toolkit;
namespace tki = toolkit::internal;

// The text is in Windows-1252, where \xBF is the opening question mark, and is compared byte for
// byte. The space after the escape also ends it.
const char* const kQuestion = "\xBF DESEA ABAMDONAR EL PROGRAMA ?";

// Tests of the window share this fixture. The base class gives them services, which records the
// message boxes shown and hands out the answers queued for them, and control and type to reach the
// widgets. The window is not opened in SetUp: a test calls open itself, so it can first change the
// clock or the working folder, or leave the opening to MAIN.
class MainWindow : public toolkit_testing::ToolkitTest {
 protected:
  // The settings go first, so that the window is defined and shown with them already in force,
  // among them the one that lets Enter move the focus.
  void open() {
    app::applyStartUpSettings();
    app::defineMainWindow();
    show({"Win_1"});
  }
  // The cast is unchecked, so name must be that of a text box, DESC or COD. The same holds for
  // button with SI and NO.
  QLineEdit* box(const char* name) { return static_cast<QLineEdit*>(control("Win_1", name)); }
  QPushButton* button(const char* name) {
    return static_cast<QPushButton*>(control("Win_1", name));
  }
};

TEST_F(MainWindow, StartUpLeavesTheSettingsInForce) {
  // The year must be set before the settings are applied, because the epoch is worked out from it:
  // 2031 - 50 = 1981, as checked below.
  services.clock.year = 2031;
  app::applyStartUpSettings();
  const tk::SysData& s = tki::TK_SYSDATA;
  EXPECT_EQ(s.run_time.code_page, "ES1252");
  EXPECT_EQ(s.run_time.language, "ES");
  EXPECT_EQ(s.settings.toolkit_language, "ES");
  EXPECT_EQ(s.run_time.date_format, "dd/mm/yyyy");
  EXPECT_TRUE(s.run_time.century);
  EXPECT_EQ(s.run_time.epoch, 1981);
  EXPECT_EQ(s.run_time.decimals, 2);
  EXPECT_TRUE(s.run_time.console_escape);
  EXPECT_TRUE(s.settings.browse_sync);
  EXPECT_TRUE(s.settings.enter_moves_focus);
  EXPECT_FALSE(s.settings.balloon_tooltips);
  EXPECT_TRUE(s.settings.scroll_to_focused_control);
  EXPECT_EQ(s.settings.interactive_close, 1);
}

TEST_F(MainWindow, OpensCentredWithItsTitleIconAndFocusInDesc) {
  open();
  QWidget* w = tki::windowWidget("Win_1");
  // The title begins with a space, which belongs to it.
  EXPECT_EQ(w->windowTitle(), QStringLiteral(" IMPRIME C\u00d3DIGOS DE BARRA CODE 39"));
  // The outer rectangle, frame included, is 600 x 240, centred on the
  // 1920 x 1080 screen of the services; the client area is what the frame
  // leaves (this platform draws a thin frame).
  EXPECT_EQ(w->frameGeometry(), QRect(660, 420, 600, 240));
  // The outer corner is (1920 - 600) / 2 = 660 and (1080 - 240) / 2 = 420. The client area is
  // derived from the frame's real thickness instead of fixed numbers: the side borders are taken
  // as equal, and the bottom one as thick as the left. With borders of 4 and a top of 24, for
  // example, it would be 592 x 212.
  QRect client = w->geometry();
  EXPECT_EQ(client.width(), 600 - (client.left() - 660) * 2);
  EXPECT_EQ(client.height(), 240 - (client.top() - 420) - (client.left() - 660));
  EXPECT_EQ(QApplication::focusWidget(), box("DESC"));
  QList<QSize> sizes = w->windowIcon().availableSizes();
  // Each size must be in the icon itself; other sizes may be there too.
  for (int s : {16, 32, 48, 64, 128}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindow, ControlsWhereTheTablePutsThem) {
  open();
  struct Case {
    const char* name;
    QRect geometry;
    const char* text;
    int pixelSize;
    bool bold;
  };
  // A label is as wide as its text, so the expected width is measured with the same font. The test
  // then holds even where another font stands in for Tahoma.
  QFont labelFont(QStringLiteral("Tahoma"));
  labelFont.setPixelSize(16);
  labelFont.setBold(true);
  QFontMetrics fm(labelFont);
  const Case cases[] = {
      {"LABEL_1", QRect(20, 40, fm.horizontalAdvance(QStringLiteral("Descripci\u00f3n")), 28),
       "Descripci\xF3n", 16, true},
      {"LABEL_2", QRect(20, 90, fm.horizontalAdvance(QStringLiteral("C\u00f3digo")), 28),
       "C\xF3" "digo", 16, true},
      {"DESC", QRect(130, 40, 440, 24), "", 19, false},
      {"COD", QRect(130, 90, 440, 24), "", 19, false},
      {"SI", QRect(350, 140, 100, 40), "IMPRIME", 16, true},
      {"NO", QRect(470, 140, 100, 40), "SALIR", 16, true},
  };
  for (const Case& c : cases) {
    QWidget* w = control("Win_1", c.name);
    ASSERT_TRUE(w) << c.name;
    EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    // family() gives the name that was asked for, not the font the system matched to it, so this
    // passes on a machine without Tahoma.
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma")) << c.name;
    // pixelSize() is -1 for a font sized in points, so this also proves that the size was set in
    // pixels.
    EXPECT_EQ(w->font().pixelSize(), c.pixelSize) << c.name;
    EXPECT_EQ(w->font().bold(), c.bold) << c.name;
    // A text box keeps its text under Value, labels and buttons under Caption. The result is in
    // Windows-1252, hence \xF3 in the table, while the tool tips below are read from Qt in
    // Unicode.
    tk::Value v = tk::GETPROPERTY("Win_1", c.name, w->inherits("QLineEdit") ? "Value" : "Caption");
    EXPECT_EQ(v.text(), c.text) << c.name;
  }
  EXPECT_EQ(button("SI")->toolTip(), QStringLiteral("Imprimir una p\u00e1gina de c\u00f3digos"));
  EXPECT_EQ(button("NO")->toolTip(), QStringLiteral("Abandonar el trabajo"));
  EXPECT_TRUE(tki::windowWidget("Win_1")->testAttribute(Qt::WA_AlwaysShowToolTips));
  // These are the same limits that a list's descriptions and codes have to meet.
  EXPECT_EQ(box("DESC")->maxLength(), 35);
  EXPECT_EQ(box("COD")->maxLength(), 12);
}

TEST_F(MainWindow, PictureShowsWhiteLabelsOnTheWindowColour) {
  open();
  QWidget* window = tki::windowWidget("Win_1");
  // grab() draws the widget without its frame, so the picture's coordinates are those of the
  // client area, the same ones the controls' geometries use.
  QImage picture = window->grab().toImage();
  // The client area: the outer 600 x 240 less the frame this platform draws.
  ASSERT_EQ(picture.size(), window->size());
  ASSERT_EQ(window->frameGeometry().size(), QSize(600, 240));
  // The points lie clear of the controls: near two opposite corners, below the buttons, which end
  // at y 180, and left of DESC, which begins at x 130.
  const QColor blue(40, 145, 195);
  for (QPoint p : {QPoint(2, 2), QPoint(picture.width() - 3, picture.height() - 3), QPoint(300, 200), QPoint(110, 60)}) {
    EXPECT_EQ(picture.pixelColor(p), blue) << p.x() << "," << p.y();
  }
  // Label text: white ink and its blends with the window colour, nothing else.
  for (const char* name : {"LABEL_1", "LABEL_2"}) {
    QRect area = control("Win_1", name)->geometry();
    int white = 0;
    // QRect's bottom() and right() are the last row and column inside it, so the loops include
    // them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        QColor c = picture.pixelColor(x, y);
        if (c == QColor(Qt::white)) ++white;
        // Smoothed text mixes the window's (40, 145, 195) with white (255, 255, 255). No channel
        // can fall below the window's, and red stays at or under green: an even mix is about (148,
        // 200, 225). Ink of another colour, or a label with a darker background, would break one
        // of these.
        EXPECT_TRUE(c.red() >= 40 && c.green() >= 145 && c.blue() >= 195 && c.red() <= c.green())
            << name << " pixel " << x << "," << y;
      }
    }
    // The plain window colour passes the check above as well, so an empty label would go unnoticed
    // without this count of pure white pixels.
    EXPECT_GT(white, 20) << name;
  }
  // The text boxes are white inside, the buttons are not the window colour.
  for (QPoint p : {QPoint(300, 52), QPoint(300, 102), QPoint(400, 145), QPoint(520, 145)}) {
    // The button points are 5 pixels below the buttons' top edge, away from the middle where the
    // captions are.
    EXPECT_NE(picture.pixelColor(p), blue) << p.x() << "," << p.y();
  }
  // This is near the right end of DESC, which reaches x 569; the box is empty here, so nothing but
  // its background can be seen.
  EXPECT_EQ(picture.pixelColor(560, 52), QColor(Qt::white));
}

TEST_F(MainWindow, TypingIsUpperCasedLimitedAndKeptToTheCodePage) {
  open();
  struct Case {
    const char* name;
    QString typed;
    std::string held;
  };
  // A character outside the code page is dropped, not replaced, so "lečhe" leaves LEHE. Forty x
  // are cut at 35, and the code stops after its twelfth character, the $, which leaves out "/+%".
  const Case cases[] = {
      {"DESC", QStringLiteral("caf\u00e9 con le\u010dhe"), "CAF\xC9 CON LEHE"},  // c-caron refused
      {"DESC", QString(40, QChar('x')), std::string(35, 'X')},
      {"COD", QStringLiteral("abc-123.xyz$/+%"), "ABC-123.XYZ$"},
  };
  for (const Case& c : cases) {
    // The rows share one window and DESC is used twice, so what the row before left must go first;
    // a full box would take no more typing.
    box(c.name)->clear();
    type(box(c.name), c.typed);
    // The names are written in lower case on purpose: the window and the property are found
    // whatever their case.
    EXPECT_EQ(tk::GETPROPERTY("win_1", c.name, "value").text(), c.held) << c.name;
    // The property gives Windows-1252 bytes and the widget holds Unicode, so the expected text is
    // converted before the second comparison.
    EXPECT_EQ(box(c.name)->text(), platform::text::toQString(c.held)) << c.name;
  }
}

TEST_F(MainWindow, EnterWalksDescCodThenMakesImprimeTheDefaultWithoutPressingIt) {
  open();
  QTest::keyClick(box("DESC"), Qt::Key_Return);
  EXPECT_TRUE(box("COD")->hasFocus());
  // This Enter only brings the focus to SI. The button becomes the default one but is not pressed,
  // so no box appears and the window stays.
  QTest::keyClick(box("COD"), Qt::Key_Return);
  EXPECT_TRUE(button("SI")->hasFocus());
  EXPECT_TRUE(button("SI")->isDefault());
  EXPECT_FALSE(button("NO")->isDefault());
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Win_1"));
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(MainWindow, TabOrderIsTheOrderOfCreation) {
  open();
  std::vector<QWidget*> order;
  QWidget* w = QApplication::focusWidget();
  // Five steps for four controls, so that the last one shows the focus going from NO back to DESC.
  for (int i = 0; i < 5; ++i) {
    order.push_back(w);
    QTest::keyClick(w, Qt::Key_Tab);
    w = QApplication::focusWidget();
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{box("DESC"), box("COD"), button("SI"), button("NO"),
                                          box("DESC")}));
}

TEST_F(MainWindow, EscapeAnsweredNoKeepsTheWindowAndItsContents) {
  open();
  type(box("DESC"), QStringLiteral("caja"));
  type(box("COD"), QStringLiteral("a1"));
  // The answer must be queued before the key is sent, because the question is asked and answered
  // while keyClick runs.
  services.answers = {platform::BoxAnswer::No};
  QTest::keyClick(box("COD"), Qt::Key_Escape);
  // A missing box must stop the test here, before the first one is read.
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, kQuestion);
  EXPECT_EQ(services.boxes[0].title, "");
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Question);
  EXPECT_EQ(services.boxes[0].buttons, platform::BoxButtons::YesNo);
  // After a No the window is still defined and both boxes keep what was typed.
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Win_1"));
  EXPECT_EQ(tk::GETPROPERTY("Win_1", "DESC", "Value").text(), "CAJA");
  EXPECT_EQ(tk::GETPROPERTY("Win_1", "COD", "Value").text(), "A1");
}

// The machine's own message box and save dialog are Qt's widgets: after
// start-up their words are the program's language, not Qt's English.
TEST_F(MainWindow, QtsOwnBoxAndSaveDialogSpeakSpanishAfterStartUp) {
  app::useProgramLanguage();
  std::vector<std::string> boxButtons;
  // messageBox does not return until the box is closed, so the inspection is queued beforehand and
  // runs in the box's own event loop. Its last step clicks No, which closes the box and lets the
  // call below return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The & that marks a button's shortcut letter is taken out before comparing. toStdString gives
    // UTF-8, so the expected words are UTF-8 here, unlike the Windows-1252 texts elsewhere.
    for (QAbstractButton* b : box->buttons()) boxButtons.push_back(b->text().remove(QLatin1Char('&')).toStdString());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(platform::machineServices().messageBox({.text = "x", .title = "", .buttons = platform::BoxButtons::YesNo}),
            platform::BoxAnswer::No);
  EXPECT_THAT(boxButtons, ::testing::UnorderedElementsAre("S\xC3\xAD", "No"));

  std::vector<std::string> dialogWords;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // These are the object names Qt gives to the labels inside its own file dialog. A label that
    // is not found is passed over, and the check for "Ver en:" below then fails.
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      if (auto* l = dialog->findChild<QLabel*>(QLatin1String(label))) dialogWords.push_back(l->text().toStdString());
    }
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* b : buttons->buttons()) dialogWords.push_back(b->text().remove(QLatin1Char('&')).toStdString());
    }
    // Rejecting the dialog ends the waiting call, which gives an empty name for a cancelled
    // dialog.
    dialog->reject();
  });
  platform::SaveDialogRequest request;
  request.types = {{"PDF", "*.pdf"}};
  EXPECT_EQ(platform::machineServices().saveFileName(request), "");
  // Only these words are required, since the dialog has further labels and buttons; the check
  // after it makes sure that the English one is gone.
  EXPECT_THAT(dialogWords, ::testing::IsSupersetOf({"Ver en:", "Guardar", "Cancelar"}));
  EXPECT_THAT(dialogWords, ::testing::Not(::testing::Contains("Look in:")));
}

TEST_F(MainWindow, ImprimeRunsWithoutEndingOrAsking) {
  // The job writes its barcode picture in the working folder: the test's own.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it has to be put back or later tests would
  // run in this one's folder.
  std::filesystem::current_path(services.temp);
  // The destructor puts the folder back however the test ends, even when an assertion or an
  // exception leaves it early.
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{previous};
  open();
  // The job ends in its preview, which the user closes.
  bool previewed = false;
  // The click on SI returns only after the preview has closed, so the timer is started first and
  // fires inside the preview's loop. It closes the preview only if it is open, and previewed tells
  // the test which it was.
  QTimer close;
  close.setSingleShot(true);
  QObject::connect(&close, &QTimer::timeout, [&] {
    previewed = tk::ISWINDOWDEFINED(preview::kPreviewWindow);
    if (previewed) preview::internal::TK_PRINTER_PREVIEWCLOSE();
  });
  close.start(0);
  QTest::mouseClick(button("SI"), Qt::LeftButton);
  EXPECT_TRUE(previewed);
  // The main window takes the input again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return button("SI")->hasFocus(); }));
  EXPECT_TRUE(button("SI")->isDefault());
  EXPECT_TRUE(tk::ISWINDOWDEFINED("Win_1"));
  EXPECT_TRUE(services.boxes.empty());
}

// ---- the ways out: each ends the program ----------------------------------------

struct WayOut {
  // This is also the test's name in the table below, so it must be unique and hold only letters
  // and digits.
  const char* what;
  // The function gets the running fixture, and so reaches the window that this very test opened.
  std::function<void(MainWindow&)> act;
  bool asks;  // the Escape question is shown (and answered Yes)
};

// A row is listed and reported by its name.
void PrintTo(const WayOut& way, std::ostream* out) { *out << way.what; }

// The lambdas in the table are not members and cannot use what MainWindow protects. This class
// makes box and button public again for them, and adds the parameter to the fixture.
class WaysOut : public MainWindow, public ::testing::WithParamInterface<WayOut> {
 public:
  void Act() { GetParam().act(*this); }
  using MainWindow::box;
  using MainWindow::button;
};

TEST_P(WaysOut, EndTheProgramThroughItsLoops) {
  const WayOut& way = GetParam();
  // A Yes is queued even for the ways that should not ask. The number of boxes recorded, not the
  // answer, tells whether the question was shown.
  services.answers = {platform::BoxAnswer::Yes};
  open();
  Act();
  // The end may come only once pending events have been handled, so it is awaited for up to 2000
  // milliseconds.
  EXPECT_TRUE(QTest::qWaitFor([] { return tki::programEnding(); }, 2000)) << "the program goes on";
  ASSERT_EQ(services.boxes.size(), way.asks ? 1u : 0u);
  if (way.asks) {
    EXPECT_EQ(services.boxes.front().text, kQuestion);
  }
}

// Only Escape asks first; the button, the close box and Alt+F4 end the program at once. The casts
// from MainWindow to WaysOut hold because Act, the one caller of these functions, passes a
// WaysOut.
INSTANTIATE_TEST_SUITE_P(
    Win1, WaysOut,
    ::testing::Values(
        WayOut{"Salir", [](MainWindow& t) { QTest::mouseClick(static_cast<WaysOut&>(t).button("NO"), Qt::LeftButton); }, false},
        WayOut{"SalirByKeyboard",
               [](MainWindow& t) {
                 auto& w = static_cast<WaysOut&>(t);
                 // Each key goes to the control that the Tab before it has focused, in the order
                 // of creation. Space then presses NO without the mouse.
                 QTest::keyClick(w.box("DESC"), Qt::Key_Tab);
                 QTest::keyClick(w.box("COD"), Qt::Key_Tab);
                 QTest::keyClick(w.button("SI"), Qt::Key_Tab);
                 QTest::keyClick(w.button("NO"), Qt::Key_Space);
               },
               false},
        WayOut{"CloseBox", [](MainWindow&) { tki::windowWidget("Win_1")->close(); }, false},
        WayOut{"AltF4", [](MainWindow& t) { QTest::keyClick(static_cast<WaysOut&>(t).box("DESC"), Qt::Key_F4, Qt::AltModifier); }, false},
        WayOut{"EscapeAnsweredYes", [](MainWindow& t) { QTest::keyClick(static_cast<WaysOut&>(t).box("DESC"), Qt::Key_Escape); }, true}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.what); });

// The program's end leaves MAIN's loop normally: MAIN returns with every
// window released, so that the destructors under it run.
TEST_F(MainWindow, MainRunsTheLoopUntilSalirEndsTheProgramAndThenReturns) {
  // MAIN returns only when the program ends, so the click is queued before the call. The button is
  // looked up when the timer fires inside MAIN's loop, as the window does not exist yet at this
  // point.
  QTimer::singleShot(0, [] { QTest::mouseClick(tki::controlWidget("Win_1", "NO"), Qt::LeftButton); });
  app::MAIN();
  // The window must be gone as soon as MAIN has returned, with no further events handled in
  // between.
  EXPECT_FALSE(tk::ISWINDOWDEFINED("Win_1"));
  EXPECT_TRUE(tki::programEnding());
}

}  // namespace
