// The program: the error handler installed (it runs the toolkit's
// initialisation), then MAIN, which ends the process when Win_1 is released.

#include <QApplication>

#include "app/main_window.h"
#include "errors/errors.h"
#include "toolkit/sysdata.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("labelsheet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("labelsheet"));
  errors::ERRORINSTALL(toolkit::INIT);
  app::MAIN();
  return 0;
}
