#include "app/calibration_command.h"
#include "app/start_up.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <map>
#include <utility>

#include "app/command_line.h"
#include "app/label_sheet_job.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/spooler/spooler.h"
#include "platform/system/services.h"
#include "print/calibration.h"
#include "print/printer.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";
using Action = CalibrationCommand::Action;

const char* const kCalibrationOptions[] = {"--calibrate", "--calibration", "--calibration-window"};

CalibrationCommand wrong(std::string problem) {
  return CalibrationCommand{.action = Action::Wrong, .printer = std::nullopt, .measured = {},
                            .problem = std::move(problem)};
}

bool isOption(const std::string& argument) { return argument.rfind("--", 0) == 0 && argument.size() > 2; }

std::string optionName(const std::string& argument) { return argument.substr(0, argument.find('=')); }

void report(const std::string& utf8) { std::fprintf(stderr, "%s: %s\n", kProgram, utf8.c_str()); }

}  // namespace

bool isCalibrationCommand(const std::vector<std::string>& arguments) {
  bool calibration = false;
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h" || a == "--version") return false;
    for (const char* option : kCalibrationOptions) calibration = calibration || optionName(a) == option;
  }
  return calibration;
}

CalibrationCommand parseCalibrationCommand(const std::vector<std::string>& arguments) {
  std::map<std::string, std::optional<std::string>> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!isOption(argument)) return wrong("unexpected argument " + argument);
    const std::string name = optionName(argument);
    const bool takesValue = name == "--calibrate" || name == "--calibration" || name == "--measured";
    if (!takesValue && name != "--reset" && name != "--calibration-window") {
      return wrong("unknown option " + name + " with --calibrate or --calibration");
    }
    if (given.contains(name)) return wrong("option " + name + " is given twice");
    std::optional<std::string> value;
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      if (!takesValue) return wrong("option " + name + " takes no value");
      value = argument.substr(equals + 1);
    } else if (takesValue && i + 1 < arguments.size() && !isOption(arguments[i + 1])) {
      value = arguments[++i];
    }
    if (name == "--measured" && !value) return wrong("--measured needs the four measurements \"X1 Y1 X2 Y2\"");
    if (value && value->empty()) return wrong("option " + name + " needs a value, not \"\"");
    given[name] = value;
  }
  int actions = 0;
  for (const char* option : kCalibrationOptions) actions += given.contains(option);
  if (actions != 1) return wrong("give only one of --calibrate, --calibration and --calibration-window");

  CalibrationCommand command;
  if (given.contains("--calibration-window")) {
    if (given.size() > 1) return wrong("--calibration-window takes no other option");
    command.action = Action::Window;
    return command;
  }
  if (given.contains("--calibrate")) {
    if (given.contains("--reset")) return wrong("--reset goes with --calibration PRINTER");
    command.printer = given["--calibrate"];
    if (given.contains("--measured")) {
      if (!command.printer) return wrong("--measured needs the printer's name: --calibrate PRINTER --measured ...");
      command.action = Action::Keep;
      command.measured = *given["--measured"];
    } else {
      command.action = Action::PrintSheet;
    }
    return command;
  }
  if (given.contains("--measured")) return wrong("--measured goes with --calibrate PRINTER");
  command.printer = given["--calibration"];
  if (given.contains("--reset")) {
    if (!command.printer) return wrong("--reset needs the printer's name: --calibration PRINTER --reset");
    command.action = Action::Forget;
  } else {
    command.action = Action::Show;
  }
  return command;
}

namespace {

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
  const print::CorrectionOutcome outcome = print::correctionFromText(measured);
  if (!outcome.correction) {
    report("the measurements \"" + measured + "\" are refused: " + print::problemText(outcome));
    report("nothing was kept");
    return kExitTextRefused;
  }
  const std::string queue = knownPrinter(printer);
  if (queue.empty()) return kExitPrinterFailed;
  if (const std::string failure = print::keepCorrection(queue, outcome.correction); !failure.empty()) {
    report("the correction was not kept: " + failure);
    return kExitFileFailed;
  }
  std::printf("%s: %s\n", queue.c_str(), print::correctionText(*outcome.correction).c_str());
  return kExitDone;
}

int show(const std::optional<std::string>& printer) {
  const print::KeptCorrections kept = print::readKeptCorrections();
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
  const bool wasKept = print::correctionOf(print::readKeptCorrections(), queue).kept;
  if (const std::string failure = print::keepCorrection(queue, std::nullopt); !failure.empty()) {
    report("the correction was not forgotten: " + failure);
    return kExitFileFailed;
  }
  std::printf(wasKept ? "%s: correction forgotten (printed as laid out)\n"
                      : "%s: no correction was kept (printed as laid out)\n",
              queue.c_str());
  return kExitDone;
}

void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  if (type == QtCriticalMsg || type == QtFatalMsg) report("Qt: " + message.toStdString());
}

}  // namespace

int runCalibrationCommand(const std::vector<std::string>& arguments, int argc, char** argv) {
  const CalibrationCommand command = parseCalibrationCommand(arguments);
  if (command.action == Action::Wrong) {
    report(command.problem);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitUsage;
  }
  if (command.action == Action::Window) return runCalibrationWindow(argc, argv);

  // No window and no display, as the sheet's command.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(qtMessage);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromLatin1(kProgram));
  endOnSignals();
  platform::StandardErrorServices services(kProgram);
  const platform::ScopedServices onStandardError(services);
  errors::setFatalExitCode(kExitUnexpected);
  graphics::setReleaseAllWindows(toolkit::internal::releaseAll);
  errors::ERRORINSTALL(toolkit::INIT);

  switch (command.action) {
    case Action::PrintSheet: return printSheet(command.printer);
    case Action::Keep: return keep(*command.printer, command.measured);
    case Action::Show: return show(command.printer);
    case Action::Forget: return forget(*command.printer);
    case Action::Window:
    case Action::Wrong: break;
  }
  return kExitUsage;
}

}  // namespace app
