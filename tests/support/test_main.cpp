// main() of every test binary: Qt runs on the offscreen platform unless the
// caller chose another, the application object exists for the whole run and
// the program's fonts are registered as the program registers them.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/system/fonts.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::registerFonts();
  return RUN_ALL_TESTS();
}
