// labelsheet as a command: its arguments read, and the real program run as
// a script runs it, with no display and a desktop that asks for X11, against
// a private cupsd. What it saves is judged by independent readers (zxing-cpp
// for the barcodes, tesseract for the descriptions, poppler and emf2svg for
// the files) and what it prints by what reached the queue.

#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <regex>
#include <vector>

#include "app/arguments.h"
#include "app/command_line.h"
#include "readers.h"
#include "support/failing_folders.h"
#include "support/private_cupsd.h"
#include "support/scripted_services.h"

namespace {

namespace fs = std::filesystem;
using app::CommandLine;
using testing::HasSubstr;

// ---- the arguments -------------------------------------------------------------

// What the arguments ask for: a mode, or the sheet's output.
enum class Action { Window, Help, Version, Pdf, Picture, Print, Calibration, Wrong };

Action actionOf(const app::Arguments& read) {
  using Mode = app::Arguments::Mode;
  switch (read.mode) {
    case Mode::Window: return Action::Window;
    case Mode::Help: return Action::Help;
    case Mode::Version: return Action::Version;
    case Mode::Calibration: return Action::Calibration;
    case Mode::Wrong: return Action::Wrong;
    case Mode::Sheet: break;
  }
  switch (read.sheet.action) {
    case CommandLine::Action::Pdf: return Action::Pdf;
    case CommandLine::Action::Picture: return Action::Picture;
    case CommandLine::Action::Print: return Action::Print;
  }
  return Action::Wrong;
}

struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::string file;  // or the problem, for Wrong; the list, for Window
  std::optional<std::string> printer;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class CommandLineArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineArguments, AreReadAsTheCommandAsks) {
  const ArgumentsCase& c = GetParam();
  const app::Arguments read = app::parseArguments(c.arguments);
  EXPECT_EQ(actionOf(read), c.action) << read.problem;
  if (c.action == Action::Wrong) {
    EXPECT_THAT(read.problem, HasSubstr(c.file));
    return;
  }
  if (c.action == Action::Window) {
    EXPECT_EQ(read.list.value_or(""), c.file);
    return;
  }
  if (c.action == Action::Help || c.action == Action::Version || c.action == Action::Calibration) return;
  const CommandLine& command = read.sheet;
  EXPECT_EQ(command.description, "Caja");
  EXPECT_EQ(command.code, "ab-1");
  EXPECT_EQ(command.file, c.file);
  EXPECT_EQ(command.printer, c.printer);
}

const std::vector<std::string> kTexts{"--description", "Caja", "--code", "ab-1"};

std::vector<std::string> withTexts(std::vector<std::string> more) {
  std::vector<std::string> all = kTexts;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineArguments,
    testing::Values(
        ArgumentsCase{"pdf", withTexts({"--pdf", "out/labels.pdf"}), Action::Pdf, "out/labels.pdf", {}},
        ArgumentsCase{"pdf_without_extension", withTexts({"--pdf", "labels"}), Action::Pdf, "labels", {}},
        ArgumentsCase{"png_with_equals", withTexts({"--png=labels.png"}), Action::Picture, "labels.png", {}},
        ArgumentsCase{"jpg_by_png", withTexts({"--png", "labels.jpg"}), Action::Picture, "labels.jpg", {}},
        ArgumentsCase{"emf_by_png", withTexts({"--png", "labels.EMF"}), Action::Picture, "labels.EMF", {}},
        ArgumentsCase{"print_default", withTexts({"--print"}), Action::Print, "", std::nullopt},
        ArgumentsCase{"print_named", withTexts({"--print", "Office"}), Action::Print, "",
                      std::string("Office")},
        // CUPS names its queues in UTF-8: any such name is a printer's.
        ArgumentsCase{"print_named_outside_windows_1252", withTexts({"--print", "Druck-\xCE\xA9"}), Action::Print,
                      "", std::string("Druck-\xCE\xA9")},
        ArgumentsCase{"print_named_with_a_control", withTexts({"--print", "Office\x1B[2J"}), Action::Wrong,
                      "--print needs the name of a printer", {}},
        ArgumentsCase{"print_first",
                      {"--print", "Office", "--description", "Caja", "--code", "ab-1"},
                      Action::Print,
                      "",
                      std::string("Office")},
        ArgumentsCase{"print_default_first",
                      {"--print", "--description", "Caja", "--code", "ab-1"},
                      Action::Print,
                      "",
                      std::nullopt},
        ArgumentsCase{"help_wins", withTexts({"--bogus", "--help"}), Action::Help, "", {}},
        ArgumentsCase{"version", {"--version"}, Action::Version, "", {}},
        ArgumentsCase{"no_output", kTexts, Action::Wrong, "--pdf FILE, --png FILE or --print", {}},
        ArgumentsCase{"two_outputs", withTexts({"--pdf", "a.pdf", "--print"}), Action::Wrong, "only one", {}},
        ArgumentsCase{
            "no_code", {"--description", "Caja", "--pdf", "a.pdf"}, Action::Wrong, "--code is missing", {}},
        ArgumentsCase{"code_without_value",
                      {"--description", "Caja", "--pdf", "a.pdf", "--code"},
                      Action::Wrong,
                      "--code needs a value",
                      {}},
        ArgumentsCase{
            "twice", withTexts({"--code", "X", "--print"}), Action::Wrong, "--code is given twice", {}},
        ArgumentsCase{"unknown",
                      withTexts({"--pdf", "a.pdf", "--copies", "2"}),
                      Action::Wrong,
                      "unknown option --copies",
                      {}},
        ArgumentsCase{
            "stray", withTexts({"--pdf", "a.pdf", "extra"}), Action::Wrong, "unexpected argument extra", {}},
        ArgumentsCase{
            "pdf_as_picture", withTexts({"--pdf", "a.png"}), Action::Wrong, "--pdf needs a name", {}},
        ArgumentsCase{
            "picture_as_pdf", withTexts({"--png", "a.pdf"}), Action::Wrong, "--png needs a name", {}},
        ArgumentsCase{
            "picture_without_extension", withTexts({"--png", "a"}), Action::Wrong, "--png needs a name", {}},
        ArgumentsCase{
            "unknown_extension", withTexts({"--png", "a.jpeg"}), Action::Wrong, "--png needs a name", {}},
        ArgumentsCase{"empty_file", withTexts({"--pdf="}), Action::Wrong, "--pdf needs a file name", {}},
        // A file name is the file system's bytes, whatever their script.
        ArgumentsCase{"file_outside_code_page",
                      withTexts({"--pdf", "\xE6\xBC\xA2.pdf"}),
                      Action::Pdf,
                      "\xE6\xBC\xA2.pdf",
                      {}},
        ArgumentsCase{"folder_without_file_name", withTexts({"--pdf", "dir/"}), Action::Wrong,
                      "--pdf needs the name of a file, not of the folder dir/", {}},
        ArgumentsCase{"empty_printer", withTexts({"--print="}), Action::Wrong, "--print needs the name", {}},
        ArgumentsCase{"print_named_with_equals", withTexts({"--print=Office"}), Action::Print, "",
                      std::string("Office")},
        ArgumentsCase{"short_help", {"-h"}, Action::Help, "", {}},
        ArgumentsCase{"printer_not_after_print",
                      {"--description", "Caja", "Office", "--code", "ab-1", "--print"},
                      Action::Wrong,
                      "unexpected argument Office",
                      {}},
        ArgumentsCase{"two_printers", withTexts({"--print", "Office", "Shelves"}), Action::Wrong,
                      "unexpected argument Shelves", {}},
        ArgumentsCase{"print_twice", withTexts({"--print", "--print"}), Action::Wrong, "--print is given twice", {}},
        ArgumentsCase{"first_not_a_place", {"--csv", "l.csv", "--first", "x", "--print"}, Action::Wrong,
                      "--first needs a place of the sheet from 1 to 14, not x", {}},
        ArgumentsCase{"empty_list", {"--csv=", "--print"}, Action::Wrong, "--csv needs a file name", {}},
        // Every mode's arguments are read by the same parser.
        ArgumentsCase{"no_arguments_the_window", {}, Action::Window, "", {}},
        ArgumentsCase{"a_list_opens_the_window", {"pedido.csv"}, Action::Window, "pedido.csv", {}},
        ArgumentsCase{"a_list_after_the_end_of_options", {"--", "-pedido.csv"}, Action::Window, "-pedido.csv", {}},
        ArgumentsCase{"two_lists", {"a.csv", "b.csv"}, Action::Wrong, "unexpected argument b.csv", {}},
        ArgumentsCase{"calibration", {"--calibration"}, Action::Calibration, "", {}},
        ArgumentsCase{"reset_without_calibration", withTexts({"--print", "--reset"}), Action::Wrong,
                      "--reset goes with --calibration PRINTER", {}},
        // An option is named as it was typed.
        ArgumentsCase{"unknown_short_option", withTexts({"--print", "-x"}), Action::Wrong, "unknown option -x", {}},
        ArgumentsCase{"flag_with_a_value", {"--calibration-window=yes"}, Action::Wrong,
                      "option --calibration-window takes no value", {}},
        // A name that is not UTF-8 is the file system's all the same, byte for byte.
        ArgumentsCase{"file_not_utf8", withTexts({"--pdf", "caf\xE9.pdf"}), Action::Pdf, "caf\xE9.pdf", {}},
        ArgumentsCase{"list_not_utf8", {"caf\xE9.csv"}, Action::Window, "caf\xE9.csv", {}}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// ---- the program ---------------------------------------------------------------

constexpr const char* kQueue = "A4Narrow600";
constexpr const char* kOtherQueue = "Shelves";
constexpr const char* kDescription = "CAJA DE TORNILLOS";
constexpr const char* kCode = "AB-123";

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::vector<std::string> sheetOf(std::vector<std::string> output) {
  std::vector<std::string> all{"--description", "Caja de tornillos", "--code", "ab-123"};
  all.insert(all.end(), output.begin(), output.end());
  return all;
}

// The page files of any job in a folder.
int pageFilesIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    count += entry.path().filename().string().find("_tk_print_preview_") != std::string::npos;
  }
  return count;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// A picture of the printer's printable area (203 x 287 mm, 3.5 mm and 5 mm
// from the sheet's corner), at any scale: the labels whose barcode reads
// the code, and those whose description reads the description.
struct Labels {
  int barcodes = 0;
  int descriptions = 0;
};

Labels readLabels(const QImage& page, const std::string& folder) {
  const double sx = page.width() / 203.0, sy = page.height() / 287.0;
  const auto area = [&](double col, double row, double width, double height) {
    return page.copy(QRect(static_cast<int>((col - 3.5) * sx), static_cast<int>((row - 5) * sy),
                           static_cast<int>(width * sx), static_cast<int>(height * sy)));
  };
  Labels read;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      read.barcodes +=
          barcode_testing::readWithZxing(barcode_testing::padWithWhite(area(col, 30 + 35 * k, 80, 14), 40),
                                         "Code39") == kCode;
      // The description's line, at about 300 dots per inch.
      const std::string line = folder + "description.png";
      area(col - 1, 25 + 35 * k - 1, 88, 5)
          .scaledToHeight(60, Qt::SmoothTransformation)
          .save(QString::fromStdString(line));
      const auto ocr = barcode_testing::runProgram("tesseract", {line, "stdout", "--psm", "7"});
      read.descriptions += trimmed(ocr.out) == kDescription;
    }
  }
  return read;
}

class Command : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue(kQueue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.addQueue(kOtherQueue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.setDefault(kQueue));
    folder = services.temp + "work/";
    temp = services.temp + "temp/";
    runtime = services.temp + "runtime/";
    fs::create_directories(folder);
    fs::create_directories(temp);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
  }

  // The program as a script on a machine without a display runs it, in
  // cwd (the work folder when empty); a desktop's choice of X11 does not
  // hold it.
  Outcome run(const std::vector<std::string>& arguments, const std::string& cwd = {},
              const std::string& tmpdir = {}, const std::string& program = LABELSHEET_PROGRAM) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmpdir.empty() ? temp : tmpdir));
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(cupsd.server()));
    // A session's runtime folder, as a desktop gives one: without it Qt
    // makes one in the temporary folder, which is then not the program's.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(cwd.empty() ? folder : cwd));
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    process.start(QString::fromStdString(program), list);
    Outcome result;
    if (!process.waitForFinished(120000)) return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
  }

  testing_support::ScriptedServices services;  // a private folder
  testing_support::PrivateCupsd cupsd;
  std::string folder;  // the current folder of the program
  std::string temp;    // its temporary folder
  std::string runtime;
};

TEST_F(Command, HelpAndVersionAnswerOnStandardOutput) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "labelsheet 1.0.0\n");
  EXPECT_EQ(version.err, "");

  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_THAT(help.out, HasSubstr("--description TEXT --code CODE --pdf FILE"));
  for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "}) {
    EXPECT_THAT(help.out, HasSubstr(status)) << "exit status" << status;
  }
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{}) << "nothing is written";
}

// The printing system's library is loaded only once a printer is asked for:
// answering --version or --help, or refusing a command line, does not load
// it. The dynamic loader's own record of the files it opened tells.
TEST_F(Command, OnlyAJobThatUsesAPrinterLoadsThePrintingSystemsLibrary) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool loads;
  };
  const Case cases[] = {{{"--version"}, 0, false},
                        {{"--help"}, 0, false},
                        {{"--description", "Caja"}, 2, false},
                        {sheetOf({"--print"}), 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const std::string record = services.temp + "loader/";
    fs::remove_all(record);
    fs::create_directories(record);
    std::vector<std::string> command{"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + record + "files",
                                     LABELSHEET_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const Outcome r = run(command, {}, {}, "env");
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string opened;
    for (const auto& file : fs::directory_iterator(record)) {
      std::ifstream in(file.path());
      opened.append(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_THAT(opened, HasSubstr("libQt6Core.so")) << "the loader's record is read";
    EXPECT_EQ(opened.find("libcups.so") != std::string::npos, c.loads);
  }
}

// A machine whose libcups cannot be loaded has no printing system: a printer
// is out of reach and said to be, and a PDF is still made (for the built-in
// printer, which stands in without one).
TEST_F(Command, WithoutTheLibraryOfThePrintingSystemAPrinterIsOutOfReachAndAPdfIsMade) {
  const std::string broken = services.temp + "broken-libraries/";
  fs::create_directories(broken);
  std::ofstream(broken + "libcups.so.2") << "not a library";
  const std::string environment = "LD_LIBRARY_PATH=" + broken;

  std::vector<std::string> print{environment, LABELSHEET_PROGRAM};
  for (const std::string& a : sheetOf({"--print", kQueue})) print.push_back(a);
  const Outcome printed = run(print, {}, {}, "env");
  EXPECT_EQ(printed.status, 4);
  EXPECT_THAT(printed.err, HasSubstr("the printing system (CUPS at libcups.so.2) cannot be reached"));

  std::vector<std::string> pdf{environment, LABELSHEET_PROGRAM};
  for (const std::string& a : sheetOf({"--pdf", "labels.pdf"})) pdf.push_back(a);
  const Outcome made = run(pdf, {}, {}, "env");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(made.out, "labels.PDF\n");
  EXPECT_THAT(barcode_testing::runProgram("pdftotext", {folder + "labels.PDF", "-"}).out,
              HasSubstr("CAJA DE TORNILLOS"));
}

// The man page as a reader sees it, in lower case, with single blanks.
std::string renderedManPage() {
  const auto man =
      barcode_testing::runProgram("groff", {"-man", "-Tascii", "-P", "-cbou", "-rHY=0", "-rLL=1000n",
                                            LABELSHEET_SOURCE_DIR "/resources/labelsheet.1"});
  std::string text;
  for (char c : man.out) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

TEST(ManPage, DocumentsEveryOptionAndExitStatusOfHelp) {
  const std::string man = renderedManPage();
  ASSERT_THAT(man, HasSubstr("exit status"));
  std::istringstream help(app::usageText());
  std::vector<std::string> statuses;
  int options = 0;
  bool inStatuses = false;
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("  -", 0) == 0) {  // "  --pdf FILE   what it does"
      const std::string option = line.substr(2, line.find("  ", 2) - 2);
      std::string lower;
      for (char c : option) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_THAT(man, HasSubstr(lower));
      ++options;
    }
    if (line == "Exit status:") inStatuses = true;
    if (!inStatuses) continue;
    if (line.size() > 5 && line.rfind("  ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[2]))) {
      statuses.push_back(line.substr(2, 1) + " " + line.substr(5));
    } else if (!statuses.empty() && line.rfind("     ", 0) == 0) {
      statuses.back() += " " + line.substr(5);
    }
  }
  EXPECT_EQ(options, 14);
  ASSERT_EQ(statuses.size(), 6u);
  for (const std::string& status : statuses) {
    std::string lower;
    for (char c : status) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_THAT(man, HasSubstr(lower));
  }
}

TEST_F(Command, PdfHoldsFourteenLabelsOfTheCodeWithTheDescriptionInPlaceOfAnEarlierFile) {
  std::ofstream(folder + "labels.PDF") << "an earlier sheet's";
  const Outcome r = run(sheetOf({"--pdf", "labels.pdf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Saved as the preview saves a PDF: the extension upper case.
  EXPECT_EQ(r.out, "labels.PDF\n");
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"labels.PDF"})) << "only the file asked for";
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{})
      << "the page file is deleted as the preview deletes it, the barcode picture with its folder";

  const auto info = barcode_testing::runProgram("pdfinfo", {folder + "labels.PDF"});
  EXPECT_THAT(info.out, HasSubstr("Pages:           1"));
  // The whole A4 sheet, as the printer gets it: the printable area (at 300
  // dpi) 3.5 mm and 5 mm from its corner.
  EXPECT_THAT(info.out, HasSubstr("595 x 842 pts (A4)"));
  ASSERT_EQ(barcode_testing::runProgram("pdftoppm", {"-r", "300", "-png", "-singlefile", "-x", "41", "-y", "59",
                                                     "-W", "2398", "-H", "3390", folder + "labels.PDF",
                                                     services.temp + "page"})
                .status,
            0);
  const QImage page(QString::fromStdString(services.temp + "page.png"));
  ASSERT_FALSE(page.isNull());
  const Labels read = readLabels(page, services.temp);
  EXPECT_EQ(read.barcodes, 14);
  EXPECT_EQ(read.descriptions, 14);
}

TEST_F(Command, PdfIsTheDocumentThePrinterGetsWithItsTextFontAndOnePicture) {
  const Outcome r = run(sheetOf({"--pdf", "sheet"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sheet.PDF\n");
  const std::string pdf = folder + "sheet.PDF";
  // The descriptions as text, in a subset of their font named as one.
  const auto text = barcode_testing::runProgram("pdftotext", {pdf, "-"});
  std::size_t descriptions = 0;
  for (std::size_t at = text.out.find(kDescription); at != std::string::npos;
       at = text.out.find(kDescription, at + 1)) {
    ++descriptions;
  }
  EXPECT_EQ(descriptions, 14u) << text.out;
  const auto fonts = barcode_testing::runProgram("pdffonts", {pdf});
  EXPECT_THAT(fonts.out, testing::ContainsRegex("[A-Z]{6}\\+WineTahomaBold +CID TrueType +Identity-H +yes +yes +yes"))
      << fonts.out;
  // The barcode picture once, at its own size: AB-123 in Code 39 at one
  // pixel a module is 103 x 110 pixels with its text (the job's picture,
  // which the command removes with its folder).
  const QSize own(103, 110);
  const auto images = barcode_testing::runProgram("pdfimages", {"-list", pdf});
  std::istringstream lines(images.out);
  std::set<std::string> objects;
  int drawn = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
    if (row.size() < 11 || row[0] != "1") continue;
    ++drawn;
    objects.insert(row[10]);
    EXPECT_EQ(row[3] + "x" + row[4], std::to_string(own.width()) + "x" + std::to_string(own.height()));
    EXPECT_EQ(row[8], "image") << "not JPEG";
    EXPECT_EQ(row[9], "no") << "not interpolated";
  }
  EXPECT_EQ(drawn, 14);
  EXPECT_EQ(objects.size(), 1u);
  EXPECT_EQ(barcode_testing::runProgram("qpdf", {"--check", pdf}).status, 0);
  // The frame where the printer puts it on the sheet, at 600 dpi: the top
  // line 20 mm from the top edge, the left one 10 mm from the left edge.
  ASSERT_EQ(barcode_testing::runProgram("pdftoppm", {"-r", "600", "-gray", "-png", "-singlefile", "-x", "0", "-y",
                                                     "0", "-W", "600", "-H", "600", pdf, services.temp + "corner"})
                .status,
            0);
  const QImage corner(QString::fromStdString(services.temp + "corner.png"));
  ASSERT_FALSE(corner.isNull());
  const auto lineCentre = [&](bool horizontal) {
    int first = -1, last = -1;
    for (int at = 0; at < 600; ++at) {
      if (qGray(horizontal ? corner.pixel(400, at) : corner.pixel(at, 550)) < 128) {
        if (first < 0) first = at;
        last = at;
      }
    }
    return (first + last + 1) / 2.0;
  };
  EXPECT_NEAR(lineCentre(true), 20 * 600 / 25.4, 1.6);
  EXPECT_NEAR(lineCentre(false), 10 * 600 / 25.4, 1.6);
}

TEST_F(Command, PictureFormatsAreChosenAndNamedAsThePreviewSavesThem) {
  struct Case {
    const char* given;
    const char* written;
    const char* format;  // as Qt's reader names it; "" for a page file
  };
  const Case cases[] = {
      {"labels.png", "labels_0001.PNG", "png"},
      {"sheet.jpg", "sheet_0001.JPG", "jpeg"},
      {"sheet.Tif", "sheet_0001.TIF", "tiff"},
      {"page.emf", "page_0001.EMF", ""},
  };
  fs::create_directories(folder + "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Outcome r = run(sheetOf({"--png", std::string("out/") + c.given}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("out/") + c.written + "\n");
    const std::string file = folder + "out/" + c.written;
    ASSERT_TRUE(fs::exists(file));
    if (*c.format) {
      QImageReader reader(QString::fromStdString(file));
      EXPECT_EQ(reader.format().toStdString(), c.format);
      if (std::string(c.format) == "png") {
        const Labels read = readLabels(reader.read(), services.temp);
        EXPECT_EQ(read.barcodes, 14);
        EXPECT_EQ(read.descriptions, 14);
      }
    } else {
      // The recorded page, as an independent EMF reader sees it.
      const auto svg =
          barcode_testing::runProgram("emf2svg-conv", {"-i", file, "-o", services.temp + "page.svg"});
      EXPECT_EQ(svg.status, 0);
      std::ifstream in(services.temp + "page.svg");
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_THAT(text, HasSubstr(kDescription));
    }
  }
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"out"});
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
}

TEST_F(Command, PrintLandsOneJobOfOnePageOnThePrinterNamedOrTheDefault) {
  struct Case {
    std::vector<std::string> output;
    const char* queue;
  };
  const Case cases[] = {{{"--print"}, kQueue}, {{"--print", kOtherQueue}, kOtherQueue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    const std::size_t before = cupsd.printedFiles().size();
    const Outcome r = run(sheetOf(c.output));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(cupsd.waitForJobs());
    const std::vector<std::string> printed = cupsd.printedFiles();
    ASSERT_EQ(printed.size(), before + 1) << "one job";
    EXPECT_THAT(fs::path(printed.back()).filename().string(),
                testing::StartsWith(std::string(c.queue) + "-"));
    const auto info = barcode_testing::runProgram("pdfinfo", {printed.back()});
    EXPECT_THAT(info.out, HasSubstr("Pages:           1"));
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{}) << "printing writes no file";
    EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
  }
  // The printed page: the printable area of the sheet at 600 dpi, seen at 150.
  ASSERT_EQ(barcode_testing::runProgram(
                "pdftoppm", {"-r", "150", "-png", "-singlefile", "-x", "21", "-y", "30", "-W", "1199", "-H",
                             "1695", cupsd.printedFiles().back(), services.temp + "printed"})
                .status,
            0);
  const Labels read =
      readLabels(QImage(QString::fromStdString(services.temp + "printed.png")), services.temp);
  EXPECT_EQ(read.barcodes, 14);
}

// A queue that makes two copies unless told otherwise still gives one sheet
// a print: the document holds the copies asked for, and the job says 1.
TEST_F(Command, PrintGivesOneSheetOnAQueueWhoseDefaultIsTwoCopies) {
  ASSERT_TRUE(cupsd.addQueue("TwoCopies", LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                             {"media-default=iso_a4_210x297mm", "copies-default=2"}));
  const std::size_t before = cupsd.printedFiles().size();
  const Outcome r = run(sheetOf({"--print", "TwoCopies"}));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(cupsd.waitForJobs());
  const std::vector<std::string> printed = cupsd.printedFiles();
  ASSERT_EQ(printed.size(), before + 1) << "one job";
  EXPECT_THAT(barcode_testing::runProgram("pdfinfo", {printed.back()}).out, HasSubstr("Pages:           1"));
  std::ifstream copies(fs::path(printed.back()).replace_extension(".copies"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copies), {}), "1");
}

// With the printing system stopped, a printer named is said to be out of
// reach, not missing; the default printer is then the built-in one, and
// the command names the file it wrote.
TEST_F(Command, WithoutThePrintingSystemAPrinterIsOutOfReachAndTheBuiltInPrinterNamesItsFile) {
  const std::string server = cupsd.server();
  cupsd.stop();
  const Outcome named = run(sheetOf({"--print", kQueue}));
  EXPECT_EQ(named.status, 4) << named.err;
  EXPECT_THAT(named.err, HasSubstr("labelsheet: no sheet was made: the printing system (CUPS at " + server +
                                   ") cannot be reached"));
  EXPECT_THAT(named.err, testing::Not(HasSubstr("there is no printer named")));

  const std::string home = services.temp + "home";
  fs::create_directories(home);
  const Outcome builtin = run({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", LABELSHEET_PROGRAM,
                               "--description", "Caja", "--code", "A1", "--print"},
                              {}, {}, "env");
  ASSERT_EQ(builtin.status, 0) << builtin.err;
  const std::smatch found = [&] {
    std::smatch m;
    std::regex_search(builtin.out, m, std::regex("written as the PDF file (.+\\.pdf) "));
    return m;
  }();
  ASSERT_EQ(found.size(), 2u) << builtin.out;
  const std::string written = found[1];
  EXPECT_EQ(written.rfind(home + "/Documents/labelsheet/labelsheet-", 0), 0u) << written;
  EXPECT_THAT(barcode_testing::runProgram("pdfinfo", {written}).out, HasSubstr("Pages:           1"));
}

// A nightly job started in a folder it may not write to (or should not
// litter, such as the home folder) still makes its sheet: the barcode
// picture is the command's own business.
TEST_F(Command, RunInAReadOnlyFolderWritesOnlyTheFileAskedFor) {
  testing_support::ReadOnlyFolder readOnly(services.temp, "readonly");
  readOnly.record();
  const Outcome r = run(sheetOf({"--pdf", folder + "x.pdf"}), readOnly.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, folder + "x.PDF\n");
  EXPECT_EQ(filesIn(readOnly.path()), std::vector<std::string>{});
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"x.PDF"});
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
}

TEST_F(Command, EachBadInputSaysWhyExitsWithItsCodeLeavesNoFileAndPrintsNothing) {
  testing_support::ReadOnlyFolder readOnly(services.temp, "readonly");
  readOnly.record();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> said;  // each on standard error
    std::string tmpdir = {};        // "" the private temporary folder
  };
  const std::string longDescription(36, 'D');
  const Case cases[] = {
      {"description_too_long",
       {"--description", longDescription, "--code", "A", "--pdf", "x.pdf"},
       3,
       {"labelsheet: the description \"" + longDescription +
        "\" has 36 characters; the labels take at most 35"}},
      {"code_too_long",
       {"--description", "D", "--code", "1234567890123", "--pdf", "x.pdf"},
       3,
       {"has 13 characters; the labels take at most 12"}},
      {"description_outside_code_page",
       {"--description", "\xE6\xBC\xA2", "--code", "A", "--pdf", "x.pdf"},
       3,
       {"has characters outside Windows-1252"}},
      {"code_outside_code_39",
       {"--description", "D", "--code", "ab*1", "--pdf", "x.pdf"},
       3,
       {"the code \"AB*1\" cannot be drawn in Code 39"}},
      {"accented_code",
       {"--description", "D", "--code", "\xC3\xB1u", "--pdf", "x.pdf"},
       3,
       {"the code \"\xC3\x91U\" cannot be drawn in Code 39"}},
      {"description_with_escape",
       {"--description", "Caja\x1B[2J", "--code", "A", "--pdf", "x.pdf"},
       3,
       {"labelsheet: the description \"Caja\\x1B[2J\" has a control character (\\x1B) at character 5"}},
      {"description_with_line_break",
       {"--description", "Dos\nlineas", "--code", "A", "--pdf", "x.pdf"},
       3,
       {"labelsheet: the description \"Dos\\x0Alineas\" has a control character (\\x0A) at character 4"}},
      {"code_with_undefined_windows_1252_character",
       {"--description", "D", "--code", "A\xC2\x81", "--pdf", "x.pdf"},
       3,
       {"labelsheet: the code \"A\\x81\" has a control character (\\x81) at character 2"}},
      {"usage",
       {"--description", "D", "--code", "A", "--pdf", "x.txt"},
       2,
       {"labelsheet: --pdf needs a name ending in .pdf", "labelsheet: try 'labelsheet --help'"}},
      {"missing_printer",
       sheetOf({"--print", "Nowhere"}),
       4,
       {"labelsheet: Error!: Printer Configuration Failed! (001)",
        "labelsheet: no sheet was made: there is no printer named \"Nowhere\""}},
      {"missing_folder",
       sheetOf({"--pdf", "missing/x.pdf"}),
       5,
       {"labelsheet: PDF document cannot be saved: missing/x.PDF | ", "labelsheet: the sheet was not saved"}},
      {"read_only_folder",
       sheetOf({"--png", readOnly.path() + "x.png"}),
       5,
       {"The pages could not all be saved: " + readOnly.path() + "x_0001.PNG",
        "labelsheet: the sheet was not saved"}},
      {"temporary_folder_not_writable",
       sheetOf({"--print"}),
       5,
       {"labelsheet: no sheet was made: no folder of its own could be made in " + readOnly.path()},
       readOnly.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder + "BarCode.png") << "an earlier sheet's";
    const std::size_t printed = cupsd.printedFiles().size();
    const Outcome r = run(c.arguments, {}, c.tmpdir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& said : c.said) EXPECT_THAT(r.err, HasSubstr(said));
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << "no escape reaches the terminal";
    EXPECT_THAT(r.err, testing::Not(HasSubstr("QStandardPaths"))) << "only the command's own lines";
    const std::vector<std::string> left = filesIn(folder);
    EXPECT_EQ(left, std::vector<std::string>{"BarCode.png"}) << "no other file";
    EXPECT_EQ(testing_support::readFileBytes(folder + "BarCode.png"), "an earlier sheet's")
        << "the command never touches a picture of the window's";
    EXPECT_EQ(filesIn(readOnly.path()), std::vector<std::string>{});
    EXPECT_EQ(pageFilesIn(temp), 0) << "no page file is left behind";
    ASSERT_TRUE(cupsd.waitForJobs());
    EXPECT_EQ(cupsd.printedFiles().size(), printed) << "nothing is printed";
  }
}

// ---- lists ------------------------------------------------------------------------

// The code each of the fourteen places of a rendered page reads, left to
// right, then down ("" for a place without a barcode). The page is the
// whole A4 sheet or the printable area the PDF writer left of it.
std::vector<std::string> codesByPlace(const QImage& page, double pageWidthMm) {
  const bool wholeSheet = pageWidthMm > 205;
  const double mm = page.width() / pageWidthMm;
  const double left = wholeSheet ? 0 : 3.5, top = wholeSheet ? 0 : 5;
  std::vector<std::string> codes;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      const QImage label = page.copy(QRect(static_cast<int>((col - left) * mm),
                                           static_cast<int>((30 + 35 * k - top) * mm),
                                           static_cast<int>(80 * mm), static_cast<int>(14 * mm)));
      codes.push_back(
          barcode_testing::readWithZxing(barcode_testing::padWithWhite(label, 40), "Code39").value_or(""));
    }
  }
  return codes;
}

// The pages of a PDF rendered at 150 dots per inch, with the page width in mm.
std::vector<std::pair<QImage, double>> renderedPages(const std::string& pdf, const std::string& folder) {
  const auto rendered = barcode_testing::runProgram("pdftoppm", {"-r", "150", "-png", pdf, folder + "page"});
  std::vector<std::pair<QImage, double>> pages;
  if (rendered.status != 0) return pages;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("page-", 0) == 0) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    QImage image(QString::fromStdString(file));
    pages.emplace_back(image, image.width() / 150.0 * 25.4);
    fs::remove(file);
  }
  return pages;
}

class ListCommand : public Command {
 protected:
  // A list of count labels "Caja N" / "L-N", written as a Spanish
  // spreadsheet writes it: a header, semicolons, CR LF, Windows-1252.
  std::string writeList(int count) {
    std::string csv = "Descripci\xF3n;C\xF3" "digo;Copias\r\n";
    for (int i = 1; i <= count; ++i) csv += "Caja " + std::to_string(i) + ";l-" + std::to_string(i) + ";1\r\n";
    const std::string file = folder + "list.csv";
    std::ofstream(file, std::ios::binary) << csv;
    return file;
  }
  static std::string codeOf(int label) { return "L-" + std::to_string(label); }
};

TEST_F(ListCommand, ThirtyLabelsFillThreeSheetsInTheLayoutsOrder) {
  const Outcome r = run({"--csv", writeList(30), "--pdf", "labels.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "labels.PDF\n");
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"labels.PDF", "list.csv"}));
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{}) << "the pictures go with the job's folder";

  const auto pages = renderedPages(folder + "labels.PDF", services.temp);
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::vector<std::string> expected;
    for (int place = 0; place < 14; ++place) {
      const int label = static_cast<int>(page) * 14 + place + 1;
      expected.push_back(label <= 30 ? codeOf(label) : "");
    }
    EXPECT_EQ(codesByPlace(pages[page].first, pages[page].second), expected);
    // Each label's own description, as text on its page.
    const std::string number = std::to_string(page + 1);
    const std::string text =
        barcode_testing::runProgram("pdftotext", {"-f", number, "-l", number, folder + "labels.PDF", "-"}).out;
    for (int place = 0; place < 14; ++place) {
      const int label = static_cast<int>(page) * 14 + place + 1;
      if (label > 30) break;
      EXPECT_TRUE(std::regex_search(text, std::regex("CAJA " + std::to_string(label) + "(?![0-9])")))
          << "label " << label << " in " << text;
    }
  }
}

TEST_F(ListCommand, ALongListCountsItsPagesOnATerminalAndNowhereElse) {
  const std::string list = writeList(60);  // 5 sheets
  const Outcome piped = run({"--csv", list, "--pdf", "labels.pdf"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "a script's standard error gets no progress";
  EXPECT_EQ(piped.out, "labels.PDF\n");

  // On a terminal (script(1) gives the command one), one line is
  // rewritten page by page and cleared at the end, leaving the terminal
  // as it was; the files are named as ever.
  const std::string command = std::string("'") + LABELSHEET_PROGRAM + "' --csv '" + list +
                              "' --pdf terminal.pdf >named.txt";
  const Outcome terminal = run({"-q", "-e", "-c", command, "/dev/null"}, {}, {}, "script");
  ASSERT_EQ(terminal.status, 0) << terminal.out << terminal.err;
  std::string expected;
  for (int page = 1; page <= 5; ++page) expected += "\rlabelsheet: page " + std::to_string(page) + " of 5";
  EXPECT_EQ(terminal.out, expected + "\r\033[K");
  std::ifstream named(folder + "named.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(named), {}), "terminal.PDF\n");
}

TEST_F(ListCommand, FirstLeavesTheEarlierPlacesOfTheFirstSheetEmpty) {
  const Outcome r = run({"--csv", writeList(12), "--first", "5", "--pdf", "sheet.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto pages = renderedPages(folder + "sheet.PDF", services.temp);
  ASSERT_EQ(pages.size(), 2u);
  std::vector<std::string> expected(4, "");
  for (int label = 1; label <= 10; ++label) expected.push_back(codeOf(label));
  EXPECT_EQ(codesByPlace(pages[0].first, pages[0].second), expected);
  expected.assign(14, "");
  expected[0] = codeOf(11);
  expected[1] = codeOf(12);
  EXPECT_EQ(codesByPlace(pages[1].first, pages[1].second), expected);
}

TEST_F(ListCommand, ABadListSaysWhereAndWritesOrPrintsNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string list;  // written to list.csv; "" none
    int status;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"bad_rows",
       {"--csv", "list.csv", "--pdf", "x.pdf"},
       "Caja;A-1\nTubo;a*b\nTuerca;A-2;0\n",
       3,
       {"list.csv, line 2, column 2 (code): the code \"A*B\" cannot be drawn in Code 39",
        "list.csv, line 3, column 3 (copies)", "list.csv: 2 rows are wrong", "nothing was saved or printed"}},
      {"no_label", {"--csv", "list.csv", "--print"}, "descripcion;codigo\r\n\r\n", 3,
       {"list.csv: there is no label in the list"}},
      {"missing_file", {"--csv", "missing.csv", "--pdf", "x.pdf"}, "", 5,
       {"the list missing.csv cannot be read: there is no such file"}},
      {"first_out_of_range", {"--csv", "list.csv", "--first", "15", "--pdf", "x.pdf"}, "Caja;A-1\n", 2,
       {"--first needs a place of the sheet from 1 to 14, not 15"}},
      {"list_and_texts", {"--csv", "list.csv", "--code", "A", "--pdf", "x.pdf"}, "Caja;A-1\n", 2,
       {"give either --csv FILE or --description and --code"}},
      {"first_without_list", {"--description", "D", "--code", "A", "--first", "2", "--print"}, "", 2,
       {"--first goes with --csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (!c.list.empty()) std::ofstream(folder + "list.csv", std::ios::binary) << c.list;
    const std::size_t printed = cupsd.printedFiles().size();
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& said : c.said) EXPECT_THAT(r.err, HasSubstr(said));
    EXPECT_EQ(filesIn(folder), c.list.empty() ? std::vector<std::string>{} : std::vector<std::string>{"list.csv"});
    EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
    ASSERT_TRUE(cupsd.waitForJobs());
    EXPECT_EQ(cupsd.printedFiles().size(), printed) << "nothing is printed";
  }
}

// Each kind of list a user may give, from tests/data/lists: the PDF holds
// exactly its labels, in the file's order, their codes read by zxing and
// their descriptions found in the page's text.
TEST_F(ListCommand, EachKindOfListPrintsExactlyItsLabelsInOrder) {
  struct Case {
    const char* file;
    std::vector<std::string> codes;         // place by place
    std::vector<std::string> descriptions;  // UTF-8, as pdftotext gives them
    std::string said = {};                  // on standard error; "" nothing
  };
  const Case cases[] = {
      {"header_capitals.csv", {"AB-2", "AB-3"}, {"CAJA", "TUBO"}},
      {"header_english_capitals.csv", {"AB-2"}, {"CAJA"}},
      {"header_accents_copies.csv", {"AB-3", "AB-3"}, {"TUBO"}},
      {"header_extra_columns.csv", {"AB-4", "AB-5"}, {"CAJA", "TUBO"},
       "labelsheet: list.csv: the columns \"precio\" and \"stock\" of the header are ignored\n"},
      {"inch_mark_first.csv", {"AB-7", "AB-7", "AB-7", "AB-8"}, {"TUBO 1/2\"", "CODO"}},
      {"quoted_line_break_lf.csv", {"B-2", "B-3"}, {"DOS LINEAS", "CAJA"}},
      {"utf16le_bom.csv", {"U-1"}, {"CAJA \xC3\x91" "AND\xC3\x9A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(std::string(LABELSHEET_TEST_DATA "/lists/") + c.file, folder + "list.csv");
    const Outcome r = run({"--csv", "list.csv", "--pdf", "labels.pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.said);
    const auto pages = renderedPages(folder + "labels.PDF", services.temp);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> expected = c.codes;
    expected.resize(14, "");
    EXPECT_EQ(codesByPlace(pages[0].first, pages[0].second), expected);
    const std::string text = barcode_testing::runProgram("pdftotext", {folder + "labels.PDF", "-"}).out;
    for (const std::string& description : c.descriptions) EXPECT_THAT(text, HasSubstr(description));
  }
}

// Each kind of list refused: exit 3, one short message naming the line and
// the column, no control character on the terminal, nothing written.
TEST_F(ListCommand, EachKindOfBadListIsRefusedInAShortMessage) {
  struct Case {
    const char* file;
    std::string said;
  };
  const Case cases[] = {
      {"header_without_code.csv", "labelsheet: list.csv, line 1: the header names no code column\n"},
      {"fields_too_many.csv", "labelsheet: list.csv, line 2, column 4: \"nota\" is a field too many"},
      {"mixed_encoding.csv", "labelsheet: list.csv, line 2: UTF-8 is mixed with another encoding here"},
      {"control_escape.csv",
       "labelsheet: list.csv, line 2, column 1 (description): the description \"\\x1B[2JCaja\" has a control "
       "character (\\x1B) at character 1"},
      {"control_nul.csv", "labelsheet: list.csv, line 2, column 1 (description): the description \"Ca\\x00ja\""},
      {"control_undefined_1252.csv", "(\\x81) at character 4"},
      {"binary.csv", "labelsheet: list.csv is not a list: it is not a text file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(std::string(LABELSHEET_TEST_DATA "/lists/") + c.file, folder + "list.csv");
    const std::size_t printed = cupsd.printedFiles().size();
    const Outcome r = run({"--csv", "list.csv", "--print"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(c.said));
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    for (const char ch : r.err) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << r.err;
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"list.csv"});
    EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
    ASSERT_TRUE(cupsd.waitForJobs());
    EXPECT_EQ(cupsd.printedFiles().size(), printed) << "nothing is printed";
  }
}

// ---- every way out clean, outputs all or nothing ----------------------------------

// Every job the private scheduler knows of, finished ones included.
std::string jobsOf(const testing_support::PrivateCupsd& cupsd) {
  return barcode_testing::runProgram("lpstat", {"-h", cupsd.server(), "-W", "all", "-o"}).out;
}

// A long list to a PDF, to pictures and to the printer, each killed by each
// signal at a point of its work (making pictures, recording or printing
// pages, saving): nothing of the program stays in the temporary folder or
// the work folder, the earlier output is as it was, and no job reaches the
// queue. The process ends by the signal.
TEST_F(ListCommand, ASignalAtAnyMomentLeavesNoFileKeepsTheEarlierOutputAndQueuesNoJob) {
  const std::string list = writeList(6000);
  struct Mode {
    const char* name;
    std::vector<std::string> output;
    std::string earlier;  // the user's file that must stay as it was; "" none
  };
  const Mode modes[] = {{"pdf", {"--pdf", "labels.pdf"}, "labels.PDF"},
                        {"png", {"--png", "labels.png"}, "labels_0001.PNG"},
                        {"print", {"--print"}, ""}};
  const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
  const int delays[] = {300, 1500, 2500};  // milliseconds
  int turn = 0;
  for (const Mode& mode : modes) {
    for (const int signal : endSignals) {
      const int delay = delays[turn++ % 3];
      SCOPED_TRACE(std::string(mode.name) + " " + strsignal(signal) + " after " + std::to_string(delay) + " ms");
      for (const std::string& name : filesIn(folder)) {
        if (name != "list.csv") fs::remove_all(folder + name);
      }
      if (!mode.earlier.empty()) std::ofstream(folder + mode.earlier) << "earlier";
      QProcess process;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temp));
      environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(cupsd.server()));
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
      process.setProcessEnvironment(environment);
      process.setWorkingDirectory(QString::fromStdString(folder));
      QStringList arguments{QStringLiteral("--csv"), QString::fromStdString(list)};
      for (const std::string& a : mode.output) arguments << QString::fromStdString(a);
      process.start(QStringLiteral(LABELSHEET_PROGRAM), arguments);
      ASSERT_TRUE(process.waitForStarted());
      EXPECT_FALSE(process.waitForFinished(delay)) << "the work ended before the signal";
      ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
      ASSERT_TRUE(process.waitForFinished(30000)) << "the program did not end";
      EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardError().toStdString();
      EXPECT_EQ(filesIn(temp), std::vector<std::string>{});
      std::vector<std::string> left{"list.csv"};
      if (!mode.earlier.empty()) left.push_back(mode.earlier);
      std::sort(left.begin(), left.end());
      EXPECT_EQ(filesIn(folder), left);
      if (!mode.earlier.empty()) {
        std::ifstream earlier(folder + mode.earlier);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
      }
      EXPECT_EQ(jobsOf(cupsd), "") << "a job reached the queue";
    }
  }
}

// Pictures of a list whose third page meets a folder of that name: nothing
// is saved, no earlier file is replaced and no new page is left, and the
// status says so; on a file system that fills up the same. A save that
// succeeds keeps a replaced file's permissions.
TEST_F(ListCommand, PicturesAreSavedAllOrNothingAndAReplacedFileKeepsItsPermissions) {
  const std::string list = writeList(60);  // five sheets
  const auto earlierFirstPage = [&](const std::string& at) {
    std::ofstream(at + "pp_0001.PNG") << "earlier";
    fs::permissions(at + "pp_0001.PNG", fs::perms::owner_read | fs::perms::owner_write);
  };
  const auto contentOf = [](const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  earlierFirstPage(folder);
  fs::create_directory(folder + "pp_0003.PNG");
  Outcome r = run({"--csv", list, "--png", "pp.png"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("pp_0003.PNG | Is a directory"));
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"list.csv", "pp_0001.PNG", "pp_0003.PNG"}));
  EXPECT_EQ(contentOf(folder + "pp_0001.PNG"), "earlier");
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{});

  // A full file system: a small one of its own, where it can be mounted.
  const std::string small = services.temp + "small/";
  fs::create_directories(small);
  if (::system(("mount -t tmpfs -o size=120k tmpfs '" + small + "' 2>/dev/null").c_str()) == 0) {
    earlierFirstPage(small);
    r = run({"--csv", list, "--png", small + "pp.png"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_THAT(r.err, HasSubstr("No space left on device"));
    EXPECT_EQ(filesIn(small), std::vector<std::string>{"pp_0001.PNG"});
    EXPECT_EQ(contentOf(small + "pp_0001.PNG"), "earlier");
    EXPECT_EQ(::system(("umount '" + small + "'").c_str()), 0);
  } else {
    std::fprintf(stderr, "no tmpfs could be mounted here: the full file system is not tried\n");
  }

  fs::remove_all(folder + "pp_0003.PNG");
  r = run({"--csv", list, "--png", "pp.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(filesIn(folder).size(), 6u);
  EXPECT_NE(contentOf(folder + "pp_0001.PNG"), "earlier");
  EXPECT_EQ(fs::status(folder + "pp_0001.PNG").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder + "pp_0002.PNG").permissions() & fs::perms::others_read, fs::perms::others_read);
}

// A name that leaves no file of its own, or names a folder, is refused as a
// wrong command line; a name in any script, and a temporary folder with
// accented letters, are written as given.
TEST_F(Command, FileNamesAreTheFileSystemsOwnAndAFolderIsRefused) {
  fs::create_directories(folder + "sub");
  fs::create_directories(folder + "held.PDF");
  for (const std::string& name : {std::string("sub/"), std::string("."), std::string("/"), folder + "sub",
                                  std::string("held.pdf")}) {
    SCOPED_TRACE(name);
    const Outcome r = run(sheetOf({"--pdf", name}));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("--pdf needs the name of a file, not of the folder " + name));
  }
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"held.PDF", "sub"}));
  EXPECT_EQ(filesIn(folder + "sub"), std::vector<std::string>{});

  const std::string cyrillic = "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82";  // лист
  // Temporary folders named in Windows-1252 and outside it: each works,
  // and is left empty.
  const std::vector<std::string> temporaryFolders = {services.temp + "tmp-\xC3\xA9/",
                                                     services.temp + "tmp-\xE6\xBC\xA2-" + cyrillic + "/"};
  int sheet = 0;
  std::vector<std::string> saved = {"held.PDF", "sub"};
  for (const std::string& temporary : temporaryFolders) {
    SCOPED_TRACE(temporary);
    fs::create_directories(temporary);
    const std::string name = cyrillic + std::to_string(++sheet);
    const Outcome pdf = run(sheetOf({"--pdf", folder + name + ".pdf"}), {}, temporary);
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdf.out, folder + name + ".PDF\n");
    const Outcome png = run(sheetOf({"--png", name + ".png"}), {}, temporary);
    EXPECT_EQ(png.status, 0) << png.err;
    saved.push_back(name + ".PDF");
    saved.push_back(name + "_0001.PNG");
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(filesIn(folder), saved);
    EXPECT_EQ(filesIn(temporary), std::vector<std::string>{});
  }
}

}  // namespace
