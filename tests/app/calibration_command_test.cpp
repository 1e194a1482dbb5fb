// Printer calibration as a command: its arguments read, and the real
// program run as a script runs it against a private cupsd with two queues,
// one calibrated and one not. What the queues receive is rendered by
// poppler and measured: where the sheet's frame lines land, and whether
// every barcode still reads (zxing-cpp).

#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/calibration_command.h"
#include "print/calibration.h"
#include "readers.h"
#include "support/private_cupsd.h"
#include "support/scoped_env.h"
#include "support/scripted_services.h"

namespace {

namespace fs = std::filesystem;
using app::CalibrationCommand;
// What the arguments ask for: a calibration action, or something else.
enum class Action { PrintSheet, Keep, Show, Forget, Window, Wrong, NotCalibration };

// Folds the parser's mode and the calibration action into one value, so that a table row can state
// a single expectation. Wrong is tested first, and a mode other than Calibration ends as
// NotCalibration before the action is looked at. The return after the switch covers a value
// outside the enumeration.
Action actionOf(const app::Arguments& read) {
  if (read.mode == app::Arguments::Mode::Wrong) return Action::Wrong;
  if (read.mode != app::Arguments::Mode::Calibration) return Action::NotCalibration;
  switch (read.calibration.action) {
    case CalibrationCommand::Action::PrintSheet: return Action::PrintSheet;
    case CalibrationCommand::Action::Keep: return Action::Keep;
    case CalibrationCommand::Action::Show: return Action::Show;
    case CalibrationCommand::Action::Forget: return Action::Forget;
    case CalibrationCommand::Action::Window: return Action::Window;
  }
  return Action::Wrong;
}
using testing::HasSubstr;

// ---- the arguments -------------------------------------------------------------

struct ArgumentsCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::optional<std::string> printer;
  std::string measured;  // or the problem, for Wrong
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class CalibrationArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CalibrationArguments, AreReadAsTheCommandAsks) {
  const ArgumentsCase& c = GetParam();
  const app::Arguments read = app::parseArguments(c.arguments);
  EXPECT_EQ(actionOf(read), c.action) << read.problem;
  // For a refused command line the measured field holds a part of the expected problem text, and
  // the command's own fields are not compared.
  if (c.action == Action::Wrong) {
    EXPECT_THAT(read.problem, HasSubstr(c.measured));
    return;
  }
  const CalibrationCommand& command = read.calibration;
  EXPECT_EQ(command.printer, c.printer);
  EXPECT_EQ(command.measured, c.measured);
}

// The rows cover both ways of giving a value, as the next argument or after an equals sign, and
// both orders of the options. The measurements are expected back exactly as typed, decimal commas
// included: the parser does not interpret them, so bad numbers are refused later, when the command
// runs.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationArguments,
    testing::Values(
        ArgumentsCase{"SheetOnTheDefault", {"--calibrate"}, Action::PrintSheet, std::nullopt, ""},
        ArgumentsCase{"SheetOnAPrinter", {"--calibrate", "a4"}, Action::PrintSheet, "a4", ""},
        ArgumentsCase{"Measured", {"--calibrate", "a4", "--measured", "11,0 19,0 201,0 264,0"}, Action::Keep, "a4",
                      "11,0 19,0 201,0 264,0"},
        ArgumentsCase{"MeasuredFirstWithEquals", {"--measured=11 19 201 264", "--calibrate=a4"}, Action::Keep, "a4",
                      "11 19 201 264"},
        ArgumentsCase{"ShowAll", {"--calibration"}, Action::Show, std::nullopt, ""},
        ArgumentsCase{"ShowOne", {"--calibration", "a4"}, Action::Show, "a4", ""},
        ArgumentsCase{"Reset", {"--calibration", "a4", "--reset"}, Action::Forget, "a4", ""},
        ArgumentsCase{"Window", {"--calibration-window"}, Action::Window, std::nullopt, ""},
        ArgumentsCase{"MeasuredWithoutPrinter", {"--calibrate", "--measured", "1 2 3 4"}, Action::Wrong,
                      std::nullopt, "--measured needs the printer's name"},
        ArgumentsCase{"MeasuredWithoutValue", {"--calibrate", "a4", "--measured"}, Action::Wrong, std::nullopt,
                      "--measured needs the four measurements"},
        ArgumentsCase{"ResetWithoutPrinter", {"--calibration", "--reset"}, Action::Wrong, std::nullopt,
                      "--reset needs the printer's name"},
        ArgumentsCase{"ResetWithCalibrate", {"--calibrate", "a4", "--reset"}, Action::Wrong, std::nullopt,
                      "--reset goes with --calibration"},
        ArgumentsCase{"MeasuredWithCalibration", {"--calibration", "a4", "--measured", "1 2 3 4"}, Action::Wrong,
                      std::nullopt, "--measured goes with --calibrate"},
        ArgumentsCase{"Both", {"--calibrate", "a4", "--calibration"}, Action::Wrong, std::nullopt,
                      "give only one of"},
        ArgumentsCase{"WithASheetOption", {"--calibrate", "a4", "--pdf", "x.pdf"}, Action::Wrong, std::nullopt,
                      "unknown option --pdf"},
        ArgumentsCase{"Twice", {"--calibration", "a4", "--reset", "--reset"}, Action::Wrong, std::nullopt,
                      "given twice"},
        ArgumentsCase{"EmptyPrinter", {"--calibrate="}, Action::Wrong, std::nullopt, "needs a value"}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// The sheet's own options must still select the sheet although --print names a printer too. In the
// second check --help stands where a printer's name could stand, and must still be read as the
// option.
TEST(CalibrationArgumentsOfTheSheet, AreNotTakenForCalibration) {
  EXPECT_EQ(app::parseArguments({"--description", "Caja", "--code", "A", "--print", "a4"}).mode,
            app::Arguments::Mode::Sheet);
  EXPECT_EQ(app::parseArguments({"--calibrate", "--help"}).mode, app::Arguments::Mode::Help) << "help answers";
}

// ---- the program ---------------------------------------------------------------

constexpr const char* kCorrected = "a4";
constexpr const char* kPlain = "plain";
constexpr const char* kCode = "AB-123";
constexpr double kDot = 25.4 / 600;  // one 600-dpi dot, mm
// How far the sheet's own lines may lie from their designed places on any
// printer's page (pen widths and whole device pixels).
constexpr double kLayout = 0.1;

// A status of -1 means that the program did not start, did not finish in time or crashed; a normal
// exit gives its own code.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A page of a PDF at 600 dpi, grey, the whole sheet.
QImage rendered(const std::string& pdf, const std::string& folder) {
  const std::string base = folder + "sheet";
  // With -singlefile pdftoppm adds just .png to the base name, without a page number, so the name
  // opened below is known in advance. A failed conversion gives a null image.
  const auto result = barcode_testing::runProgram("pdftoppm", {"-r", "600", "-gray", "-png", "-singlefile", pdf, base});
  if (result.status != 0) return {};
  // Qt refuses to load an image larger than its allocation limit, given in megabytes, and would
  // return a null image.
  QImageReader::setAllocationLimit(1024);  // the whole sheet at 600 dpi
  QImage page(QString::fromStdString(base + ".png"));
  fs::remove(base + ".png");
  // One byte per pixel is what firstLine relies on when it indexes a scan line by x.
  return page.convertToFormat(QImage::Format_Grayscale8);
}

// The centre (mm from the sheet's edge) of the first dark run met along a
// row (or a column) of the page, from `from` to `to` mm; -1 when none.
double firstLine(const QImage& page, bool alongRow, double at, double from, double to) {
  const double pxPerMm = 600 / 25.4;
  // The position in millimetres becomes a pixel row or column: 100 mm * 600 / 25.4 is 2362.2, so
  // row 2362 is scanned.
  const int fixed = static_cast<int>(at * pxPerMm);
  int first = -1, last = -1;
  for (int p = static_cast<int>(from * pxPerMm); p < static_cast<int>(to * pxPerMm); ++p) {
    const int x = alongRow ? p : fixed, y = alongRow ? fixed : p;
    // The bounds are tested before the pixel is read. A null page has no width, so the search
    // stops at once and the answer is -1, which fails the callers' comparisons.
    if (x < 0 || y < 0 || x >= page.width() || y >= page.height()) break;
    const bool dark = page.constScanLine(y)[x] < 128;
    if (dark && first < 0) first = p;
    if (dark) last = p;
    // The first light pixel after the dark run ends the search, so lines further along do not move
    // the centre.
    if (!dark && first >= 0) break;
  }
  // Half a pixel is added because a pixel's centre lies half a pixel beyond its index. A line over
  // pixels 235 to 237 gives 236.5 / 23.622, about 10.01 mm.
  return first < 0 ? -1 : ((first + last) / 2.0 + 0.5) / pxPerMm;
}

// The frame's left line (crossed at 100 mm from the top) and its top line
// (crossed at 60 mm from the left).
struct Frame {
  double left = -1, top = -1;
};
// On an uncorrected page the lines are expected at 10 and 20 mm. The search ranges of 20 and 30 mm
// leave room for a shift of several millimetres either way.
Frame frameOf(const QImage& page) {
  return {firstLine(page, true, 100, 0, 20), firstLine(page, false, 60, 0, 30)};
}

// The barcodes that read the code, each label cropped where the frame's
// shift puts it.
int barcodesReadOn(const QImage& page, double dx, double dy) {
  const double pxPerMm = 600 / 25.4;
  int read = 0;
  // Seven rows 35 mm apart in two columns make 14 labels, the count the tests expect when all of
  // them read.
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      // The crop starts 2 mm left of the label and 1 mm above it. The first label is cut at 13 and
      // 29 mm; with a correction of -1 and +1 mm the cut moves to 12 and 30 mm.
      const QRect area(static_cast<int>((col - 2 + dx) * pxPerMm), static_cast<int>((30 - 1 + 35 * k + dy) * pxPerMm),
                       static_cast<int>(84 * pxPerMm), static_cast<int>(16 * pxPerMm));
      const QImage label = page.copy(area).scaledToWidth(1200, Qt::SmoothTransformation);
      // The comparison adds 1 when the text read equals the code and 0 otherwise, so a barcode
      // that reads as something else does not count.
      read += barcode_testing::readWithZxing(barcode_testing::padWithWhite(label, 40), "Code39") == kCode;
    }
  }
  return read;
}

// Gives a test its own print server with two queues and its own configuration folder, and runs the
// program as a separate process. What one run keeps, the next run of the same test finds, because
// they share the folder named in XDG_CONFIG_HOME. Tests then judge the exit status, the two output
// streams and the files that reached the print server.
class Calibration : public testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs the program
    // without its queues.
    ASSERT_TRUE(cupsd.running());
    for (const char* queue : {kCorrected, kPlain}) {
      ASSERT_TRUE(cupsd.addQueue(queue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                                 {"media-default=iso_a4_210x297mm"}));
    }
    // Runs that name no printer, such as a bare --calibrate or --pdf, go by this default.
    ASSERT_TRUE(cupsd.setDefault(kCorrected));
    folder = services.temp + "work/";
    config = services.temp + "config/";
    for (const std::string& f : {folder, config, services.temp + "temp/", services.temp + "runtime/"}) {
      fs::create_directories(f);
    }
    // The XDG base directory rules ask for a runtime folder that its owner alone can use.
    fs::permissions(services.temp + "runtime/", fs::perms::owner_all);
  }

  // The program as a script runs it; environment: variables set over the
  // test's own.
  Outcome run(const std::vector<std::string>& arguments,
              const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    QProcess process;
    start(process, arguments, variables);
    return finished(process);
  }

  // Starting is kept apart from waiting, so that a test can have several processes running at
  // once.
  void start(QProcess& process, const std::vector<std::string>& arguments,
             const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With both display variables gone, the commands have to do their work without a window
    // system.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(services.temp + "temp/"));
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(cupsd.server()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(services.temp + "runtime/"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
    // These come after the settings above, so a test can replace one of them, as the relative
    // XDG_CONFIG_HOME does.
    for (const auto& [name, value] : variables) {
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process.setProcessEnvironment(environment);
    // Relative output names such as shelf.pdf are therefore looked for under this folder.
    process.setWorkingDirectory(QString::fromStdString(folder));
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    process.start(QStringLiteral(LABELSHEET_PROGRAM), list);
  }

  static Outcome finished(QProcess& process) {
    Outcome result;
    // After two minutes, or when the program could not be started, the untouched result with
    // status -1 is returned.
    if (!process.waitForFinished(120000)) return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
  }

  // Prints the sheet on the queue; the page the queue received.
  QImage printed(const char* queue, Outcome* outcome = nullptr) {
    // The number of files received so far. The page counts as this run's own when exactly one more
    // has arrived once the jobs are done; otherwise the caller gets a null image.
    const std::size_t before = cupsd.printedFiles().size();
    const Outcome r = run({"--description", "Caja de tornillos", "--code", kCode, "--print", queue});
    if (outcome) *outcome = r;
    EXPECT_EQ(r.status, 0) << r.err;
    if (!cupsd.waitForJobs() || cupsd.printedFiles().size() != before + 1) return {};
    return rendered(cupsd.printedFiles().back(), services.temp);
  }

  // Holds for runs that keep the fixture's XDG_CONFIG_HOME.
  std::string correctionsFile() const { return config + "labelsheet/printer-corrections"; }

  testing_support::ScriptedServices services;
  testing_support::PrivateCupsd cupsd;
  // Both end in a slash, so file names are appended to them directly.
  std::string folder, config;
};

TEST_F(Calibration, AKeptCorrectionPlacesThePrintedPageOnThatQueueOnly) {
  // The crosshairs are designed at 10, 20 and 200, 265 mm. Measured at 11, 19 and 201, 264, both
  // lie 1 mm right and 1 mm up, and their distance across is still 201 - 11 = 190 mm: a pure shift
  // at a scale of 100 %.
  const Outcome kept = run({"--calibrate", kCorrected, "--measured", "11.0 19.0 201.0 264.0"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.err, "");
  EXPECT_THAT(kept.out, HasSubstr("a4: x: shift +1.00 mm, scale 100.00 %; y: shift -1.00 mm, scale 100.00 %"));

  const QImage corrected = printed(kCorrected);
  ASSERT_FALSE(corrected.isNull());
  const Frame onCorrected = frameOf(corrected);
  // The crops move 1 mm left and 1 mm down, against the measured error, because that is where the
  // correction draws the labels.
  EXPECT_EQ(barcodesReadOn(corrected, -1, 1), 14);

  const QImage plain = printed(kPlain);
  ASSERT_FALSE(plain.isNull());
  const Frame onPlain = frameOf(plain);
  EXPECT_NEAR(onPlain.left, 10.0, kLayout);
  EXPECT_NEAR(onPlain.top, 20.0, kLayout);
  EXPECT_EQ(barcodesReadOn(plain, 0, 0), 14);
  // The printer moves the page 1 mm right and 1 mm up: the correction
  // draws it exactly 1 mm left and 1 mm down of where the other queue has it.
  EXPECT_NEAR(onCorrected.left, onPlain.left - 1.0, kDot);
  // The two queues are compared with each other to one dot, a tighter test than the designed
  // places allow, since pen width and rounding to pixels affect both pages alike.
  EXPECT_NEAR(onCorrected.top, onPlain.top + 1.0, kDot);
  EXPECT_NEAR(onCorrected.left, 9.0, kLayout);
  EXPECT_NEAR(onCorrected.top, 21.0, kLayout);
  std::printf("frame left/top: corrected queue %.3f/%.3f mm, uncorrected queue %.3f/%.3f mm\n", onCorrected.left,
              onCorrected.top, onPlain.left, onPlain.top);

  // The document saved for the calibrated printer (the default) keeps the
  // layout, and so does the preview's picture of the page.
  const Outcome pdf = run({"--description", "Caja de tornillos", "--code", kCode, "--pdf", "shelf.pdf"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  // The file is asked for as shelf.pdf and found as shelf.PDF; the difference matters where file
  // names are case-sensitive.
  const Frame onPdf = frameOf(rendered(folder + "shelf.PDF", services.temp));
  EXPECT_NEAR(onPdf.left, onPlain.left, kDot);
  EXPECT_NEAR(onPdf.top, onPlain.top, kDot);
  // The order carries the proof: one picture is made while the correction is kept, the other after
  // the reset, and the two must be equal.
  ASSERT_EQ(run({"--description", "Caja de tornillos", "--code", kCode, "--png", "kept.png"}).status, 0);
  ASSERT_EQ(run({"--calibration", kCorrected, "--reset"}).status, 0);
  ASSERT_EQ(run({"--description", "Caja de tornillos", "--code", kCode, "--png", "none.png"}).status, 0);
  EXPECT_EQ(QImage(QString::fromStdString(folder + "kept_0001.PNG")),
            QImage(QString::fromStdString(folder + "none_0001.PNG")));
}

TEST_F(Calibration, KeptCorrectionsAreShownAndForgotten) {
  Outcome r = run({"--calibration"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No printer correction is kept.\n");
  // Decimal commas are accepted with semicolons between the values. Both x values are 0.5 mm too
  // large and both y values are as designed, hence +0.50 and +0.00 below.
  ASSERT_EQ(run({"--calibrate", kCorrected, "--measured", "10,5;20;200,5;265"}).status, 0);
  r = run({"--calibration", kCorrected});
  EXPECT_EQ(r.out, "a4: x: shift +0.50 mm, scale 100.00 %; y: shift +0.00 mm, scale 100.00 %\n");
  // A queue without a correction gets an answer of its own when asked for by name, even while
  // another queue has one.
  r = run({"--calibration", kPlain});
  EXPECT_EQ(r.out, "plain: no correction kept (printed as laid out)\n");
  r = run({"--calibration"});
  EXPECT_EQ(r.out, "a4: x: shift +0.50 mm, scale 100.00 %; y: shift +0.00 mm, scale 100.00 %\n");
  r = run({"--calibration", kCorrected, "--reset"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a4: correction forgotten (printed as laid out)\n");
  // After the reset the queue answers just as one that was never calibrated.
  EXPECT_EQ(run({"--calibration", kCorrected}).out, "a4: no correction kept (printed as laid out)\n");
}

TEST_F(Calibration, RefusedMeasurementsAndUnknownPrintersKeepNothing) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // The statuses tell the reasons apart: 3 for refused measurements, 4 for an unknown printer, 2
  // for wrong usage. In the first case X1 is exactly 10 mm off, which the distance rule still
  // allows, so the resulting correction is what is refused. In the second X1 is also 10.5 mm off,
  // yet the message names the negative value. In the third X1 is 12 mm off and the distance rule
  // speaks.
  const Case cases[] = {
      {{"--calibrate", kCorrected, "--measured", "20 19 209 264"}, 3, "beyond what a printer can need"},
      {{"--calibrate", kCorrected, "--measured", "-0.5 20 180 265"}, 3, "X1 -0.5 mm is negative"},
      {{"--calibrate", kCorrected, "--measured", "22 19 212 264"}, 3,
       "X1 22 mm is more than 10 mm from where crosshair 1 is printed (10 mm)"},
      {{"--calibrate", kCorrected, "--measured", "11 19 201"}, 3, "give the four measurements"},
      {{"--calibrate", kCorrected, "--measured", "11 19 201 doscientos"}, 3, "\"doscientos\" is not a measurement"},
      {{"--calibrate", "nonesuch", "--measured", "11 19 201 264"}, 4, "there is no printer named \"nonesuch\""},
      {{"--calibrate", "nonesuch"}, 4, "there is no printer named \"nonesuch\""},
      {{"--calibrate", kCorrected, "--reset"}, 2, "--reset goes with --calibration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const std::size_t before = cupsd.printedFiles().size();
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.err, testing::StartsWith("labelsheet: "));
    EXPECT_THAT(r.err, HasSubstr(c.says));
    // A refusal must not even create the file.
    EXPECT_FALSE(fs::exists(correctionsFile()));
    // Waiting first matters: a job still on its way would be missed by the count that follows.
    ASSERT_TRUE(cupsd.waitForJobs());
    EXPECT_EQ(cupsd.printedFiles().size(), before);
  }
}

TEST_F(Calibration, ADamagedFileLeavesPrintingUncorrectedWithAWarning) {
  fs::create_directories(config + "labelsheet");
  // The damage is in the line of the queue plain, yet the test expects the correction of a4 to be
  // left out as well: one unreadable line puts the whole file out of use.
  std::ofstream(correctionsFile()) << "labelsheet printer corrections 1\na4 1 1 1 -1\nplain 1 xx\n";
  Outcome outcome;
  // The helper also expects status 0, so the damaged file costs a warning and not the print.
  const QImage page = printed(kCorrected, &outcome);
  ASSERT_FALSE(page.isNull());
  EXPECT_THAT(outcome.err, HasSubstr("labelsheet: warning: the correction of the printer a4 is not applied"));
  EXPECT_THAT(outcome.err, HasSubstr(correctionsFile()));
  EXPECT_THAT(outcome.err, HasSubstr("printing on a4 uncorrected"));
  const Frame frame = frameOf(page);
  EXPECT_NEAR(frame.left, 10.0, kLayout);
  EXPECT_NEAR(frame.top, 20.0, kLayout);
  EXPECT_EQ(barcodesReadOn(page, 0, 0), 14);

  // Showing the corrections has nothing to fall back on, so it fails with status 5 and names the
  // bad line.
  const Outcome shown = run({"--calibration"});
  EXPECT_EQ(shown.status, 5);
  EXPECT_THAT(shown.err, HasSubstr("line 3"));
  // Keeping new values is refused too, because writing the file anew would lose what the damaged
  // one still holds.
  const Outcome keep = run({"--calibrate", kCorrected, "--measured", "11 19 201 264"});
  EXPECT_EQ(keep.status, 5);
  std::ifstream in(correctionsFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "labelsheet printer corrections 1\na4 1 1 1 -1\nplain 1 xx\n")
      << "left as it is";
}

TEST_F(Calibration, TheCalibrationSheetShowsTheFrameAndCrosshairsWhereDesignedEvenOnACalibratedPrinter) {
  // A correction is kept first so that the test can tell: a sheet drawn through it would have its
  // frame at 9 and 21 mm instead of 10 and 20. New measurements describe the printer itself only
  // if the sheet is printed uncorrected.
  ASSERT_EQ(run({"--calibrate", kCorrected, "--measured", "11 19 201 264"}).status, 0);
  const std::size_t before = cupsd.printedFiles().size();
  const Outcome r = run({"--calibrate"});  // the default printer
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("labelsheet --calibrate a4 --measured \"X1 Y1 X2 Y2\""));
  ASSERT_TRUE(cupsd.waitForJobs());
  ASSERT_EQ(cupsd.printedFiles().size(), before + 1);
  const QImage sheet = rendered(cupsd.printedFiles().back(), services.temp);
  ASSERT_FALSE(sheet.isNull());
  // The crosshairs' arms, crossed a few millimetres from their centres
  // where no other line, mark or number runs, and the frame.
  EXPECT_NEAR(firstLine(sheet, true, 16.5, 5, 15), 10.0, kLayout) << "crosshair 1, vertical arm";
  // The column at 6.5 mm lies 3.5 mm left of the crosshair's centre, so the scan meets the
  // horizontal arm and not the vertical one.
  EXPECT_NEAR(firstLine(sheet, false, 6.5, 15, 25), 20.0, kLayout) << "crosshair 1, horizontal arm";
  EXPECT_NEAR(firstLine(sheet, true, 268.5, 195, 205), 200.0, kLayout) << "crosshair 2, vertical arm";
  // This scan runs 5.5 mm to the right of the second centre, which lies at 200 and 265 mm.
  EXPECT_NEAR(firstLine(sheet, false, 205.5, 260, 270), 265.0, kLayout) << "crosshair 2, horizontal arm";
  const Frame frame = frameOf(sheet);
  EXPECT_NEAR(frame.left, 10.0, kLayout);
  EXPECT_NEAR(frame.top, 20.0, kLayout);
  // The dash sends the extracted text to standard output, where the test reads it.
  const auto text = barcode_testing::runProgram("pdftotext", {cupsd.printedFiles().back(), "-"});
  EXPECT_THAT(text.out, HasSubstr("Hoja de calibración de la impresora a4"));
}

// ---- names, locales, folders, processes at once ---------------------------------

TEST_F(Calibration, NumbersAreWrittenWithAPointInEveryLocale) {
  // LC_ALL overrides LANG and the single locale categories, so the program sees Spanish whatever
  // the test's own environment says.
  const std::vector<std::pair<std::string, std::string>> spanish = {{"LANG", "es_ES.UTF-8"},
                                                                    {"LC_ALL", "es_ES.UTF-8"}};
  // Checks that the locale is installed. Without it the program could not switch to decimal
  // commas, and the test would pass without having tried anything.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "es_ES.UTF-8"), nullptr)
      << "the locale es_ES.UTF-8 is missing: scripts/setup.sh generates it";
  // Puts the test process back, so that its own number formatting keeps the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  // The input uses commas while the answer must use points, so reading and writing numbers are
  // both tried under the Spanish locale.
  const Outcome kept = run({"--calibrate", kCorrected, "--measured", "11,0 19,0 201,0 264,0"}, spanish);
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "a4: x: shift +1.00 mm, scale 100.00 %; y: shift -1.00 mm, scale 100.00 %\n");
  EXPECT_EQ(run({"--calibration"}, spanish).out, kept.out);
  // The limits quoted in a refusal are looked at under the same locale.
  const Outcome refused = run({"--calibrate", kCorrected, "--measured", "20 19 209 264"}, spanish);
  EXPECT_THAT(refused.err, HasSubstr("a scale from 95 to 105 %"));
}

TEST_F(Calibration, ARelativeConfigurationFolderIsIgnored) {
  const std::string home = services.temp + "home";
  fs::create_directories(home);
  // The XDG rules tell programs to ignore a relative path here, which leaves the default, .config
  // under HOME. HOME is replaced as well, so the real user's folder is not touched.
  const Outcome kept = run({"--calibrate", kCorrected, "--measured", "11 19 201 264"},
                           {{"XDG_CONFIG_HOME", "rel/cfg"}, {"HOME", home}});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_TRUE(fs::exists(home + "/.config/labelsheet/printer-corrections"));
  // The program runs in this folder, so a relative path taken at its word would have appeared
  // here.
  EXPECT_FALSE(fs::exists(folder + "rel"));
}

// Each process keeps its own queue's new values; none may write over what
// another has just kept.
TEST_F(Calibration, KeepingFromSeveralProcessesAtOnceLosesNothing) {
  const std::vector<std::string> queues = {kCorrected, kPlain, "third", "fourth"};
  for (std::size_t q = 2; q < queues.size(); ++q) {
    ASSERT_TRUE(cupsd.addQueue(queues[q], LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                               {"media-default=iso_a4_210x297mm"}));
  }
  // The test reads the kept corrections in its own process below, so its own environment must name
  // the same folder as the programs'.
  const testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", config);
  constexpr int kRounds = 8;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<double> shifts;
    for (std::size_t q = 0; q < queues.size(); ++q) {
      // Runs from -2 to +2 mm in quarters: round 1, queue 2 gives 7 % 17 = 7, so -2 + 1.75 =
      // -0.25. A queue's value differs from round to round, so a value left over from an earlier
      // round shows up as lost. Quarters are exact in binary and in two decimals, which allows the
      // narrow comparison below.
      const double shift = -2 + 0.25 * static_cast<double>((round * 5 + static_cast<int>(q)) % 17);
      shifts.push_back(shift);
      // All four values move by the same amount, so the scale stays at 100 % and the shift comes
      // back unchanged: -0.25 gives 9.75 19.75 199.75 264.75.
      char measured[96];
      std::snprintf(measured, sizeof measured, "%.2f %.2f %.2f %.2f", 10 + shift, 20 + shift, 200 + shift,
                    265 + shift);
      // A QProcess can be neither copied nor moved, so the vector holds pointers.
      processes.push_back(std::make_unique<QProcess>());
      start(*processes.back(), {"--calibrate", queues[q], "--measured", measured});
    }
    // Waiting begins when all four have been started; waiting inside the loop above would run them
    // one after another and let none compete for the file.
    for (auto& process : processes) EXPECT_EQ(finished(*process).status, 0);
    const print::KeptCorrections kept = print::readKeptCorrections();
    ASSERT_EQ(kept.problem, "");
    for (std::size_t q = 0; q < queues.size(); ++q) {
      const auto found = kept.printers.find(queues[q]);
      // A missing entry and an old value both count as lost; the test for a missing entry comes
      // first, so the iterator is not followed past the end.
      const bool right = found != kept.printers.end() && std::fabs(found->second.shift_x - shifts[q]) < 1e-9 &&
                         std::fabs(found->second.shift_y - shifts[q]) < 1e-9;
      lost += !right;
      EXPECT_TRUE(right) << "round " << round << ", queue " << queues[q];
    }
  }
  EXPECT_EQ(lost, 0);
}

// CUPS names queues itself and finds them whatever the case of their ASCII
// letters; its names are UTF-8.
class NamedQueues : public Calibration {
 protected:
  // The base class comes first: it checks that the server runs and makes the folders. The two
  // queues of this class are added to its own two.
  void SetUp() override {
    Calibration::SetUp();
    for (const char* queue : {kMixedCase, kGreek}) {
      ASSERT_TRUE(cupsd.addQueue(queue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                                 {"media-default=iso_a4_210x297mm"}));
    }
  }
  static constexpr const char* kMixedCase = "Zero600";
  static constexpr const char* kGreek = "Druck-\xCE\xA9";  // Druck-Ω
};

TEST_F(NamedQueues, EverySpellingOfAQueuesNameReachesItsOneCorrection) {
  // The name is typed in lower case, but the answer uses the queue's own spelling, Zero600.
  const Outcome kept = run({"--calibrate", "zero600", "--measured", "11 19 201 264"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "Zero600: x: shift +1.00 mm, scale 100.00 %; y: shift -1.00 mm, scale 100.00 %\n");
  EXPECT_EQ(run({"--calibration", "ZERO600"}).out, kept.out);

  Outcome print;
  // Prints under yet another spelling and returns a null image unless exactly one new file
  // arrived.
  const QImage page = [&] {
    const std::size_t before = cupsd.printedFiles().size();
    print = run({"--description", "Caja de tornillos", "--code", kCode, "--print", "ZERO600"});
    if (!cupsd.waitForJobs() || cupsd.printedFiles().size() != before + 1) return QImage();
    return rendered(cupsd.printedFiles().back(), services.temp);
  }();
  ASSERT_EQ(print.status, 0) << print.err;
  EXPECT_EQ(print.err, "");
  ASSERT_FALSE(page.isNull());
  EXPECT_NEAR(frameOf(page).left, 9.0, kLayout) << "printed through Zero600's correction";
  EXPECT_NEAR(frameOf(page).top, 21.0, kLayout);

  // A further spelling must reach the same entry; the bare listing at the end shows that no second
  // one was left under another name.
  const Outcome reset = run({"--calibration", "zERO600", "--reset"});
  EXPECT_EQ(reset.status, 0);
  EXPECT_EQ(reset.out, "Zero600: correction forgotten (printed as laid out)\n");
  EXPECT_EQ(run({"--calibration", "Zero600"}).out, "Zero600: no correction kept (printed as laid out)\n");
  EXPECT_EQ(run({"--calibration"}).out, "No printer correction is kept.\n");
}

TEST_F(NamedQueues, AQueueNamedOutsideWindows1252IsPrintedToCalibratedAndTheDefault) {
  // Made the default so that the bare --calibrate and the PDF below reach this queue without
  // naming it.
  ASSERT_TRUE(cupsd.setDefault(kGreek));
  const std::string greek = kGreek;
  const std::size_t before = cupsd.printedFiles().size();
  const Outcome sheet = run({"--calibrate"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_THAT(sheet.out, HasSubstr("labelsheet --calibrate " + greek + " --measured"));
  ASSERT_TRUE(cupsd.waitForJobs());
  ASSERT_EQ(cupsd.printedFiles().size(), before + 1);
  // The sheet names the queue as the user must type it.
  const auto text = barcode_testing::runProgram("pdftotext", {cupsd.printedFiles().back(), "-"});
  EXPECT_THAT(text.out, HasSubstr("Hoja de calibración de la impresora " + greek));
  EXPECT_THAT(text.out, HasSubstr("labelsheet --calibrate " + greek + " --measured"));

  // The ASCII letter is in the other case while the bytes of the Greek letter stay the same.
  const Outcome kept = run({"--calibrate", "druck-\xCE\xA9", "--measured", "11 19 201 264"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, greek + ": x: shift +1.00 mm, scale 100.00 %; y: shift -1.00 mm, scale 100.00 %\n");
  EXPECT_EQ(run({"--calibration"}).out, kept.out);

  Outcome print;
  // An empty error stream shows that no warning about an unapplied correction was given for this
  // name.
  const QImage page = printed(kGreek, &print);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(print.err, "");
  EXPECT_NEAR(frameOf(page).left, 9.0, kLayout);
  EXPECT_NEAR(frameOf(page).top, 21.0, kLayout);
  EXPECT_EQ(barcodesReadOn(page, -1, 1), 14);

  // The default printer lays out the PDF, uncorrected.
  const Outcome pdf = run({"--description", "Caja de tornillos", "--code", kCode, "--pdf", "shelf.pdf"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  const Frame onPdf = frameOf(rendered(folder + "shelf.PDF", services.temp));
  // The frame stays at 10 and 20 mm although this printer's own pages now have it at 9 and 21.
  EXPECT_NEAR(onPdf.left, 10.0, kLayout);
  EXPECT_NEAR(onPdf.top, 20.0, kLayout);
}

}  // namespace
