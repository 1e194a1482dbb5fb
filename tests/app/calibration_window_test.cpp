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
#include "print/calibration.h"
#include "support/private_cupsd.h"
#include "support/scoped_env.h"
#include "support/scripted_services.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;

class CalibrationWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.running());
    for (const char* queue : {"b-office", "a4"}) {
      ASSERT_TRUE(cupsd.addQueue(queue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                                 {"media-default=iso_a4_210x297mm"}));
    }
    ASSERT_TRUE(cupsd.setDefault("a4"));
  }

  testing_support::ScriptedServices services;
  testing_support::PrivateCupsd cupsd;
  std::string config = services.temp + "config";
  testing_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config};
};

template <typename Widget>
Widget* control(QWidget& window, const char* name) {
  auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

void type(QWidget& window, const char* box, const QString& text) {
  QLineEdit* edit = control<QLineEdit>(window, box);
  edit->clear();
  QTest::keyClicks(edit, text);
}

TEST_F(CalibrationWindowTest, TypedNumbersShowTheCorrectionKeepItAndItIsShownAgainWhenItReopens) {
  {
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
    EXPECT_THAT(control<QLabel>(window, "outcome")->text().toStdString(), HasSubstr("Faltan medidas"));
    EXPECT_FALSE(control<QPushButton>(window, "keep")->isEnabled());
    type(window, "y2", QStringLiteral("264"));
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
  QTest::mouseClick(control<QPushButton>(reopened, "forget"), Qt::LeftButton);
  EXPECT_THAT(control<QLabel>(reopened, "kept")->text().toStdString(), HasSubstr("Sin corrección guardada"));
  EXPECT_TRUE(print::readKeptCorrections().printers.empty());
}

TEST_F(CalibrationWindowTest, ARefusedValueIsToldInTheWindowAndCannotBeKept) {
  struct Case {
    const char* values[4];
    const char* told;
  };
  const Case cases[] = {
      {{"22", "19", "212", "264"}, "desplazamiento horizontal mayor del que una impresora puede necesitar"},
      {{"10", "20", "200", "290"}, "escala vertical fuera de lo que una impresora puede necesitar"},
      {{"11", "19", "201", "dos"}, "\"dos\" no es una medida en milímetros"},
      {{"11,0,5", "19", "201", "264"}, "\"11,0,5\" no es una medida"},
  };
  app::CalibrationWindow window;
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const char* boxes[] = {"x1", "y1", "x2", "y2"};
    for (int i = 0; i < 4; ++i) type(window, boxes[i], QString::fromUtf8(c.values[i]));
    EXPECT_THAT(control<QLabel>(window, "outcome")->text().toStdString(), HasSubstr(c.told));
    EXPECT_FALSE(control<QPushButton>(window, "keep")->isEnabled());
  }
  EXPECT_FALSE(fs::exists(print::correctionsFile()));
}

TEST_F(CalibrationWindowTest, ADamagedFileIsToldAndNothingIsForgotten) {
  fs::create_directories(config + "/labelsheet");
  std::ofstream(print::correctionsFile()) << "not ours\n";
  app::CalibrationWindow window;
  window.show();
  EXPECT_THAT(control<QLabel>(window, "kept")->text().toStdString(),
              HasSubstr("El archivo de correcciones no se puede usar"));
  EXPECT_FALSE(control<QPushButton>(window, "forget")->isEnabled());
}

// ---- the real program on a private X server ----------------------------------

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

TEST_F(CalibrationWindowTest, TheProgramsWindowTakesTypedNumbersAndKeepsTheCorrection) {
  testing_support::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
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
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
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
  typeMeasurements({"11,0", "19,0", "231,0", "264,0"});
  EXPECT_TRUE(keyboard({"key", "alt+g"}));
  EXPECT_TRUE(keyboard({"key", "alt+c"}));
  EXPECT_TRUE(ended(program)) << "Cerrar ends it";
  EXPECT_FALSE(fs::exists(print::correctionsFile()));

  // Typed with a comma and a point, and kept.
  program = start();
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Calibrar impresora").has_value(); })) << "no window";
  typeMeasurements({"11,0", "19.0", "201,0", "264.0"});
  EXPECT_TRUE(keyboard({"key", "alt+g"}));
  EXPECT_TRUE(waitFor([] { return print::readKeptCorrections().printers.contains("a4"); }));
  EXPECT_TRUE(keyboard({"key", "alt+c"}));
  EXPECT_TRUE(ended(program));
  EXPECT_EQ(print::readKeptCorrections().printers.at("a4"),
            (print::PlacementCorrection{.scale_x = 1, .shift_x = 1, .scale_y = 1, .shift_y = -1}));
}

}  // namespace
