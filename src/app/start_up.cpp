#include "app/start_up.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/calibration_command.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/system/end_signals.h"
#include "platform/system/qt_platform.h"
#include "platform/system/services.h"
#include "platform/system/translations.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";

void report(const std::string& utf8) { std::fprintf(stderr, "%s: %s\n", kProgram, utf8.c_str()); }

// Whom the program speaks to: a person at the display, or a script
// through standard error without a window and without a display.
enum class Face { Desktop, Command };

// Qt's notes about the offscreen platform and the session are no news to
// a script, nor is a session's runtime folder that cannot be made; Qt's
// errors are reported as the program's.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  if (type == QtCriticalMsg || type == QtFatalMsg) report("Qt: " + message.toStdString());
}

// The command's windows are never shown, so the style's own icons (a tool
// bar's extension arrow) are never needed; reading them would load every
// image plugin Qt has, to ask each whether the icon is in its format.
class IconlessStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

// Everything a mode runs on, made in one order for every mode and
// released in the reverse order when the mode is over.
class Program {
 public:
  Program(char* programPath, Face face) : argv_{programPath, nullptr} {
    if (face == Face::Command) {
      // No window is shown and no display is needed, whatever the desktop asks.
      qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (auto chosen = platform::chosenQtPlatform(platform::currentDisplayEnvironment())) {
      qputenv("QT_QPA_PLATFORM", chosen->c_str());
    }
    qInstallMessageHandler(qtMessage);
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    // Qt takes the user's locale for the C library too; the program writes
    // its numbers (files, PDF, messages) with a decimal point in any locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(kProgram));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgram));
    useProgramLanguage();
    if (face == Face::Desktop) {
      QApplication::setWindowIcon(toolkit::internal::iconResource("MA"));
    } else {
      QApplication::setStyle(new IconlessStyle);
      errorServices_.emplace(kProgram);
      // The pages of a long list are counted for a person watching, never
      // into a script's or a log's standard error.
      errorServices_->showProgress(::isatty(STDERR_FILENO) == 1);
      onStandardError_.emplace(*errorServices_);
      errors::setFatalExitCode(kExitUnexpected);
    }
    // An end signal (noted since main began) ends the mode as its own way
    // out does: the toolkit's windows released and every loop left.
    platform::EndSignals::whenReceived([] {
      toolkit::internal::endProgram();
      QCoreApplication::exit(0);
    });
    // A fatal usage error of the graphics functions releases every window
    // before the program ends.
    graphics::setReleaseAllWindows(toolkit::internal::releaseAll);
    errors::ERRORINSTALL(toolkit::INIT);
  }

  ~Program() {
    // Windows released from inside their own events wait for the loop
    // that would have deleted them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::EndSignals::whenReceived({});
  }

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

 private:
  int argc_ = 1;
  char* argv_[2];
  std::unique_ptr<QApplication> qt_;
  std::optional<platform::StandardErrorServices> errorServices_;
  std::optional<platform::ScopedServices> onStandardError_;
};

}  // namespace

void useProgramLanguage() { platform::useQtTranslations("ES"); }

int runProgram(int argc, char** argv) {
  const Arguments arguments = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.mode) {
    case Arguments::Mode::Help: std::fputs(usageText().c_str(), stdout); return kExitDone;
    case Arguments::Mode::Version: std::fputs(versionText().c_str(), stdout); return kExitDone;
    case Arguments::Mode::Wrong:
      report(arguments.problem);
      report(std::string("try '") + kProgram + " --help' for more information");
      return kExitUsage;
    case Arguments::Mode::Window: {
      const Program program(argv[0], Face::Desktop);
      MAIN(arguments.list);
      return kExitDone;
    }
    case Arguments::Mode::Sheet: {
      const Program program(argv[0], Face::Command);
      return runSheetCommand(arguments.sheet);
    }
    case Arguments::Mode::Calibration: {
      const bool window = arguments.calibration.action == CalibrationCommand::Action::Window;
      const Program program(argv[0], window ? Face::Desktop : Face::Command);
      return runCalibrationCommand(arguments.calibration);
    }
  }
  return kExitUnexpected;
}

}  // namespace app
