#pragma once
// Which Qt platform the program runs on. Its windows are placed on purpose
// (the main window centred, the preview and its thumbnail pane side by side
// at fixed columns), which a Wayland desktop does not let a program do; its
// X server (XWayland) does. So when the user has not chosen a platform and
// an X display is reachable, the program runs on X11.

#include <optional>
#include <string>

namespace platform {

// The variables the choice reads; nothing when a variable is unset.
struct DisplayEnvironment {
  std::optional<std::string> qtQpaPlatform;   // QT_QPA_PLATFORM
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> display;         // DISPLAY
};

// The process's own environment.
DisplayEnvironment currentDisplayEnvironment();

// The platform to put in QT_QPA_PLATFORM before the application is made:
// "xcb" when none is chosen (unset or empty, as Qt reads it) and DISPLAY
// names an X display, "xcb;wayland" when a Wayland display is there to fall
// back on; nothing when Qt's own choice stands.
std::optional<std::string> chosenQtPlatform(const DisplayEnvironment& environment);

}  // namespace platform
