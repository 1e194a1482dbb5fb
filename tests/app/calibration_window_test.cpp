// The window "Calibrar impresora": the printers of a private cupsd (the
// default first), measurements typed with a decimal comma or point, a
// refused value told in the window, the correction kept and shown again
// when the window reopens, and forgotten. In process on Qt's offscreen
// platform, and the real program on a private X server driven by xdotool.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/calibration_window.h"
#include "platform/spooler/spooler.h"
#include "print/calibration.h"
#include "support/private_cupsd.h"
#include "support/scoped_env.h"
#include "support/scripted_services.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;

// Drives the calibration window from typed text to the corrections file. Most tests build the
// window in the test process, type into boxes found by object name, and read the labels and
// buttons straight afterwards; message boxes take their answers from the shared scripted services,
// which also record what was asked. The last two tests start the program itself and can judge it
// only by its window, its exit and the file it leaves. Both ways meet in the fixture's
// configuration folder, which is where the corrections are written and read back.
class CalibrationWindowTest : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works against a scheduler
  // that lacks its queues.
  void SetUp() override {
    ASSERT_TRUE(cupsd.running());
    // The default, a4, is added second, so finding it first in the window's list cannot come from
    // the order of adding.
    for (const char* queue : {"b-office", "a4"}) {
      ASSERT_TRUE(cupsd.addQueue(queue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                                 {"media-default=iso_a4_210x297mm"}));
    }
    ASSERT_TRUE(cupsd.setDefault("a4"));
  }

  // The order of these members matters: config is built from the folder of services, and
  // configHome exports config, so each must be declared after the one it uses.
  testing_support::ScriptedServices services;
  testing_support::PrivateCupsd cupsd;
  std::string config = services.temp + "config";
  // A program forked by a test inherits this variable, so it writes its corrections where the
  // test's own readKeptCorrections looks.
  testing_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config};
};

// Finds a child at any depth by object name and type, so a widget of the right name but another
// class counts as missing. The check is an EXPECT because a fatal assertion cannot be used in a
// function that returns a value.
template <typename Widget>
Widget* control(QWidget& window, const char* name) {
  auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

void type(QWidget& window, const char* box, const QString& text) {
  QLineEdit* edit = control<QLineEdit>(window, box);
  // Without this the keys would be added to what the box already holds, which matters where one
  // window is given several sets of values.
  edit->clear();
  // Real key events go in one character at a time, so the window also meets the half-typed values
  // on the way; the tests judge the state after the last key.
  QTest::keyClicks(edit, text);
}

TEST_F(CalibrationWindowTest, TypedNumbersShowTheCorrectionKeepItAndItIsShownAgainWhenItReopens) {
  {
    // The inner scope destroys this window before the file is read, so what the reopened one shows
    // cannot come from widgets still alive.
    app::CalibrationWindow window;
    window.show();
    auto* printers = control<QComboBox>(window, "printer");
    ASSERT_EQ(printers->count(), 2);
    EXPECT_EQ(printers->itemText(0), QStringLiteral("a4")) << "the default first";
    EXPECT_EQ(printers->itemText(1), QStringLiteral("b-office"));
    EXPECT_THAT(control<QLabel>(window, "kept")->text().toStdString(), HasSubstr("Sin corrección guardada"));
    EXPECT_FALSE(control<QPushButton>(window, "keep")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(window, "forget")->isEnabled());

    // Comma and point decimals mixed, as people type them.
    type(window, "x1", QStringLiteral("11,0"));
    type(window, "y1", QStringLiteral("19.0"));
    type(window, "x2", QStringLiteral("201,0"));
    // Three of four boxes are filled: an incomplete set shows no correction and leaves the keep
    // button disabled.
    EXPECT_THAT(control<QLabel>(window, "outcome")->text().toStdString(), HasSubstr("Faltan medidas"));
    EXPECT_FALSE(control<QPushButton>(window, "keep")->isEnabled());
    type(window, "y2", QStringLiteral("264"));
    // The crosses are expected at 10 and 200 mm across, 20 and 265 mm down. Measured 11 and 201,
    // the span is still 190 mm, so the scale is 100 % and the shift 11 - 10 = +1. Measured 19 and
    // 264, the span is still 245 mm and the shift 19 - 20 = -1.
    const std::string outcome = control<QLabel>(window, "outcome")->text().toStdString();
    EXPECT_THAT(outcome, HasSubstr("Corrección que se guardará para a4"));
    EXPECT_THAT(outcome, HasSubstr("Horizontal: desplazamiento +1,00 mm, escala 100,00 %"));
    EXPECT_THAT(outcome, HasSubstr("Vertical: desplazamiento -1,00 mm, escala 100,00 %"));
    ASSERT_TRUE(control<QPushButton>(window, "keep")->isEnabled());
    QTest::mouseClick(control<QPushButton>(window, "keep"), Qt::LeftButton);
    EXPECT_THAT(control<QLabel>(window, "kept")->text().toStdString(),
                HasSubstr("Horizontal: desplazamiento +1,00 mm"));
  }
  const print::KeptCorrections kept = print::readKeptCorrections();
  ASSERT_TRUE(kept.printers.contains("a4"));
  // Exact equality is fit here because the measured spans equal the expected ones, giving a scale
  // of exactly 1 and whole millimetres of shift.
  EXPECT_EQ(kept.printers.at("a4"),
            (print::PlacementCorrection{.scale_x = 1, .shift_x = 1, .scale_y = 1, .shift_y = -1}));

  app::CalibrationWindow reopened;
  reopened.show();
  EXPECT_THAT(control<QLabel>(reopened, "kept")->text().toStdString(),
              HasSubstr("Corrección guardada:\nHorizontal: desplazamiento +1,00 mm, escala 100,00 %\n"
                        "Vertical: desplazamiento -1,00 mm"));
  // Another printer has none of its own.
  control<QComboBox>(reopened, "printer")->setCurrentIndex(1);
  EXPECT_THAT(control<QLabel>(reopened, "kept")->text().toStdString(), HasSubstr("Sin corrección guardada"));
  control<QComboBox>(reopened, "printer")->setCurrentIndex(0);
  ASSERT_TRUE(control<QPushButton>(reopened, "forget")->isEnabled());
  // The answer has to be queued before the click, because the question is asked and answered while
  // the click is being handled.
  services.answers.push_back(platform::BoxAnswer::Yes);  // forget it? yes
  QTest::mouseClick(control<QPushButton>(reopened, "forget"), Qt::LeftButton);
  EXPECT_THAT(control<QLabel>(reopened, "kept")->text().toStdString(), HasSubstr("Sin corrección guardada"));
  // Forgetting removes the printer's entry altogether; it does not leave a neutral correction
  // behind.
  EXPECT_TRUE(print::readKeptCorrections().printers.empty());
}

TEST_F(CalibrationWindowTest, ARefusedValueIsToldInTheWindowAndCannotBeKept) {
  // The values stand in the order X1, Y1, X2, Y2, the same as the box names in the loop below;
  // told is a part of the expected message.
  struct Case {
    const char* values[4];
    const char* told;
  };
  // Several rows pass one check to reach another. In the first, X is off by 20 - 10 = 10 and 209 -
  // 200 = 9 mm, neither more than 10, so the shift itself is refused. In the third, Y2 is 276 -
  // 265 = 11 mm off, one too many. In the fifth, Y is off by exactly 10 mm at both crosses, but
  // the span is 255 - 30 = 225 mm in place of 245, so the scale is refused.
  const Case cases[] = {
      {{"20", "19", "209", "264"}, "desplazamiento horizontal mayor del que una impresora puede necesitar"},
      {{"-0,5", "20", "180", "265"}, "X1 (-0,5 mm) es negativa"},
      {{"10", "20", "200", "276"}, "Y2 (276 mm) está a más de 10 mm de donde se imprime la cruz 2 (265 mm)"},
      {{"11 mm", "19", "201", "264"}, "\"11 mm\" no es una medida en milímetros (X1): escriba solo el número"},
      {{"10", "30", "200", "255"}, "escala vertical fuera de lo que una impresora puede necesitar"},
      {{"11", "19", "201", "dos"}, "\"dos\" no es una medida en milímetros"},
      {{"11,0,5", "19", "201", "264"}, "\"11,0,5\" no es una medida"},
  };
  // One window serves all the cases, so each set of values is typed over the refused set before
  // it.
  app::CalibrationWindow window;
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const char* boxes[] = {"x1", "y1", "x2", "y2"};
    for (int i = 0; i < 4; ++i) type(window, boxes[i], QString::fromUtf8(c.values[i]));
    EXPECT_THAT(control<QLabel>(window, "outcome")->text().toStdString(), HasSubstr(c.told));
    EXPECT_FALSE(control<QPushButton>(window, "keep")->isEnabled());
  }
  // Opening the window and typing must not create the file, not even an empty one.
  EXPECT_FALSE(fs::exists(print::correctionsFile()));
}

TEST_F(CalibrationWindowTest, MissingMeasurementsAreNamed) {
  app::CalibrationWindow window;
  window.show();
  type(window, "x1", QStringLiteral("11"));
  type(window, "x2", QStringLiteral("201"));
  // The empty boxes are listed by their labels in capitals, and the two filled ones are left out.
  EXPECT_THAT(control<QLabel>(window, "outcome")->text().toStdString(), HasSubstr("Faltan medidas: escriba Y1, Y2."));
}

TEST_F(CalibrationWindowTest, HasTheProgramsIconAndEscapeClosesItAsCerrarDoes) {
  app::CalibrationWindow window;
  window.show();
  const QList<QSize> sizes = window.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(128, 128))) << "the icon MA";
  // The key goes to the box, not to the window, so this also checks that a text box does not
  // swallow Escape.
  QTest::keyClick(control<QLineEdit>(window, "x1"), Qt::Key_Escape);  // typed in a box
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(services.boxes.empty()) << "nothing typed: nothing to ask";
}

TEST_F(CalibrationWindowTest, UnsavedMeasurementsAndForgettingAreAskedAboutFirst) {
  app::CalibrationWindow window;
  window.show();
  type(window, "x1", QStringLiteral("11,0"));
  type(window, "y1", QStringLiteral("19,0"));
  type(window, "x2", QStringLiteral("201,0"));
  type(window, "y2", QStringLiteral("264,0"));

  // Assigning replaces the whole queue, so no answer left from an earlier step can reach this
  // question.
  services.answers = {platform::BoxAnswer::No};
  QTest::keyClick(control<QLineEdit>(window, "y2"), Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible()) << "No: the window stays with its numbers";
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].buttons, platform::BoxButtons::YesNo);
  EXPECT_EQ(services.boxes[0].title, "Calibrar impresora");
  EXPECT_THAT(services.boxes[0].text, HasSubstr("no se han guardado"));
  EXPECT_EQ(control<QLineEdit>(window, "y2")->text(), QStringLiteral("264,0"));

  // Kept, they are no longer unsaved.
  QTest::mouseClick(control<QPushButton>(window, "keep"), Qt::LeftButton);
  // Proves that the click kept the correction; the forget questions that follow need one to act
  // on.
  ASSERT_TRUE(print::readKeptCorrections().printers.contains("a4"));

  services.answers = {platform::BoxAnswer::No};
  QTest::mouseClick(control<QPushButton>(window, "forget"), Qt::LeftButton);
  ASSERT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.boxes[1].buttons, platform::BoxButtons::YesNo);
  // The boxes are Unicode: they name printers, whose names may be in any script.
  EXPECT_TRUE(services.boxes[1].utf8);
  EXPECT_THAT(services.boxes[1].text, HasSubstr("¿Olvidar la corrección guardada de a4?"));
  EXPECT_TRUE(print::readKeptCorrections().printers.contains("a4")) << "No: still kept";
  services.answers = {platform::BoxAnswer::Yes};
  QTest::mouseClick(control<QPushButton>(window, "forget"), Qt::LeftButton);
  EXPECT_FALSE(print::readKeptCorrections().printers.contains("a4"));

  // Forgotten, the numbers typed are unsaved again.
  services.answers = {platform::BoxAnswer::Yes};
  QTest::mouseClick(control<QPushButton>(window, "close"), Qt::LeftButton);
  // The four are Escape, forget answered No, forget answered Yes, and this close. Keeping the
  // correction asked nothing.
  EXPECT_EQ(services.boxes.size(), 4u);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(CalibrationWindowTest, OnTheBuiltInPrinterTheSheetsFolderIsNamed) {
  cupsd.stop();
  // The built-in printer's folder is looked up under HOME, so this must be set before the sheet is
  // printed to keep the PDF out of the user's own folders.
  const testing_support::ScopedEnv home("HOME", services.temp + "home");
  app::CalibrationWindow window;
  window.show();
  ASSERT_EQ(control<QComboBox>(window, "printer")->currentText(), QStringLiteral("PDF"));
  QTest::mouseClick(control<QPushButton>(window, "printSheet"), Qt::LeftButton);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_THAT(services.boxes[0].text, HasSubstr(platform::spooler::builtinPrinterFolder()));
  EXPECT_THAT(services.boxes[0].text, HasSubstr("archivo PDF"));
  // is_empty throws when the folder does not exist, so a sheet that was never written fails the
  // test either way.
  EXPECT_FALSE(fs::is_empty(platform::spooler::builtinPrinterFolder()));
}

TEST_F(CalibrationWindowTest, ADamagedFileIsToldAndNothingIsForgotten) {
  fs::create_directories(config + "/labelsheet");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // window reads it.
  std::ofstream(print::correctionsFile()) << "not ours\n";
  app::CalibrationWindow window;
  window.show();
  EXPECT_THAT(control<QLabel>(window, "kept")->text().toStdString(),
              HasSubstr("El archivo de correcciones no se puede usar"));
  EXPECT_THAT(control<QLabel>(window, "kept")->text().toStdString(),
              HasSubstr("no es un archivo de correcciones de impresora"))
      << "told in Spanish";
  EXPECT_FALSE(control<QPushButton>(window, "forget")->isEnabled());
}

// ---- the real program on a private X server ----------------------------------

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  // A steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // A last look counts a condition that came true during the final sleep. The condition may run
  // many times, so it must bear being repeated.
  return condition();
}

TEST_F(CalibrationWindowTest, TheProgramsWindowTakesTypedNumbersAndKeepsTheCorrection) {
  testing_support::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  // The variables are set in the child after the fork, so the test's own environment stays as it
  // was. If the program cannot be started the child leaves with 127, which ended reports as a
  // failure.
  const auto start = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("DISPLAY", xvfb.display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("CUPS_SERVER", cupsd.server().c_str(), 1);
      ::execl(LABELSHEET_PROGRAM, LABELSHEET_PROGRAM, "--calibration-window", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  };
  const auto keyboard = [&](const std::vector<std::string>& args) { return xvfb.xdotool(args); };
  const auto ended = [](pid_t pid) {
    int status = -1;
    // A child can be reaped once; waitFor stops at the first true, so status keeps the value of
    // that one successful call.
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      // A program that outlives the limit has been stopped and reaped by now, so it does not
      // linger into later tests.
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // Relies on the window opening with the focus in X1 and on Tab going through Y1, X2 and Y2 in
  // that order. The focus stays in the last box.
  const auto typeMeasurements = [&](const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) {
        EXPECT_TRUE(keyboard({"key", "Tab"}));
      }
      EXPECT_TRUE(keyboard({"type", "--delay", "20", values[i]}));
    }
  };

  // A refused measurement: Guardar does nothing.
  pid_t program = start();
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Calibrar impresora").has_value(); })) << "no window";
  // X2 is 231 - 200 = 31 mm from its cross, so the set is refused.
  typeMeasurements({"11,0", "19,0", "231,0", "264,0"});
  EXPECT_TRUE(keyboard({"key", "alt+g"}));
  // No further key is sent, so refused numbers must not raise the question about unsaved
  // measurements, or the program would not end.
  EXPECT_TRUE(keyboard({"key", "alt+c"}));
  EXPECT_TRUE(ended(program)) << "Cerrar ends it";
  EXPECT_FALSE(fs::exists(print::correctionsFile()));

  // Typed with a comma and a point, and kept.
  program = start();
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Calibrar impresora").has_value(); })) << "no window";
  typeMeasurements({"11,0", "19.0", "201,0", "264.0"});
  EXPECT_TRUE(keyboard({"key", "alt+g"}));
  // Another process writes the file, so the test polls for it. Closing comes after this, when
  // nothing is unsaved.
  EXPECT_TRUE(waitFor([] { return print::readKeptCorrections().printers.contains("a4"); }));
  EXPECT_TRUE(keyboard({"key", "alt+c"}));
  EXPECT_TRUE(ended(program));
  EXPECT_EQ(print::readKeptCorrections().printers.at("a4"),
            (print::PlacementCorrection{.scale_x = 1, .shift_x = 1, .scale_y = 1, .shift_y = -1}));
}

// On a desktop with a window manager: Escape with measurements not kept
// asks in Spanish. "&Sí" answers Alt+S only where the buttons are Spanish
// (Qt's English "&Yes" takes Alt+Y).
TEST_F(CalibrationWindowTest, OnTheDesktopEscapeAsksWithSpanishButtons) {
  testing_support::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(xvfb.startWindowManager());
  const pid_t program = ::fork();
  if (program == 0) {
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("CUPS_SERVER", cupsd.server().c_str(), 1);
    ::execl(LABELSHEET_PROGRAM, LABELSHEET_PROGRAM, "--calibration-window", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Calibrar impresora").has_value(); })) << "no window";
  // A window can be viewable before the window manager has given it the focus; keys sent too early
  // would be lost.
  std::this_thread::sleep_for(300ms);
  for (const char* value : {"11,0", "19,0", "201,0", "264,0"}) {
    EXPECT_TRUE(xvfb.xdotool({"type", "--delay", "20", value}));
    EXPECT_TRUE(xvfb.xdotool({"key", "Tab"}));
  }
  // Remembers the reaping because ended is called several times: once the child is reaped, waitpid
  // no longer returns its pid.
  bool reaped = false;
  const auto ended = [&] {
    reaped = reaped || ::waitpid(program, nullptr, WNOHANG) == program;
    return reaped;
  };
  EXPECT_TRUE(xvfb.xdotool({"key", "Escape"}));
  // Leaves time for the question to open, and for a program that closed without asking to be seen
  // as ended.
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(ended()) << "the question holds the window";
  const QImage asked = xvfb.grab(0, 0, 1920, 1080);
  asked.save(QString::fromStdString(services.temp + "asked.png"));
  // The first copy lies in the test's temporary folder; this variable names a place for one to
  // look at afterwards.
  if (const char* keep = std::getenv("LABELSHEET_KEEP_SCREENSHOT")) asked.save(QString::fromUtf8(keep));
  EXPECT_TRUE(xvfb.xdotool({"key", "alt+n"}));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(ended()) << "No: the window stays";
  // Answering No must leave the measurements unsaved, so the same key has to raise the question a
  // second time.
  EXPECT_TRUE(xvfb.xdotool({"key", "Escape"}));
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(xvfb.xdotool({"key", "alt+s"}));
  const bool closed = waitFor(ended, 10s);
  // Reached with the program still running when the answer did not close it; it is stopped and
  // reaped before the failure is reported.
  if (!closed) {
    ::kill(program, SIGTERM);
    ::waitpid(program, nullptr, 0);
  }
  EXPECT_TRUE(closed) << "Sí closes it";
  EXPECT_FALSE(fs::exists(print::correctionsFile())) << "nothing kept";
}

}  // namespace
