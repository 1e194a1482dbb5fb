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
  enum class Action { PrintSheet, Keep, Show, Forget, Window };
  Action action = Action::Show;
  std::optional<std::string> printer{};  // UTF-8; none: the default printer (or, to show, every one)
  std::string measured{};                // --measured's text
};

// Runs the calibration command, in a program started for it
// (app::runProgram); the process's exit code.
int runCalibrationCommand(const CalibrationCommand& command);

// The window "Calibrar impresora", in a program started for a display
// (runs until it is closed); its exit code.
int runCalibrationWindow();

}  // namespace app
