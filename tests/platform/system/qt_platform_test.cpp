// The Qt platform the program asks for, for each combination of the
// variables a desktop sets: X11 whenever the user left the choice open and
// an X display is reachable, the user's own choice always.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/system/qt_platform.h"

namespace {

using platform::DisplayEnvironment;

struct Case {
  const char* name;
  DisplayEnvironment environment;
  std::optional<std::string> platform;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class QtPlatformChoice : public ::testing::TestWithParam<Case> {};

TEST_P(QtPlatformChoice, IsX11OnlyWhenTheUserLeftItOpenAndAnXDisplayIsReachable) {
  EXPECT_EQ(platform::chosenQtPlatform(GetParam().environment), GetParam().platform);
}

const std::optional<std::string> kUnset;
const std::optional<std::string> kX11 = "xcb";
const std::optional<std::string> kX11ThenWayland = "xcb;wayland";

INSTANTIATE_TEST_SUITE_P(
    Cases, QtPlatformChoice,
    ::testing::Values(
        // A Wayland desktop with XWayland: the windows go where they belong,
        // and Wayland is kept to fall back on should the X server be gone.
        Case{"WaylandDesktopWithXWayland", {kUnset, "wayland-0", ":0"}, kX11ThenWayland},
        // A Wayland desktop without XWayland: nothing else to run on.
        Case{"WaylandDesktopWithoutXWayland", {kUnset, "wayland-0", kUnset}, kUnset},
        Case{"WaylandDesktopWithEmptyDisplay", {kUnset, "wayland-0", ""}, kUnset},
        // An X11 desktop: X11, as Qt would choose.
        Case{"X11Desktop", {kUnset, kUnset, ":0"}, kX11},
        Case{"X11DesktopOnARemoteDisplay", {kUnset, kUnset, "host:10.0"}, kX11},
        // No display at all: Qt's own choice and its own message.
        Case{"NoDisplay", {kUnset, kUnset, kUnset}, kUnset},
        // An empty choice is no choice, as Qt reads it.
        Case{"EmptyChoiceOnWaylandDesktopWithXWayland", {"", "wayland-0", ":0"}, kX11ThenWayland},
        Case{"WaylandDesktopWithEmptyWaylandDisplay", {kUnset, "", ":0"}, kX11},
        Case{"EmptyChoiceWithoutDisplay", {"", kUnset, kUnset}, kUnset},
        // The user's choice stands, whatever the displays.
        Case{"UserChoseWaylandWithXWayland", {"wayland", "wayland-0", ":0"}, kUnset},
        Case{"UserChoseX11OnWaylandDesktop", {"xcb", "wayland-0", ":0"}, kUnset},
        Case{"UserChoseOffscreenWithX11", {"offscreen", kUnset, ":0"}, kUnset},
        Case{"UserChoseAListWithXWayland", {"wayland;xcb", "wayland-0", ":0"}, kUnset},
        Case{"UserChoseWaylandWithoutDisplays", {"wayland", kUnset, kUnset}, kUnset}),
    [](const auto& info) { return std::string(info.param.name); });

// The environment the choice reads is the process's own.
TEST(CurrentDisplayEnvironment, ReadsTheThreeVariablesAndTellsUnsetFromEmpty) {
  const DisplayEnvironment saved = platform::currentDisplayEnvironment();
  auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  ::setenv("QT_QPA_PLATFORM", "", 1);
  ::setenv("WAYLAND_DISPLAY", "wayland-1", 1);
  ::unsetenv("DISPLAY");
  const DisplayEnvironment read = platform::currentDisplayEnvironment();
  restore("QT_QPA_PLATFORM", saved.qtQpaPlatform);
  restore("WAYLAND_DISPLAY", saved.waylandDisplay);
  restore("DISPLAY", saved.display);

  EXPECT_EQ(read.qtQpaPlatform, std::optional<std::string>(""));
  EXPECT_EQ(read.waylandDisplay, std::optional<std::string>("wayland-1"));
  EXPECT_EQ(read.display, std::nullopt);
}

}  // namespace
