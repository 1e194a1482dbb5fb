// The printer correction: measurements of the calibration sheet turned
// into a shift and a scale per axis, refused when no printer could need
// them; the corrections kept per printer in the user's configuration
// folder, a damaged or foreign file refused without a crash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "print/calibration.h"
#include "support/scoped_env.h"
#include "support/scripted_services.h"

namespace {

namespace fs = std::filesystem;
using print::CorrectionProblem;
using testing::HasSubstr;

// Turns typed measurements into corrections and keeps them per printer, checking both halves
// against known numbers and known faults. The first half feeds text to correctionFromText(), whose
// outcome holds either a correction or a problem that can be worded in English and Spanish. The
// second half passes corrections through keepCorrection(), readKeptCorrections() and
// correctionOf(), which share one text file. Its fixture points XDG_CONFIG_HOME into the scripted
// temporary folder, so the tests can plant a file by hand and read back what became of it.
struct MeasurementCase {
  const char* name;
  const char* text;
  CorrectionProblem problem;
  // The expected values count only when the problem is None; the refused cases carry zeros that
  // are not compared.
  double scale_x, shift_x, scale_y, shift_y;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const MeasurementCase& c, std::ostream* os) { *os << c.name; }

class Measurements : public testing::TestWithParam<MeasurementCase> {};

// A scale is the measured distance over the designed one, 190 mm across and 245 mm down, and a
// shift is what remains at crosshair 1. For "12.5 21 203.5 265.5" the x scale is 191 / 190, about
// 1.00526, and the x shift 12.5 - 10.0526 = 2.4474 mm. A shift may break its limit although both
// crosshairs are near their places: "20 20 209 265" gives 189 / 190 and 20 - 9.947 = 10.053 mm,
// over the 10 allowed.
TEST_P(Measurements, GiveThePrintersShiftAndScaleOrAreRefused) {
  const MeasurementCase& c = GetParam();
  // The numbers are counted before they are read. A comma is a decimal mark, so "11,19,201,264" is
  // a single word and fails the count, while "11 19 doscientos 264" has four words and fails on
  // the third.
  const print::CorrectionOutcome outcome = print::correctionFromText(c.text);
  EXPECT_EQ(outcome.problem, c.problem);
  // A refusal must come without a correction and with a reason in both languages. The test stops
  // here because there are no numbers to compare.
  if (c.problem != CorrectionProblem::None) {
    EXPECT_FALSE(outcome.correction);
    EXPECT_NE(print::problemText(outcome), "");
    EXPECT_NE(print::problemTextSpanish(outcome), "");
    return;
  }
  ASSERT_TRUE(outcome.correction);
  // Compared with a tolerance, as quotients by 190 and 245 have no exact binary value in general.
  EXPECT_NEAR(outcome.correction->scale_x, c.scale_x, 1e-9);
  EXPECT_NEAR(outcome.correction->shift_x, c.shift_x, 1e-9);
  EXPECT_NEAR(outcome.correction->scale_y, c.scale_y, 1e-9);
  EXPECT_NEAR(outcome.correction->shift_y, c.shift_y, 1e-9);
}

// Crosshairs designed at 10/20 and 200/265 mm.
INSTANTIATE_TEST_SUITE_P(
    Table, Measurements,
    testing::Values(
        MeasurementCase{"AsDesigned", "10 20 200 265", CorrectionProblem::None, 1, 0, 1, 0},
        MeasurementCase{"PureShift", "11.0 19.0 201.0 264.0", CorrectionProblem::None, 1, 1, 1, -1},
        MeasurementCase{"CommaDecimalsAndSemicolons", "11,0; 19,0; 201,0; 264,0", CorrectionProblem::None, 1, 1,
                        1, -1},
        MeasurementCase{"PureScale", "10.2 20.4 204 270.3", CorrectionProblem::None, 1.02, 0, 1.02, 0},
        MeasurementCase{"ShiftAndScale", "12.5 21 203.5 265.5", CorrectionProblem::None, 191.0 / 190,
                        12.5 - 10 * 191.0 / 190, 244.5 / 245, 21 - 20 * 244.5 / 245},
        MeasurementCase{"OnlyX", "10,5 20 201,45 265", CorrectionProblem::None, 1.005, 0.45, 1, 0},
        MeasurementCase{"OnlyY", "10 18.5 200 263.5", CorrectionProblem::None, 1, 0, 1, -1.5},
        MeasurementCase{"ShiftOverTenMillimetres", "20 20 209 265", CorrectionProblem::ShiftTooLarge, 0, 0, 0, 0},
        MeasurementCase{"ScaleOver105Percent", "10 20 210 265", CorrectionProblem::ScaleOutOfRange, 0, 0, 0, 0},
        MeasurementCase{"ScaleUnder95Percent", "10 20 190 265", CorrectionProblem::ScaleOutOfRange, 0, 0, 0, 0},
        MeasurementCase{"CrosshairsSwapped", "200 265 10 20", CorrectionProblem::FarFromCrosshair, 0, 0, 0, 0},
        // Each crosshair within 10 mm of where it is printed, on the sheet.
        MeasurementCase{"AtTheLeastLimits", "0 10 190 255", CorrectionProblem::None, 1, -10, 1, -10},
        MeasurementCase{"AtTheMostLimits", "20 30 210 275", CorrectionProblem::None, 1, 10, 1, 10},
        MeasurementCase{"Negative", "-0.5 20 180 265", CorrectionProblem::Negative, 0, 0, 0, 0},
        MeasurementCase{"MinusZeroIsTheEdge", "-0 10 190 255", CorrectionProblem::None, 1, -10, 1, -10},
        MeasurementCase{"OffTheSheetsWidth", "10 20 210.5 265", CorrectionProblem::OffTheSheet, 0, 0, 0, 0},
        MeasurementCase{"OffTheSheetsHeight", "10 20 200 300", CorrectionProblem::OffTheSheet, 0, 0, 0, 0},
        MeasurementCase{"JustBeyondCrosshairOne", "10 30.01 200 265", CorrectionProblem::FarFromCrosshair, 0, 0,
                        0, 0},
        MeasurementCase{"JustBeyondCrosshairTwo", "10 20 200 254.99", CorrectionProblem::FarFromCrosshair, 0, 0,
                        0, 0},
        MeasurementCase{"ThreeNumbers", "11 19 201", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0},
        MeasurementCase{"CommasAsSeparators", "11,19,201,264", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0},
        MeasurementCase{"AWord", "11 19 doscientos 264", CorrectionProblem::NotANumber, 0, 0, 0, 0},
        MeasurementCase{"TwoDecimalMarks", "11.0.0 19 201 264", CorrectionProblem::NotANumber, 0, 0, 0, 0},
        MeasurementCase{"Empty", "", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<MeasurementCase>& info) { return std::string(info.param.name); });

TEST(MeasurementProblems, NameTheAxisAndTheLimitsInBothLanguages) {
  // Both y values are within 10 mm of their crosshairs, 10 and 9.5 away, so the sum is carried
  // out: the scale is 244.5 / 245 and the shift 30 - 19.959 = 10.041 mm, just over the limit. Only
  // y is at fault, and the text must say so.
  const print::CorrectionOutcome shifted = print::correctionFromText("10 30 200 274.5");
  EXPECT_THAT(print::problemText(shifted), HasSubstr("along y"));
  EXPECT_THAT(print::problemText(shifted), HasSubstr("10 mm"));
  EXPECT_THAT(print::problemTextSpanish(shifted), HasSubstr("desplazamiento vertical"));
  const print::CorrectionOutcome word = print::correctionFromText("10 20 200 abc");
  EXPECT_THAT(print::problemText(word), HasSubstr("\"abc\""));
}

TEST(MeasurementProblems, NameTheMeasurementItsNumberAndWhy) {
  struct Case {
    const char* text;
    const char* english;
    const char* spanish;
  };
  // One measurement is named even where two are wrong: in the first case X2 is also 20 mm from its
  // crosshair, but X1 is reported for being negative. In the last case the unit makes a fifth
  // word, so the count is wrong before any value is judged.
  const Case cases[] = {
      {"-0.5 20 180 265", "X1 -0.5 mm is negative", "X1 (-0,5 mm) es negativa"},
      {"10 20 200 297,5", "Y2 297.5 mm lies beyond the A4 sheet", "Y2 (297,5 mm) cae fuera de la hoja A4"},
      {"10 20 185 265", "X2 185 mm is more than 10 mm from where crosshair 2 is printed (200 mm)",
       "X2 (185 mm) está a más de 10 mm de donde se imprime la cruz 2 (200 mm)"},
      {"10 20 200 11 mm", "give the four measurements", "Escriba las cuatro medidas X1, Y1, X2 e Y2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const print::CorrectionOutcome outcome = print::correctionFromText(c.text);
    EXPECT_FALSE(outcome.correction);
    EXPECT_THAT(print::problemText(outcome), HasSubstr(c.english));
    // The Spanish text writes the same number with a decimal comma, -0,5 for the -0.5 that was
    // typed.
    EXPECT_THAT(print::problemTextSpanish(outcome), HasSubstr(c.spanish));
    EXPECT_THAT(print::problemTextSpanish(outcome), testing::Not(HasSubstr("punto y coma")))
        << "the window has a box per measurement";
  }
}

// Numbers are written alike in every locale: the command's with a point,
// the window's with a comma, whatever the process's locale says.
TEST(CorrectionTexts, AreTheSameInEveryLocale) {
  const char* const before = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because the next setlocale() call may overwrite the string that the pointer
  // leads to.
  const std::string saved = before ? before : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "es_ES.UTF-8"), nullptr)
      << "the locale es_ES.UTF-8 is missing: scripts/setup.sh generates it";
  const print::PlacementCorrection c{.scale_x = 1.0025, .shift_x = 1, .scale_y = 0.998, .shift_y = -1.25};
  const std::string english = print::correctionText(c);
  const std::string spanish = print::correctionTextSpanish(c);
  const std::string refused = print::problemText(print::correctionFromText("10 30 200 274.5"));
  // Put back before the checks, so the rest of the process does not run in Spanish. The three
  // texts were made above, while that locale was in force.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(english, "x: shift +1.00 mm, scale 100.25 %; y: shift -1.25 mm, scale 99.80 %");
  EXPECT_EQ(spanish,
            "Horizontal: desplazamiento +1,00 mm, escala 100,25 %\nVertical: desplazamiento -1,25 mm, escala 99,80 %");
  EXPECT_THAT(refused, HasSubstr("a scale from 95 to 105 %"));
}

// ---- the corrections kept --------------------------------------------------

class KeptCorrections : public testing::Test {
 protected:
  std::string file() const { return config_ + "/labelsheet/printer-corrections"; }
  // Plants a file as if it had been kept earlier. The folder is created first, since opening a
  // stream for writing does not create it, and the temporary stream is closed by the end of its
  // statement.
  void write(const std::string& text) {
    fs::create_directories(config_ + "/labelsheet");
    std::ofstream(file(), std::ios::binary) << text;
  }
  // Reads the bytes unchanged, so a damaged file can be compared with what was planted. A file
  // that is absent reads as an empty string.
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The order of these three members matters: the folder's path is built from the services, and
  // the environment variable from the path. They are destroyed in reverse, so the variable is put
  // back first.
  testing_support::ScriptedServices services;
  std::string config_ = services.temp + "config";
  testing_support::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_};
};

TEST_F(KeptCorrections, LiveInTheUsersConfigurationFolderPerPrinterAndAreForgotten) {
  EXPECT_EQ(print::correctionsFile(), file());
  EXPECT_TRUE(print::readKeptCorrections().printers.empty()) << "no file: nothing kept, no problem";
  EXPECT_EQ(print::readKeptCorrections().problem, "");

  const print::PlacementCorrection a4{.scale_x = 1.0025, .shift_x = 1, .scale_y = 0.998, .shift_y = -1.25};
  const print::PlacementCorrection office{.scale_x = 1, .shift_x = -0.5, .scale_y = 1, .shift_y = 2};
  // An empty string means the correction was kept; otherwise the string is the reason it was not.
  EXPECT_EQ(print::keepCorrection("a4", a4), "");
  EXPECT_EQ(print::keepCorrection("Oficina_2", office), "");
  print::KeptCorrections kept = print::readKeptCorrections();
  EXPECT_EQ(kept.problem, "");
  ASSERT_EQ(kept.printers.size(), 2u);
  EXPECT_EQ(kept.printers.at("a4"), a4) << "numbers come back exactly";
  EXPECT_EQ(kept.printers.at("Oficina_2"), office);

  // Passing no correction forgets the printer's entry and leaves the others alone.
  EXPECT_EQ(print::keepCorrection("a4", std::nullopt), "");
  kept = print::readKeptCorrections();
  EXPECT_FALSE(kept.printers.contains("a4"));
  EXPECT_TRUE(kept.printers.contains("Oficina_2"));
  // Replaced whole: nothing but the file itself in its folder.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(config_ + "/labelsheet")) {
    // The lock file stays: removing it would let two processes in at once.
    if (entry.path().filename() != "printer-corrections.lock") ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(KeptCorrections, ARelativeConfigurationFolderIsIgnoredAsTheXdgRulesSay) {
  const testing_support::ScopedEnv home("HOME", services.temp + "home");
  // Covers the fixture's absolute path for the length of this test. A relative path is passed over
  // in favour of .config under HOME, and so is an empty one below.
  const testing_support::ScopedEnv relative("XDG_CONFIG_HOME", "rel/cfg");
  EXPECT_EQ(print::correctionsFile(), services.temp + "home/.config/labelsheet/printer-corrections");
  const testing_support::ScopedEnv empty("XDG_CONFIG_HOME", "");
  EXPECT_EQ(print::correctionsFile(), services.temp + "home/.config/labelsheet/printer-corrections");
}

// CUPS finds a queue whatever the case of its ASCII letters: an entry kept
// under another spelling is the queue's, and keeping or forgetting the
// queue's correction replaces it.
TEST_F(KeptCorrections, AnEntryUnderAnotherSpellingIsTheQueuesAndIsReplaced) {
  const print::PlacementCorrection old{.scale_x = 1, .shift_x = 1, .scale_y = 1, .shift_y = -1};
  const print::PlacementCorrection now{.scale_x = 1, .shift_x = 0.5, .scale_y = 1, .shift_y = 0};
  // After the heading line, each line holds a queue's name, x scale, x shift, y scale and y shift.
  // "zero600 1 1 1 -1" is thus the correction called old above.
  write("labelsheet printer corrections 1\nzero600 1 1 1 -1\nDruck-\xCE\xA9 1 2 1 2\n");
  print::QueueCorrection found = print::correctionOf(print::readKeptCorrections(), "Zero600");
  EXPECT_TRUE(found.kept);
  EXPECT_EQ(found.correction, old);
  EXPECT_EQ(found.problem, "");
  // Only ASCII letters are folded, as CUPS folds them.
  EXPECT_FALSE(print::correctionOf(print::readKeptCorrections(), "druck-\xCF\x89").kept);
  // The last two bytes are a capital omega in UTF-8 and match as they are; only "DRUCK" differs
  // from the file in case. The lookup before it had a small omega and found nothing.
  EXPECT_TRUE(print::correctionOf(print::readKeptCorrections(), "DRUCK-\xCE\xA9").kept);

  EXPECT_EQ(print::keepCorrection("Zero600", now), "");
  const print::KeptCorrections kept = print::readKeptCorrections();
  // Still two: the new entry took the place of "zero600", and the other queue's entry was carried
  // over.
  EXPECT_EQ(kept.printers.size(), 2u);
  EXPECT_FALSE(kept.printers.contains("zero600")) << "one entry per queue";
  EXPECT_EQ(kept.printers.at("Zero600"), now);
  EXPECT_EQ(kept.printers.at("Druck-\xCE\xA9"), (print::PlacementCorrection{1, 2, 1, 2}));

  EXPECT_EQ(print::keepCorrection("ZERO600", std::nullopt), "");
  EXPECT_FALSE(print::correctionOf(print::readKeptCorrections(), "Zero600").kept);
}

// Two spellings do not spoil the file, which is still read; it is correctionOf() that will not
// choose between them. It reports the queue as kept but without a correction, and names both
// entries. Keeping a new correction then replaces the two with one.
TEST_F(KeptCorrections, TwoEntriesForOneQueueAreAppliedToNeitherAndSaySo) {
  write("labelsheet printer corrections 1\nzero600 1 1 1 -1\nZERO600 1 2 1 2\n");
  const print::QueueCorrection found = print::correctionOf(print::readKeptCorrections(), "Zero600");
  EXPECT_TRUE(found.kept);
  EXPECT_FALSE(found.correction);
  EXPECT_THAT(found.problem, HasSubstr("ZERO600, zero600"));
  EXPECT_THAT(found.problem, HasSubstr("--calibrate Zero600"));
  EXPECT_NE(found.problem_spanish, "");
  const print::PlacementCorrection now{.scale_x = 1, .shift_x = 0.5, .scale_y = 1, .shift_y = 0};
  EXPECT_EQ(print::keepCorrection("Zero600", now), "");
  EXPECT_EQ(print::correctionOf(print::readKeptCorrections(), "zero600").correction, now);
  EXPECT_EQ(print::readKeptCorrections().printers.size(), 1u);
}

TEST_F(KeptCorrections, ACorrectionNoPrinterNeedsOrANameCupsDoesNotGiveIsNotKept) {
  // A shift of 12 mm is over the limit of 10, so corrections are held to the limits here as well,
  // not only when measurements are typed.
  EXPECT_NE(print::keepCorrection("a4", print::PlacementCorrection{.scale_x = 1, .shift_x = 12,
                                                                     .scale_y = 1, .shift_y = 0}),
            "");
  // Spaces separate the fields of a line, so a name with a space in it could not be read back.
  EXPECT_NE(print::keepCorrection("two words", print::PlacementCorrection{}), "");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(KeptCorrections, ADamagedOrForeignFileIsRefusedSaysWhyAndIsLeftAsItIs) {
  const print::PlacementCorrection sound{.scale_x = 1, .shift_x = 1, .scale_y = 1, .shift_y = -1};
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  const std::string header = "labelsheet printer corrections 1\n";
  // The binary case gives its length of 10 because the text begins with a zero byte, where a plain
  // C string would end.
  const Case cases[] = {
      {"foreign", "[General]\nsize=12\n", "is not a file of printer corrections"},
      {"binary", std::string("\x00\xFF\x10garbage", 10), "is not a file of printer corrections"},
      {"truncated line", header + "a4 1 1 1\n", "line 2"},
      {"not a number", header + "a4 1 uno 1 -1\n", "\"uno\""},
      {"implausible shift", header + "a4 1 25 1 -1\n", "beyond what a printer can plausibly need"},
      {"implausible scale", header + "a4 1.5 0 1 0\n", "beyond what a printer can plausibly need"},
      {"not finite", header + "a4 nan 0 1 0\n", "line 2"},
      {"twice", header + "a4 1 1 1 -1\na4 1 0 1 0\n", "a second time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.text);
    const print::KeptCorrections kept = print::readKeptCorrections();
    // One bad line refuses the whole file. In the last case the first entry is sound by itself,
    // yet it is not used either.
    EXPECT_TRUE(kept.printers.empty());
    EXPECT_THAT(kept.problem, HasSubstr(file()));
    EXPECT_THAT(kept.problem, HasSubstr(c.why));
    // Keeping has to read the existing file first to carry over its other entries, so a file that
    // cannot be read stops it.
    EXPECT_THAT(print::keepCorrection("a4", sound), HasSubstr(file())) << "not kept over it";
    EXPECT_EQ(contents(), c.text) << "the file is left as it is";
  }
}

}  // namespace
