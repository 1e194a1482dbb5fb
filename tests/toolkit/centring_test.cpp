// Centring on a desktop whose primary screen does not start at 0, 0: the
// machine's own screen metrics (Qt's offscreen platform with a screen at
// 1280, 200), not the tests' scripted ones.

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "platform/system/services.h"
#include "toolkit_testing.h"

namespace {

namespace tk = toolkit;
namespace tki = toolkit::internal;
using toolkit_testing::ToolkitTest;

// Chosen before main() creates the application.
[[maybe_unused]] const bool screenChosen = [] {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) == "offscreen") {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" LABELSHEET_TEST_DATA "/toolkit/screen-offset.json", 1);
  }
  return true;
}();

TEST_F(ToolkitTest, CenterCentresOnThePrimaryScreenWhereverItLies) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(work.topLeft(), QPoint(1280, 200)) << "the offscreen platform did not place its screen";
  const platform::ScopedServices machine(platform::machineServices());
  const platform::ScreenMetrics metrics = platform::services().screenMetrics();
  EXPECT_EQ(QRect(metrics.workLeft, metrics.workTop, metrics.workWidth, metrics.workHeight), work);

  tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 400, .height = 200,
                     .init = [] { tk::DOMETHOD("Main_W", "Center"); }, .main = true});
  tki::ENDWINDOW();
  show({"Main_W"});
  QWidget* window = tki::windowWidget("Main_W");
  EXPECT_EQ(window->frameGeometry(), QRect(1280 + 600, 200 + 350, 400, 200));
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Col").number(), 1880);
  EXPECT_EQ(tk::GETPROPERTY("Main_W", "Row").number(), 550);
}

}  // namespace
