#pragma once
// The program's arguments, read once and in one way for every mode: the
// window (no arguments, or one list to open), the sheet's command and
// printer calibration (command and window).

#include <optional>
#include <string>
#include <vector>

#include "app/calibration_command.h"
#include "app/command_line.h"

namespace app {

struct Arguments {
  enum class Mode { Window, Sheet, Calibration, Help, Version, Wrong };
  Mode mode = Mode::Window;
  std::optional<std::string> list{};  // Window: a CSV file to show, as given
  CommandLine sheet{};                // Sheet
  CalibrationCommand calibration{};   // Calibration
  std::string problem{};              // Wrong: why, in the command's words
};

// The arguments after the program's name, as the file system and the
// terminal give them (bytes: file names may be in any encoding).
Arguments parseArguments(const std::vector<std::string>& arguments);

// The text of --help and of --version.
std::string usageText();
std::string versionText();

}  // namespace app
