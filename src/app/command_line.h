#pragma once
// labelsheet as a command: the label sheet job without a window and without
// a display (Qt's offscreen platform), its sheet saved or printed by the
// print preview's own saving and printing, its messages on standard error
// and its outcome in the exit code. Any argument makes the program the
// command; without arguments it opens its window.

#include <optional>
#include <string>
#include <vector>

namespace app {

// The exit codes of the command.
enum ExitCode : int {
  kExitDone = 0,
  kExitUnexpected = 1,     // the program's fatal error ("Program Error")
  kExitUsage = 2,          // the command line is wrong
  kExitTextRefused = 3,    // a text the window's boxes or Code 39 do not take, or a list's
  kExitPrinterFailed = 4,  // no such printer, no default printer, a job refused
  kExitFileFailed = 5,     // the saved file, a barcode picture or a page not written; a list not read
};

// What the arguments ask for. Texts are as given (UTF-8).
struct CommandLine {
  enum class Action { Pdf, Picture, Print };
  Action action = Action::Pdf;
  std::string description{};
  std::string code{};
  std::string list{};                    // --csv's file; "" one sheet of description and code
  int first_place = 1;                   // --first
  std::string file{};                    // --pdf and --png
  std::optional<std::string> printer{};  // --print's; none: the default printer
};

// Makes the sheet the command asks for, in a program started for the
// command (app::runProgram); the process's exit code.
int runSheetCommand(const CommandLine& command);

}  // namespace app
