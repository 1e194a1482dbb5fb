#include "platform/system/qt_platform.h"

#include <cstdlib>

namespace platform {
namespace {
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool setAndNotEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }
}  // namespace

DisplayEnvironment currentDisplayEnvironment() {
  return DisplayEnvironment{
      .qtQpaPlatform = variable("QT_QPA_PLATFORM"),
      .waylandDisplay = variable("WAYLAND_DISPLAY"),
      .display = variable("DISPLAY"),
  };
}

std::optional<std::string> chosenQtPlatform(const DisplayEnvironment& environment) {
  if (setAndNotEmpty(environment.qtQpaPlatform)) return std::nullopt;
  if (!setAndNotEmpty(environment.display)) return std::nullopt;
  // DISPLAY may outlive its X server; Qt then goes on to the next platform
  // of the list instead of stopping.
  if (setAndNotEmpty(environment.waylandDisplay)) return std::string("xcb;wayland");
  return std::string("xcb");
}

}  // namespace platform
