#include "app/arguments.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include "app/label_sheet_job.h"
#include "platform/spooler/spooler.h"
#include "preview/preview.h"

namespace app {

namespace {

constexpr const char* kProgram = "labelsheet";

using Mode = Arguments::Mode;
using SheetAction = CommandLine::Action;
using CalibrationAction = CalibrationCommand::Action;

// How an option takes its value. Optional: "--print NAME" or "--print=NAME"
// names the printer, "--print" alone the default one; the argument right
// after the option is its value unless it is another option.
enum class Takes { Nothing, Value, OptionalValue };
struct Option {
  const char* name;
  Takes takes;
};
const Option kOptions[] = {
    {"description", Takes::Value}, {"code", Takes::Value},  {"csv", Takes::Value},
    {"first", Takes::Value},       {"pdf", Takes::Value},   {"png", Takes::Value},
    {"print", Takes::OptionalValue},
    {"calibrate", Takes::OptionalValue}, {"calibration", Takes::OptionalValue},
    {"measured", Takes::Value},    {"reset", Takes::Nothing}, {"calibration-window", Takes::Nothing},
};
const char* const kCalibrationOptions[] = {"--calibrate", "--calibration", "--calibration-window"};
const char* const kCalibrationOnly[] = {"--measured", "--reset"};

// Arguments are bytes of the terminal and the file system, not always
// UTF-8: they go through Qt's parser one byte a character and come back
// unchanged.
QString fromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string toBytes(const QString& text) { return text.toLatin1().toStdString(); }

// Stands for "no value" of an option whose value is optional: no argument
// read one byte a character can hold it.
const QChar kNoValue(0xFFFF);

const Option* optionNamed(const QString& name) {
  for (const Option& o : kOptions) {
    if (name == QLatin1String(o.name)) return &o;
  }
  return nullptr;
}

// "--name", "-name", "--name=value": the option's name; else "".
QString optionName(const QString& argument) {
  if (argument.size() < 2 || argument[0] != QLatin1Char('-') || argument == QLatin1String("--")) return {};
  const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2 : 1;
  const qsizetype equals = argument.indexOf(QLatin1Char('='));
  return argument.mid(dashes, equals < 0 ? -1 : equals - dashes);
}

bool looksLikeOption(const QString& argument) { return argument.size() > 1 && argument[0] == QLatin1Char('-'); }

// An option as the user typed it ("-x", "--x"), for messages.
std::string asTyped(const QStringList& arguments, const QString& name) {
  for (const QString& argument : arguments) {
    if (optionName(argument) == name) {
      const qsizetype equals = argument.indexOf(QLatin1Char('='));
      return toBytes(equals < 0 ? argument : argument.left(equals));
    }
  }
  return "--" + toBytes(name);
}

// The options given, each once, and the arguments that are no option's
// value; or a problem in the command's own words.
struct Given {
  std::map<std::string, std::optional<std::string>> options;  // "--name" -> value
  std::vector<std::string> order;                              // "--name", as given
  std::vector<std::string> loose;                              // the other arguments

  bool has(const char* option) const { return options.contains(option); }
  const std::optional<std::string>& operator[](const char* option) const { return options.at(option); }
};

std::string readOptions(const std::vector<std::string>& arguments, Given& given) {
  QStringList typed;
  for (const std::string& a : arguments) typed << fromBytes(a);

  // Qt's parser knows no optional values: an option that takes one is
  // handed over with its value, or with kNoValue.
  QStringList list{QString::fromLatin1(kProgram)};
  bool optionsEnded = false;
  for (qsizetype i = 0; i < typed.size(); ++i) {
    const QString& argument = typed[i];
    const Option* option = optionsEnded ? nullptr : optionNamed(optionName(argument));
    optionsEnded = optionsEnded || argument == QLatin1String("--");
    const bool withValue = argument.contains(QLatin1Char('='));
    if (!option || withValue || option->takes == Takes::Nothing) {
      list << argument;
      continue;
    }
    list << QStringLiteral("--") + QLatin1String(option->name);
    if (option->takes == Takes::Value) {
      // The next argument is the value, whatever it looks like.
      if (i + 1 < typed.size()) list << typed[++i];
      continue;
    }
    if (i + 1 < typed.size() && !looksLikeOption(typed[i + 1])) {
      list << typed[++i];
    } else {
      list << QString(kNoValue);
    }
  }

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const Option& o : kOptions) {
    QCommandLineOption option(QString::fromLatin1(o.name));
    if (o.takes != Takes::Nothing) option.setValueName(QStringLiteral("VALUE"));
    parser.addOption(option);
  }
  if (!parser.parse(list)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      return "unknown option " + asTyped(typed, parser.unknownOptionNames().front());
    }
    // Qt names the option in quotes: "Missing value after '--code'."
    const QString error = parser.errorText();
    const qsizetype open = error.indexOf(QLatin1Char('\'')), close = error.lastIndexOf(QLatin1Char('\''));
    const QString quoted = open >= 0 && close > open ? error.mid(open + 1, close - open - 1) : QString();
    const std::string name = "--" + toBytes(optionName(quoted));
    if (error.startsWith(QLatin1String("Missing value"))) {
      if (name == "--measured") return "--measured needs the four measurements \"X1 Y1 X2 Y2\"";
      return "option " + name + " needs a value";
    }
    if (error.startsWith(QLatin1String("Unexpected value"))) return "option " + name + " takes no value";
    return error.toStdString();
  }
  for (const QString& name : parser.optionNames()) {
    const std::string option = "--" + toBytes(name);
    if (given.options.contains(option)) return "option " + option + " is given twice";
    std::optional<std::string> value;
    if (optionNamed(name)->takes != Takes::Nothing) {
      const QString v = parser.value(name);
      if (v != QString(kNoValue)) value = toBytes(v);
    }
    given.options[option] = value;
    given.order.push_back(option);
  }
  for (const QString& argument : parser.positionalArguments()) given.loose.push_back(toBytes(argument));
  return {};
}

Arguments wrong(std::string problem) {
  Arguments read{.mode = Mode::Wrong};
  read.problem = std::move(problem);
  return read;
}

// The file's checks: a name of a file (not a folder) whose extension
// chooses the output's format.
std::string fileProblem(const CommandLine& command) {
  const char* option = command.action == SheetAction::Pdf ? "--pdf" : "--png";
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
  if (command.action == SheetAction::Pdf && format != ".PDF") {
    return "--pdf needs a name ending in .pdf (or no extension), not " + command.file;
  }
  if (command.action == SheetAction::Picture && (!format || *format == ".PDF")) {
    return "--png needs a name ending in .png, .jpg, .bmp, .gif, .tif or .emf, not " + command.file;
  }
  return {};
}

Arguments sheet(const Given& given) {
  for (const char* option : kCalibrationOnly) {
    if (given.has(option)) {
      return wrong(std::string(option) + (std::string(option) == "--measured" ? " goes with --calibrate PRINTER"
                                                                              : " goes with --calibration PRINTER"));
    }
  }
  std::vector<SheetAction> outputs;
  for (const std::string& option : given.order) {
    if (option == "--pdf") outputs.push_back(SheetAction::Pdf);
    if (option == "--png") outputs.push_back(SheetAction::Picture);
    if (option == "--print") outputs.push_back(SheetAction::Print);
  }
  if (outputs.empty()) return wrong("say what to make of the sheet: --pdf FILE, --png FILE or --print [PRINTER]");
  if (outputs.size() > 1) return wrong("give only one of --pdf, --png and --print");
  Arguments read{.mode = Mode::Sheet};
  CommandLine& command = read.sheet;
  command.action = outputs.front();
  if (given.has("--csv")) {
    if (given.has("--description") || given.has("--code")) {
      return wrong("give either --csv FILE or --description and --code");
    }
    command.list = *given["--csv"];
    if (command.list.empty()) return wrong("--csv needs a file name");
    if (given.has("--first")) {
      const QString first = fromBytes(*given["--first"]);
      bool number = false;
      command.first_place = first.toInt(&number);
      if (!number || command.first_place < 1 || command.first_place > kLabelsPerSheet) {
        return wrong("--first needs a place of the sheet from 1 to 14, not " + *given["--first"]);
      }
    }
  } else {
    if (given.has("--first")) return wrong("--first goes with --csv");
    for (const char* needed : {"--description", "--code"}) {
      if (!given.has(needed)) return wrong(std::string("option ") + needed + " is missing");
    }
    command.description = *given["--description"];
    command.code = *given["--code"];
  }
  if (command.action == SheetAction::Print) {
    command.printer = given["--print"];
    if (command.printer && !platform::spooler::isPrinterName(*command.printer)) {
      return wrong("--print needs the name of a printer, not \"" + *command.printer + "\"");
    }
    return read;
  }
  command.file = *given[command.action == SheetAction::Pdf ? "--pdf" : "--png"];
  if (std::string problem = fileProblem(command); !problem.empty()) return wrong(problem);
  return read;
}

Arguments calibration(const Given& given) {
  int actions = 0;
  for (const char* option : kCalibrationOptions) actions += given.has(option);
  if (actions != 1) return wrong("give only one of --calibrate, --calibration and --calibration-window");
  for (const std::string& option : given.order) {
    if (option != "--measured" && option != "--reset" &&
        std::find(std::begin(kCalibrationOptions), std::end(kCalibrationOptions), option) ==
            std::end(kCalibrationOptions)) {
      return wrong("unknown option " + option + " with --calibrate or --calibration");
    }
  }
  for (const auto& [option, value] : given.options) {
    if (value && value->empty()) return wrong("option " + option + " needs a value, not \"\"");
  }
  Arguments read{.mode = Mode::Calibration};
  CalibrationCommand& command = read.calibration;
  if (given.has("--calibration-window")) {
    if (given.options.size() > 1) return wrong("--calibration-window takes no other option");
    command.action = CalibrationAction::Window;
    return read;
  }
  if (given.has("--calibrate")) {
    if (given.has("--reset")) return wrong("--reset goes with --calibration PRINTER");
    command.printer = given["--calibrate"];
    if (given.has("--measured")) {
      if (!command.printer) return wrong("--measured needs the printer's name: --calibrate PRINTER --measured ...");
      command.action = CalibrationAction::Keep;
      command.measured = *given["--measured"];
    } else {
      command.action = CalibrationAction::PrintSheet;
    }
    return read;
  }
  if (given.has("--measured")) return wrong("--measured goes with --calibrate PRINTER");
  command.printer = given["--calibration"];
  if (given.has("--reset")) {
    if (!command.printer) return wrong("--reset needs the printer's name: --calibration PRINTER --reset");
    command.action = CalibrationAction::Forget;
  } else {
    command.action = CalibrationAction::Show;
  }
  return read;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& arguments) {
  // Help and the version answer whatever else is given.
  for (const std::string& a : arguments) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return Arguments{.mode = Mode::Help};
  }
  for (const std::string& a : arguments) {
    if (a == "--") break;
    if (a == "--version") return Arguments{.mode = Mode::Version};
  }
  if (arguments.empty()) return Arguments{.mode = Mode::Window};

  Given given;
  if (std::string problem = readOptions(arguments, given); !problem.empty()) return wrong(problem);
  // One argument and no option: a list to open in the window (the
  // desktop's "Open with").
  if (given.options.empty() && given.loose.size() == 1) {
    Arguments read{.mode = Mode::Window};
    read.list = given.loose.front();
    return read;
  }
  // Two lists: the window opens one.
  if (given.options.empty() && given.loose.size() > 1) return wrong("unexpected argument " + given.loose[1]);
  if (!given.loose.empty()) return wrong("unexpected argument " + given.loose.front());
  for (const char* option : kCalibrationOptions) {
    if (given.has(option)) return calibration(given);
  }
  return sheet(given);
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
get it (--pdf), saved as the preview saves it (--png), or printed straight
on the printer (--print).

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
                      ~/Documents/labelsheet, as the window does, and the
                      command names that file)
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


}  // namespace app
