#pragma once
// Printer calibration from the command line and from its window:
//   labelsheet --calibrate [PRINTER]                       prints the calibration sheet
//   labelsheet --calibrate PRINTER --measured "X1 Y1 X2 Y2" keeps the printer's correction
//   labelsheet --calibration [PRINTER]                     shows what is kept
//   labelsheet --calibration PRINTER --reset               forgets it
//   labelsheet --calibration-window                        the window "Calibrar impresora"
// Messages go to standard error as the command's do; exit codes are the
// command's (app::ExitCode).

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CalibrationCommand {
  enum class Action { PrintSheet, Keep, Show, Forget, Window, Wrong };
  Action action = Action::Wrong;
  std::optional<std::string> printer{};  // UTF-8; none: the default printer (or, to show, every one)
  std::string measured{};                // --measured's text
  std::string problem{};                 // why the arguments are wrong
};

// Whether the arguments ask for calibration (they hold one of its options).
bool isCalibrationCommand(const std::vector<std::string>& arguments);
CalibrationCommand parseCalibrationCommand(const std::vector<std::string>& arguments);

// Runs the calibration command; the process's exit code.
int runCalibrationCommand(const std::vector<std::string>& arguments, int argc, char** argv);

// The window "Calibrar impresora" (runs until it is closed); its exit code.
int runCalibrationWindow(int argc, char** argv);

}  // namespace app
