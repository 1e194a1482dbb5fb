/*
 * Carries out one calibration action and turns its result into the process's exit code.
 * runCalibrationCommand picks the function for the action; failures go through report to standard
 * error, results to standard output. Printing a sheet and keeping a correction need a queue that
 * CUPS knows, while showing and forgetting also take a name it no longer lists. The print
 * functions called here hand back an empty text for success, else the reason to report.
 */
#include "app/calibration_command.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/label_sheet_job.h"
#include "platform/spooler/spooler.h"
#include "print/calibration.h"
#include "print/printer.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";
using Action = CalibrationCommand::Action;

void report(const std::string& utf8) { std::fprintf(stderr, "%s: %s\n", kProgram, utf8.c_str()); }

// The queue's own name for a printer that CUPS knows, in whatever case it
// was typed; "" after saying that there is none.
std::string knownPrinter(const std::string& utf8) {
  std::string queue = platform::spooler::queueName(utf8);
  if (queue.empty()) report("there is no printer named \"" + utf8 + "\" (lpstat -p lists them)");
  return queue;
}

// The queue whose correction is shown or forgotten: its own name when CUPS
// knows it, else the name as typed (a queue removed since).
std::string queueOrTyped(const std::string& utf8) {
  std::string queue = platform::spooler::queueName(utf8);
  return queue.empty() ? utf8 : queue;
}

int printSheet(const std::optional<std::string>& printer) {
  // The default printer's name passes through knownPrinter below just as a typed one does, so both
  // end as the queue's own name.
  const std::string asked = printer ? *printer : print::GETDEFAULTPRINTER();
  if (asked.empty()) {
    report("there is no default printer to calibrate (name one, or lpoptions -d PRINTER sets one)");
    return kExitPrinterFailed;
  }
  const std::string name = knownPrinter(asked);
  if (name.empty()) return kExitPrinterFailed;
  if (const std::string failure = print::printCalibrationSheet(name, drawSheetFrame); !failure.empty()) {
    report(failure);
    return kExitPrinterFailed;
  }
  // The name alone does not decide: the built-in printer must also be active. The measuring steps
  // are left out then, since the result is a PDF file and not a sheet from a queue.
  if (name == platform::spooler::kBuiltinPrinterName && platform::spooler::builtinPrinterActive()) {
    std::printf("The calibration sheet was written as a PDF file into %s (this machine has no printer).\n",
                platform::spooler::builtinPrinterFolder().c_str());
    return kExitDone;
  }
  std::printf(
      "The calibration sheet went to %s. Measure, in millimetres, each crosshair's distance from the\n"
      "paper's left edge (X) and top edge (Y), then keep the printer's correction with\n"
      "  labelsheet --calibrate %s --measured \"X1 Y1 X2 Y2\"\n",
      name.c_str(), name.c_str());
  return kExitDone;
}

int keep(const std::string& printer, const std::string& measured) {
  // The measurements are checked before the printer, so a command wrong in both ends with
  // kExitTextRefused. Nothing is written until both have passed.
  const print::CorrectionOutcome outcome = print::correctionFromText(measured);
  if (!outcome.correction) {
    report("the measurements \"" + measured + "\" are refused: " + print::problemText(outcome));
    report("nothing was kept");
    return kExitTextRefused;
  }
  const std::string queue = knownPrinter(printer);
  if (queue.empty()) return kExitPrinterFailed;
  // The correction is stored under the queue's own name, not the typed one; show and forget
  // resolve names the same way and so find it whatever case is typed later.
  if (const std::string failure = print::keepCorrection(queue, outcome.correction); !failure.empty()) {
    report("the correction was not kept: " + failure);
    return kExitFileFailed;
  }
  std::printf("%s: %s\n", queue.c_str(), print::correctionText(*outcome.correction).c_str());
  return kExitDone;
}

int show(const std::optional<std::string>& printer) {
  const print::KeptCorrections kept = print::readKeptCorrections();
  // A problem here concerns the kept corrections as a whole and ends the command even when one
  // printer was named; found.problem below concerns the queue asked for.
  if (!kept.problem.empty()) {
    report(kept.problem);
    return kExitFileFailed;
  }
  if (printer) {
    const std::string queue = queueOrTyped(*printer);
    const print::QueueCorrection found = print::correctionOf(kept, queue);
    if (!found.problem.empty()) {
      report(found.problem);
      return kExitFileFailed;
    }
    // Having no correction is an ordinary answer, not a failure: it goes to standard output with
    // kExitDone.
    if (!found.correction) {
      std::printf("%s: no correction kept (printed as laid out)\n", queue.c_str());
    } else {
      std::printf("%s: %s\n", queue.c_str(), print::correctionText(*found.correction).c_str());
    }
    return kExitDone;
  }
  if (kept.printers.empty()) std::printf("No printer correction is kept.\n");
  for (const auto& [name, correction] : kept.printers) {
    std::printf("%s: %s\n", name.c_str(), print::correctionText(correction).c_str());
  }
  return kExitDone;
}

int forget(const std::string& printer) {
  const std::string queue = queueOrTyped(printer);
  // Asked before the removal, because afterwards the answer would be no in either case and the
  // message could not tell the two apart.
  const bool wasKept = print::correctionOf(print::readKeptCorrections(), queue).kept;
  // No correction (std::nullopt) is how an entry is removed. The call is made even when nothing
  // was kept, so a repeated --reset is not an error in itself.
  if (const std::string failure = print::keepCorrection(queue, std::nullopt); !failure.empty()) {
    report("the correction was not forgotten: " + failure);
    return kExitFileFailed;
  }
  std::printf(wasKept ? "%s: correction forgotten (printed as laid out)\n"
                      : "%s: no correction was kept (printed as laid out)\n",
              queue.c_str());
  return kExitDone;
}

}  // namespace

// Keep and Forget dereference command.printer, so whoever fills the command must set it for them;
// PrintSheet and Show accept its absence, and Window does not look at it.
int runCalibrationCommand(const CalibrationCommand& command) {
  switch (command.action) {
    case Action::PrintSheet: return printSheet(command.printer);
    case Action::Keep: return keep(*command.printer, command.measured);
    case Action::Show: return show(command.printer);
    case Action::Forget: return forget(*command.printer);
    case Action::Window: return runCalibrationWindow();
  }
  return kExitUnexpected;
}

}  // namespace app
