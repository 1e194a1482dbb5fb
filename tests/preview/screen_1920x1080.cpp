// The preview's tests run on a 1920 x 1080 screen at 96 dpi, whatever Qt's
// offscreen platform would give by itself: chosen before main() creates the
// application.

#include <cstdlib>
#include <string>

namespace {

[[maybe_unused]] const bool screenChosen = [] {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) == "offscreen") {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" LABELSHEET_TEST_DATA "/preview/screen-1920x1080.json", 1);
  }
  return true;
}();

}  // namespace
