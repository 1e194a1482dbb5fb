#include "app/command_line.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/label_sheet_job.h"
#include "app/main_window.h"
#include "labels/label_list.h"
#include "labels/label_text.h"
#include "platform/spooler/spooler.h"
#include "platform/system/end_signals.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "preview/preview.h"
#include "print/printer.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";

using Action = CommandLine::Action;
namespace tk = toolkit;

// Writes a line of the command's own to standard error.
void report(const std::string& utf8) { std::fprintf(stderr, "%s: %s\n", kProgram, utf8.c_str()); }

std::string quoted(const std::string& utf8) { return "\"" + utf8 + "\""; }

// A text of --description or --code, checked as a list's texts are (so
// that nothing is drawn that the labels cannot hold, before anything is
// written or replaced), then typed into the main window's box, which the
// job reads; false after saying why it is refused. An empty code is the
// window's too: a barcode of the start and stop characters alone.
bool enter(const char* box, labels::TextKind kind, const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const labels::CheckedText checked = labels::checkLabelText(text, kind);
  if (!checked.ok() && checked.fault != labels::TextFault::NoCode) {
    report(labels::textFaultMessage(checked, kind, labels::Language::English));
    return false;
  }
  if (tk::enterText("Win_1", box, checked.asWritten) != tk::TextEntry::Taken) {
    report("the text " + labels::quotedText(checked.asWritten) + " is not taken by the window's box");
    return false;
  }
  return true;
}

// Why the printer the sheet is laid out for could not be opened.
void reportPrinterFailure(const std::optional<std::string>& asked) {
  if (const std::string server = platform::spooler::unreachableScheduler(); !server.empty()) {
    report("no sheet was made: the printing system (CUPS at " + server +
           ") cannot be reached, so no printer can be used");
    return;
  }
  const std::string name = asked ? *asked : print::GETDEFAULTPRINTER();
  if (name.empty()) {
    report("no sheet was made: there is no default printer to lay it out for (lpoptions -d PRINTER sets one)");
  } else if (platform::spooler::queueName(name).empty()) {
    report("no sheet was made: there is no printer named " + quoted(name) + " (lpstat -p lists them)");
  } else {
    report("no sheet was made: the printer " + quoted(name) + " cannot be used");
  }
}

// The list's labels, or the status to end with after saying why not.
std::variant<std::vector<labels::ListLabel>, int> listLabels(const std::string& file) {
  std::string bytes;
  if (const labels::ListFileFailure failure = labels::readListFile(file, bytes);
      failure.kind != labels::ListFileFailure::Kind::None) {
    report("the list " + labels::shownFileName(file) +
           " cannot be read: " + labels::listFileFailureText(failure, labels::Language::English));
    return kExitFileFailed;
  }
  labels::LabelList list = labels::readLabelList(bytes);
  if (const std::string problems = labels::listProblemsText(list, file, labels::Language::English);
      !problems.empty()) {
    for (const QString& line : QString::fromStdString(problems).split(QLatin1Char('\n'))) {
      report(line.toStdString());
    }
    report("nothing was saved or printed");
    return kExitTextRefused;
  }
  if (const std::string ignored = labels::ignoredColumnsText(list, file, labels::Language::English);
      !ignored.empty()) {
    report(ignored);
  }
  return std::move(list.labels);
}

// The exit status of a job from what became of it, each failure said once.
int statusOf(const JobOutcome& outcome, const CommandLine& command) {
  using Result = JobOutcome::Result;
  switch (outcome.result) {
    case Result::Done: break;
    case Result::Stopped:
      // Stopped by a signal: what the job began is undone, and the process
      // ends by that signal once out of here.
      if (const int signal = platform::EndSignals::received()) return 128 + signal;
      report("nothing was saved or printed");
      return kExitFileFailed;
    case Result::PrinterFailed: reportPrinterFailure(command.printer); return kExitPrinterFailed;
    case Result::PictureFailed:
    case Result::PageFailed: report("no sheet was made"); return kExitFileFailed;
    case Result::SaveFailed: report("the sheet was not saved"); return kExitFileFailed;
    case Result::DocumentFailed:
      if (command.action == Action::Print) {
        std::string reason = platform::spooler::documentError();
        report("the sheet was not printed" + (reason.empty() ? std::string() : ": " + reason));
        return kExitPrinterFailed;
      } else {
        std::string reason = platform::spooler::documentError();
        if (reason.empty()) reason = "the printer cannot make the document";
        report("PDF document cannot be saved: " + preview::savedFiles(command.file, 1).front() + " | " + reason);
        report("the sheet was not saved");
        return kExitFileFailed;
      }
  }
  for (const std::string& file : outcome.files) std::printf("%s\n", file.c_str());
  return kExitDone;
}

}  // namespace

int runSheetCommand(const CommandLine& command) {
  // A document for a file or a printer needs no image plugin: its pictures
  // go into it losslessly, as they are. Qt's PDF writer would otherwise load
  // every plugin installed (TIFF, WebP, MNG... and their libraries) only to
  // learn whether one of them writes JPEG.
  if (command.action != Action::Picture) QCoreApplication::setLibraryPaths({});

  // The main window is defined but never shown: its boxes take the texts.
  applyStartUpSettings();
  defineMainWindow();
  std::vector<labels::ListLabel> list;
  if (!command.list.empty()) {
    auto read = listLabels(command.list);
    if (const int* status = std::get_if<int>(&read)) return *status;
    list = std::move(std::get<std::vector<labels::ListLabel>>(read));
  } else if (!enter("DESC", labels::TextKind::Description, command.description) ||
             !enter("COD", labels::TextKind::Code, command.code)) {
    return kExitTextRefused;
  }

  const JobFolder work;
  if (!work.made()) {
    report("no sheet was made: no folder of its own could be made in " +
           platform::services().tempFolder() + ": " + work.reason());
    return kExitFileFailed;
  }
  // A PDF is the document the printer would get, printed straight into the
  // file; a print goes straight to the printer; pictures are saved as the
  // preview saves them.
  ImprimeOptions options{.printer = command.printer, .picture_folder = work.text()};
  if (command.action == Action::Pdf) options.print_to_file = preview::savedFiles(command.file, 1).front();
  if (command.action == Action::Picture) options.save_as_file = command.file;
  options.print_straight = command.action == Action::Print;
  const JobOutcome outcome =
      list.empty() ? IMPRIME(options) : PRINTLIST(list, {.first_place = command.first_place, .job = options});
  if (!outcome.builtin_file.empty()) {
    std::printf("The sheet was written as the PDF file %s (this machine has no printer).\n",
                outcome.builtin_file.c_str());
  }
  return statusOf(outcome, command);
}

}  // namespace app
