#include "app/command_line.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QProxyStyle>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "app/calibration_command.h"
#include "app/label_sheet_job.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "labels/label_list.h"
#include "platform/spooler/spooler.h"
#include "platform/system/end_signals.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "preview/preview.h"
#include "print/job.h"
#include "toolkit/registry.h"
#include "toolkit/sysdata.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";

using Action = CommandLine::Action;

// The options, and the output each one chooses. --print takes no value of
// its own: the printer is the argument that follows it, if any.
struct Option {
  const char* name;
  bool takesValue;
  std::optional<Action> output;
};
const Option kOptions[] = {
    {"description", true, std::nullopt}, {"code", true, std::nullopt},    {"pdf", true, Action::Pdf},
    {"png", true, Action::Picture},      {"print", false, Action::Print}, {"csv", true, std::nullopt},
    {"first", true, std::nullopt},
};

CommandLine wrong(std::string problem) {
  CommandLine command;
  command.problem = std::move(problem);
  return command;
}

bool isOption(const std::string& argument) { return argument.rfind("--", 0) == 0 && argument.size() > 2; }

// The options given, through Qt's parser, each once: given maps "--name" to
// its value (none for --print without a printer), outputs lists the outputs
// asked for in their order. A problem in the command's own words, or "".
std::string readOptions(const std::vector<std::string>& arguments,
                        std::map<std::string, std::optional<std::string>>& given, std::vector<Action>& outputs) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const Option& o : kOptions) {
    QCommandLineOption option(QString::fromLatin1(o.name));
    if (o.takesValue) option.setValueName(QStringLiteral("VALUE"));
    parser.addOption(option);
  }
  // "--print=NAME" names its printer as "--print NAME" does.
  QStringList list{QString::fromLatin1(kProgram)};
  std::optional<std::size_t> printAt;
  for (const std::string& a : arguments) {
    const QString argument = QString::fromStdString(a);
    if (argument.startsWith(QLatin1String("--print="))) {
      printAt = static_cast<std::size_t>(list.size());
      list << QStringLiteral("--print") << argument.mid(8);
      continue;
    }
    if (argument == QLatin1String("--print")) printAt = static_cast<std::size_t>(list.size());
    list << argument;
  }
  if (!parser.parse(list)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      return "unknown option --" + parser.unknownOptionNames().front().toStdString();
    }
    // Qt names the option in quotes: "Missing value after '--code'."
    const QString error = parser.errorText();
    const qsizetype open = error.indexOf(QLatin1Char('\'')), close = error.lastIndexOf(QLatin1Char('\''));
    const std::string name = open >= 0 && close > open ? error.mid(open + 1, close - open - 1).toStdString() : "";
    if (error.startsWith(QLatin1String("Missing value"))) return "option " + name + " needs a value";
    return error.toStdString();
  }
  for (const QString& name : parser.optionNames()) {
    const std::string option = "--" + name.toStdString();
    if (given.contains(option)) return "option " + option + " is given twice";
    const Option* known = nullptr;
    for (const Option& o : kOptions) {
      if (name == QLatin1String(o.name)) known = &o;
    }
    given[option] = known->takesValue ? std::optional(parser.value(name).toStdString()) : std::nullopt;
    if (known->output) outputs.push_back(*known->output);
  }
  // The one argument that is no option's value: the printer, right after --print.
  const QStringList rest = parser.positionalArguments();
  if (!rest.isEmpty()) {
    const bool printer = printAt && *printAt + 1 < static_cast<std::size_t>(list.size()) &&
                         list[static_cast<qsizetype>(*printAt + 1)] == rest.front() && !isOption(rest.front().toStdString());
    if (!printer || rest.size() > 1) return "unexpected argument " + rest[printer ? 1 : 0].toStdString();
    given["--print"] = rest.front().toStdString();
  }
  return {};
}

// The file's checks: a name of a file (not a folder) whose
// extension chooses the output's formats.
std::string fileProblem(const CommandLine& command) {
  const char* option = command.action == Action::Pdf ? "--pdf" : "--png";
  if (command.file.empty()) return std::string(option) + " needs a file name";
  // A name that leaves no file's name of its own ("dir/", ".", "/") or
  // names a folder is no file to write.
  const std::size_t slash = command.file.rfind('/');
  const std::string last = slash == std::string::npos ? command.file : command.file.substr(slash + 1);
  std::error_code unknown;
  const std::vector<std::string> saved = preview::savedFiles(command.file, 1);
  if (last.empty() || last == "." || last == ".." || std::filesystem::is_directory(command.file, unknown) ||
      (!saved.empty() && std::filesystem::is_directory(saved.front(), unknown))) {
    return std::string(option) + " needs the name of a file, not of the folder " + command.file;
  }
  const std::optional<std::string> format = preview::saveFormat(command.file);
  if (command.action == Action::Pdf && format != ".PDF") {
    return "--pdf needs a name ending in .pdf (or no extension), not " + command.file;
  }
  if (command.action == Action::Picture && (!format || *format == ".PDF")) {
    return "--png needs a name ending in .png, .jpg, .bmp, .gif, .tif or .emf, not " + command.file;
  }
  return {};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h") return CommandLine{.action = Action::Help};
  }
  for (const std::string& a : arguments) {
    if (a == "--version") return CommandLine{.action = Action::Version};
  }

  std::map<std::string, std::optional<std::string>> given;
  std::vector<Action> outputs;
  if (std::string problem = readOptions(arguments, given, outputs); !problem.empty()) return wrong(problem);

  if (outputs.empty())
    return wrong("say what to make of the sheet: --pdf FILE, --png FILE or --print [PRINTER]");
  if (outputs.size() > 1) return wrong("give only one of --pdf, --png and --print");
  CommandLine command{.action = outputs.front()};
  if (given.contains("--csv")) {
    if (given.contains("--description") || given.contains("--code")) {
      return wrong("give either --csv FILE or --description and --code");
    }
    command.list = *given["--csv"];
    if (command.list.empty()) return wrong("--csv needs a file name");
    if (given.contains("--first")) {
      const QString first = QString::fromStdString(*given["--first"]);
      bool number = false;
      command.first_place = first.toInt(&number);
      if (!number || command.first_place < 1 || command.first_place > kLabelsPerSheet) {
        return wrong("--first needs a place of the sheet from 1 to 14, not " + *given["--first"]);
      }
    }
  } else {
    if (given.contains("--first")) return wrong("--first goes with --csv");
    for (const char* needed : {"--description", "--code"}) {
      if (!given.contains(needed)) return wrong(std::string("option ") + needed + " is missing");
    }
    command.description = *given["--description"];
    command.code = *given["--code"];
  }
  if (command.action == Action::Print) {
    command.printer = given["--print"];
    if (command.printer && !platform::spooler::isPrinterName(*command.printer)) {
      return wrong("--print needs the name of a printer, not \"" + *command.printer + "\"");
    }
    return command;
  }
  command.file = *given[command.action == Action::Pdf ? "--pdf" : "--png"];
  if (std::string problem = fileProblem(command); !problem.empty()) return wrong(problem);
  return command;
}

std::string versionText() { return std::string(kProgram) + " " LABELSHEET_VERSION "\n"; }

std::string usageText() {
  return R"(Usage: labelsheet
       labelsheet --description TEXT --code CODE --pdf FILE
       labelsheet --description TEXT --code CODE --png FILE
       labelsheet --description TEXT --code CODE --print [PRINTER]
       labelsheet --csv LIST [--first N] --pdf FILE | --png FILE | --print [PRINTER]
       labelsheet LIST.csv
       labelsheet --calibrate [PRINTER] | --calibrate PRINTER --measured "X1 Y1 X2 Y2"
       labelsheet --calibration [PRINTER] | --calibration PRINTER --reset
       labelsheet --calibration-window
       labelsheet --help | --version

Without arguments labelsheet opens its window. With them it makes the A4
sheet of fourteen Code 39 labels without a window and without a display:
the sheet that the window's IMPRIME button shows in its print preview, laid
out for the printer, then printed into a PDF document as the printer would
get it (--pdf), or saved or printed as the preview saves and prints.

  --description TEXT  the text of every label, at most 35 characters, on
                      one line
  --code CODE         the code of every barcode, at most 12 characters of
                      0-9, A-Z, space and - . $ / + % (letters are turned
                      to upper case, as the window turns them)
  --csv LIST          make the sheets of the labels of a list instead: a
                      CSV file (see below), fourteen labels a sheet
  --first N           with --csv, start at place N (1 to 14, left to right,
                      then down) of the first sheet, for a sheet partly used
  --pdf FILE          save the sheet as one PDF document, named as FILE
                      with the extension .PDF (a name that is a folder is
                      refused)
  --png FILE          save the sheet as a picture, named as FILE with _0001
                      before the extension; the extension chooses the
                      format: .png, .jpg, .bmp, .gif, .tif, or .emf for a
                      copy of the recorded page
  --print [PRINTER]   print the sheet once on that CUPS printer, or on the
                      default printer (on a machine without any printer,
                      the built-in printer "PDF" writes it to a new PDF in
                      ~/Documents/labelsheet, as the window does)
  -h, --help          show this help
  --version           show the version

Printers seldom put the page exactly where they are sent it (a paper feed
shifts it by a millimetre or two, some stretch it slightly), and pre-cut
label sheets need every millimetre. Calibrate each printer once, in three
steps; the layout itself is never changed:
  --calibrate [PRINTER]
                      1. print the calibration sheet on that CUPS printer
                      (or the default one): the sheet's frame and two
                      crosshairs with millimetre rulers, crosshair 1 at
                      10 mm from the paper's left edge and 20 mm from its
                      top edge, crosshair 2 at 200 mm and 265 mm
  --measured "X1 Y1 X2 Y2"
                      2. with --calibrate PRINTER: measure on the printed
                      sheet each crosshair's distance from the paper's
                      left edge (X) and top edge (Y), in millimetres, and
                      give the four numbers, separated by spaces or
                      semicolons, with a decimal point or comma
                      ("11,0 19,0 201,0 264,0"). The printer's shift and
                      scale along each axis are kept for that printer,
                      and from then on every sheet printed on it (from
                      the window's print preview and with --print) is
                      placed through the correction, so the lines land
                      where the layout puts them. Saved files, --pdf,
                      --png and the preview are never corrected. A
                      measurement more than 10 mm from its crosshair,
                      and a correction over 10 mm of shift or a scale
                      outside 95 to 105 %, are refused: measure again.
  --calibration [PRINTER]
                      3. show the correction kept for that printer (for
                      every printer without PRINTER)
  --reset             with --calibration PRINTER: forget its correction
  --calibration-window
                      the same steps in the window "Calibrar impresora"
                      (the desktop menu's action of labelsheet)
The corrections are kept in $XDG_CONFIG_HOME/labelsheet/printer-corrections
(~/.config/labelsheet/ when unset or relative), under the printer's name
as CUPS gives it, found in any case. When that file is damaged, sheets are
printed uncorrected, with a warning.

The texts are taken as the window's text boxes take them, in Windows-1252;
file names, and $TMPDIR, are taken as they are, in any script. The sheet is
laid out for the printer it is printed on; --pdf and --png lay it out for
the default printer. The command leaves no file but those asked for: its
barcode pictures are made in a folder of its own in the temporary folder
($TMPDIR, else /tmp), removed with it, and its pages are deleted as the
preview deletes them. The files saved are named on standard output, one a
line; a file of that name is replaced, keeping its permissions. The pages
of --png are written under hidden names and all take their names together,
or none does. A printer's job is made only once the whole document is
ready. Ended by SIGTERM, SIGINT or SIGHUP (a kill, Ctrl+C, a closed
terminal), the command stops between pages, removes what it made, replaces
no file, leaves no job in the printer's queue and ends by that signal.

A list is a CSV file as spreadsheets write it: a row a label with its
description, its code and, if wanted, how many copies of it (1 when left
out), separated by commas, semicolons or tabs (the one that splits the
first row into the most fields). The whole file is UTF-8 (with or without
a byte-order mark), Windows-1252, or UTF-16 with its byte-order mark; a
file that mixes UTF-8 with another encoding is refused. Fields in double
quotes may hold separators, quotes written twice and line breaks; a line
break in a field becomes one space, since a label is one line. A first
line that names the columns (descripcion, codigo, copias, or description,
code, copies, in any case, with or without accents, in any order) is a
header: the columns are taken from it, and other columns it names (precio,
stock...) are ignored, which the command says. A header without a
description or a code column is refused. Without a header a row has two
or three fields. For example:

  descripcion;codigo;copias
  Caja de tornillos;AB-123;2
  "Tuercas, 8 mm";AB-124;1

Every row is checked as the window checks what is typed; control
characters (and the bytes Windows-1252 leaves undefined) are refused. A
list with a row that is refused is neither saved nor printed, and every
such row is named by its line and column. Limits: a list file of at most
16 MB, 1 to 1000 copies a row, at most 100000 labels a list. Without
options, labelsheet LIST.csv opens the window and shows the sheets of the
list in the print preview.

Messages go to standard error, each line beginning with "labelsheet:".
Exit status:
  0  the sheet was saved or printed
  1  an unexpected error, reported as "Program Error" and in ErrorLog.Htm
  2  the command line is wrong
  3  a text is refused: too long, a control character or a character
     outside Windows-1252, or a code that Code 39 cannot encode; or a list
     is refused (a row, its encoding, its header, too many labels) or has
     no label; or measurements are refused
  4  the printer cannot be used: no such printer, no default printer, or
     the printer refused the job
  5  a file cannot be written: the saved file, or the barcode picture or
     the page in the temporary folder; or the list cannot be read; or the
     printer corrections cannot be read or written
Nothing is saved or printed when the status is not 0: no earlier file is
replaced, and no part of a file is left behind.
)";
}

namespace {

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

toolkit::PrintJobState& job() { return tk::internal::TK_SYSDATA.print_job; }

// What became of the sheet: run inside the preview's loop, the command saves
// or prints as the user would, then closes the preview.
struct Delivery {
  bool opened = false;
  bool recordingReported = false;  // a box came while the sheet was made
  bool deliveryReported = false;   // a box came while it was saved or printed
};

void deliver(const CommandLine& command, const platform::StandardErrorServices& services,
             Delivery& delivery) {
  namespace pvi = preview::internal;
  delivery.opened = true;
  // A sheet the job has reported a fault in is neither saved nor printed.
  delivery.recordingReported = services.boxesShown() != 0;
  if (!delivery.recordingReported) {
    if (command.action == Action::Print) {
      // As Ctrl+P, one copy, and Enter.
      pvi::TK_PRINTER_PRINTPAGES();
      tk::SETPROPERTY(preview::kPrintDialog, "Spinner_3", "Value", 1);
      pvi::TK_PRINTER_PRINTPAGESDO();
    } else {
      pvi::TK_PRINTER_SAVEPAGES(true);
    }
    delivery.deliveryReported = delivery.deliveryReported || services.boxesShown() != 0;
  }
  pvi::TK_PRINTER_PREVIEWCLOSE();
}

// Why a job that opened no preview stopped, from how far it came.
int jobFailure() {
  const toolkit::PrintJobState& j = job();
  if (!j.job_stamp) {  // the barcode picture was not written: no printer was selected
    report("no sheet was made");
    return kExitFileFailed;
  }
  // The pages it did record would stay in the temporary folder.
  preview::internal::TK_PRINTER_CLEANPREVIEW();
  if (j.printer_setup.dc == 0) {
    if (j.printer_name.empty()) {
      report(
          "no sheet was made: there is no default printer to lay it out for (lpoptions -d PRINTER sets one)");
    } else {
      report("no sheet was made: the printer " + quoted(j.printer_name) + " cannot be used");
    }
    return kExitPrinterFailed;
  }
  report("no sheet was made");
  return kExitFileFailed;
}

// Which file a name stands for. A save writes a new file beside the name
// and renames it onto it, so a file that was saved is another file than the
// one the name stood for before.
using FileIdentity = std::optional<std::pair<dev_t, ino_t>>;
FileIdentity fileIdentity(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// The files of the pages saved under file, as they are before they are saved.
std::map<std::string, FileIdentity> filesBeforeSaving(const std::string& file, int pages) {
  std::map<std::string, FileIdentity> before;
  for (const std::string& saved : preview::savedFiles(file, pages)) {
    before[saved] = fileIdentity(saved);
  }
  return before;
}

// The files a save wrote, named on standard output; a page the preview
// could not draw leaves its file out (or an earlier file in its place), and
// the save has failed.
int savedFilesOutcome(const std::string& file, int pages, const std::map<std::string, FileIdentity>& before) {
  int outcome = kExitDone;
  for (const std::string& saved : preview::savedFiles(file, pages)) {
    const std::string& name = saved;
    const FileIdentity now = fileIdentity(name);
    const auto earlier = before.find(name);
    if (!now || (earlier != before.end() && earlier->second == now)) {
      report("the sheet was not saved whole: " + name + " was not written");
      outcome = kExitFileFailed;
      continue;
    }
    std::printf("%s\n", name.c_str());
  }
  return outcome;
}

// Qt's notes about the offscreen platform and the session are no news to
// a script, nor is a session's runtime folder that cannot be made (a
// display's, of no use here); Qt's errors are reported as the command's.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  if (type == QtCriticalMsg || type == QtFatalMsg) report("Qt: " + message.toStdString());
}

// The command's windows are never shown, so the style's own icons (a tool
// bar's extension arrow) are never needed; reading them would load every
// image plugin Qt has, to ask each whether the icon is in its format.
class IconlessStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

// What became of a sheet printed straight into its PDF file: the job's
// failure, a fault reported while it was drawn (the document was dropped),
// or the document that could not be written; else the file, named.
int printedToFile(const std::string& pdf, const platform::StandardErrorServices& services,
                  const std::string& file, const std::map<std::string, FileIdentity>& before) {
  const toolkit::PrintJobState& j = job();
  if (!j.job_stamp || j.printer_setup.dc == 0) return jobFailure();
  if (services.boxesShown() != 0) {
    report("no sheet was made");
    return kExitFileFailed;
  }
  if (j.job_started.value_or(0) <= 0 || j.job_ended.value_or(0) <= 0) {
    std::string reason = platform::spooler::documentError();
    if (reason.empty()) reason = "the printer cannot make the document";
    report("PDF document cannot be saved: " + pdf + " | " + platform::text::toQString(reason).toStdString());
    report("the sheet was not saved");
    return kExitFileFailed;
  }
  return savedFilesOutcome(file, 1, before);  // one document, whatever its pages
}

int makeSheet(const CommandLine& command, const char* programPath) {
  // No window is shown and no display is needed, whatever the desktop asks.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(qtMessage);
  int qtArgc = 1;
  char* qtArgv[] = {const_cast<char*>(programPath), nullptr};
  QApplication qt(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromLatin1(kProgram));
  QApplication::setStyle(new IconlessStyle);
  endOnSignals();
  // A document for a file or a printer needs no image plugin: its pictures
  // go into it losslessly, as they are. Qt's PDF writer would otherwise load
  // every plugin installed (TIFF, WebP, MNG... and their libraries) only to
  // learn whether one of them writes JPEG.
  if (command.action != Action::Picture) QCoreApplication::setLibraryPaths({});

  platform::StandardErrorServices services(kProgram);
  // The pages of a long list are counted for a person watching, never
  // into a script's or a log's standard error.
  services.showProgress(::isatty(STDERR_FILENO) == 1);
  const platform::ScopedServices onStandardError(services);
  errors::setFatalExitCode(kExitUnexpected);
  graphics::setReleaseAllWindows(tk::internal::releaseAll);
  errors::ERRORINSTALL(tk::INIT);

  // The main window is defined but never shown: its boxes take the texts.
  applyStartUpSettings();
  defineMainWindow();
  std::vector<labels::ListLabel> listLabels;
  if (!command.list.empty()) {
    std::string bytes;
    if (const labels::ListFileFailure failure = labels::readListFile(command.list, bytes);
        failure.kind != labels::ListFileFailure::Kind::None) {
      report("the list " + labels::shownFileName(command.list) +
             " cannot be read: " + labels::listFileFailureText(failure, labels::Language::English));
      return kExitFileFailed;
    }
    labels::LabelList list = labels::readLabelList(bytes);
    const std::string problems = labels::listProblemsText(list, command.list, labels::Language::English);
    if (!problems.empty()) {
      for (const QString& line : QString::fromStdString(problems).split(QLatin1Char('\n'))) {
        report(line.toStdString());
      }
      report("nothing was saved or printed");
      return kExitTextRefused;
    }
    if (const std::string ignored = labels::ignoredColumnsText(list, command.list, labels::Language::English);
        !ignored.empty()) {
      report(ignored);
    }
    listLabels = std::move(list.labels);
  } else if (!enter("DESC", labels::TextKind::Description, command.description) ||
             !enter("COD", labels::TextKind::Code, command.code)) {
    return kExitTextRefused;
  }
  const int pages = listLabels.empty() ? 1
                                   : static_cast<int>((listLabels.size() + static_cast<std::size_t>(command.first_place) - 2) /
                                                          kLabelsPerSheet +
                                                      1);

  const JobFolder work;
  if (!work.made()) {
    report("no sheet was made: no folder of its own could be made in " +
           platform::services().tempFolder() + ": " + work.reason());
    return kExitFileFailed;
  }
  ImprimeOptions options{.picture_folder = work.text()};
  options.printer = command.printer;
  const std::string& file = command.file;
  // A PDF is the document the printer would get, printed straight into the
  // file; pictures are saved from the preview, as the user saves them.
  if (command.action == Action::Pdf) options.print_to_file = preview::savedFiles(file, 1).front();
  if (command.action == Action::Picture) options.save_as_file = file;
  const std::map<std::string, FileIdentity> before =
      command.action == Action::Print ? std::map<std::string, FileIdentity>{} : filesBeforeSaving(file, pages);
  // A sheet in which a fault was reported while it was drawn is not saved.
  print::setDocumentCheck([&services] { return services.boxesShown() == 0; });

  Delivery delivery;
  QTimer inPreview;
  inPreview.setSingleShot(true);
  QObject::connect(&inPreview, &QTimer::timeout, [&] {
    // Events run only inside the job's loops: until its preview is open,
    // try again at the next one. A job without a preview runs no more.
    if (tk::internal::programEnding()) return;
    if (!tk::ISWINDOWDEFINED(preview::kPreviewWindow)) {
      inPreview.start(0);
      return;
    }
    deliver(command, services, delivery);
  });
  inPreview.start(0);
  if (listLabels.empty()) {
    IMPRIME(options);
  } else {
    PRINTLIST(listLabels, {.first_place = command.first_place, .picture_folder = work.text(),
                       .printer = options.printer, .save_as_file = options.save_as_file,
                       .print_to_file = options.print_to_file});
  }
  print::setDocumentCheck({});
  // Stopped by a signal: what the job began is undone, and the process
  // ends by that signal once out of here.
  if (const int signal = platform::EndSignals::received()) return 128 + signal;
  if (options.print_to_file) return printedToFile(*options.print_to_file, services, file, before);

  if (!delivery.opened) return jobFailure();
  if (delivery.recordingReported) {
    report("no sheet was made");
    return kExitFileFailed;
  }
  if (delivery.deliveryReported) {
    if (command.action == Action::Print) {
      report("the sheet was not printed");
      return kExitPrinterFailed;
    }
    report("the sheet was not saved");
    return kExitFileFailed;
  }
  return command.action == Action::Print ? kExitDone : savedFilesOutcome(file, job().page_count.value_or(0), before);
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Printer calibration is a command of its own.
  if (isCalibrationCommand(arguments)) return runCalibrationCommand(arguments, argc, argv);
  const CommandLine command = parseCommandLine(arguments);
  switch (command.action) {
    case Action::Help: std::fputs(usageText().c_str(), stdout); return kExitDone;
    case Action::Version: std::fputs(versionText().c_str(), stdout); return kExitDone;
    case Action::Wrong:
      report(command.problem);
      std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
      return kExitUsage;
    case Action::Pdf:
    case Action::Picture:
    case Action::Print: break;
  }
  return makeSheet(command, argv[0]);
}

}  // namespace app
