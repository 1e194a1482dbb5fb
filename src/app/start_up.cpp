#include "app/start_up.h"

#include <QApplication>

#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/main_window.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/system/end_signals.h"
#include "platform/system/qt_platform.h"
#include "platform/system/services.h"
#include "print/calibration.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

// The window, on a list when one is given; returns once Win_1 is released.
int runWindow(int argc, char** argv, const std::optional<std::string>& list) {
  if (auto chosen = platform::chosenQtPlatform(platform::currentDisplayEnvironment())) {
    qputenv("QT_QPA_PLATFORM", chosen->c_str());
  }
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("labelsheet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("labelsheet"));
  endOnSignals();
  // A fatal usage error of the graphics functions releases every window
  // before the program ends.
  graphics::setReleaseAllWindows(toolkit::internal::releaseAll);
  errors::ERRORINSTALL(toolkit::INIT);
  // On the desktop, a kept printer correction that cannot be applied is
  // told in a box; the page is printed uncorrected.
  print::setCorrectionWarning([](const std::string& printer, const print::QueueCorrection& found) {
    // In Unicode: the printer's name is CUPS's, in any script.
    platform::services().messageBox(
        {.text = QStringLiteral("La corrección guardada de la impresora %1 no se aplica: %2\n\n"
                                "La hoja se imprime sin corrección.")
                     .arg(QString::fromStdString(printer), QString::fromStdString(found.problem_spanish))
                     .toStdString(),
         .title = "Aviso",
         .icon = platform::BoxIcon::Information,
         .utf8 = true});
  });
  MAIN(list);
  print::setCorrectionWarning({});
  // Windows released from inside their own events wait for the loop that
  // would have deleted them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return kExitDone;
}

}  // namespace

void endOnSignals() {
  platform::EndSignals::whenReceived([] {
    toolkit::internal::endProgram();
    // A mode that runs the application's own loop leaves it too.
    QCoreApplication::exit(0);
  });
}

int runProgram(int argc, char** argv) {
  // One argument that is no option: a list to open in the window (the
  // desktop's "Open with").
  std::optional<std::string> list;
  if (argc == 2 && argv[1][0] != '-') list = argv[1];
  if (argc > 1 && !list) return runCommandLine(argc, argv);
  return runWindow(argc, argv, list);
}

}  // namespace app
