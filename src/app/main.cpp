// The program: the error handler installed (it runs the toolkit's
// initialisation), then MAIN, which ends the process when Win_1 is released.

#include <QApplication>

#include "app/main_window.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "toolkit/registry.h"
#include "toolkit/sysdata.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("labelsheet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("labelsheet"));
  // A fatal usage error of the graphics functions releases every window
  // before the program ends.
  graphics::setReleaseAllWindows(toolkit::internal::releaseAll);
  errors::ERRORINSTALL(toolkit::INIT);
  app::MAIN();
  return 0;
}
