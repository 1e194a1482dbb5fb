// The printer correction: measurements of the calibration sheet turned
// into a shift and a scale per axis, refused when no printer could need
// them; the corrections kept per printer in the user's configuration
// folder, a damaged or foreign file refused without a crash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

struct MeasurementCase {
  const char* name;
  const char* text;
  CorrectionProblem problem;
  double scale_x, shift_x, scale_y, shift_y;
};

void PrintTo(const MeasurementCase& c, std::ostream* os) { *os << c.name; }

class Measurements : public testing::TestWithParam<MeasurementCase> {};

TEST_P(Measurements, GiveThePrintersShiftAndScaleOrAreRefused) {
  const MeasurementCase& c = GetParam();
  const print::CorrectionOutcome outcome = print::correctionFromText(c.text);
  EXPECT_EQ(outcome.problem, c.problem);
  if (c.problem != CorrectionProblem::None) {
    EXPECT_FALSE(outcome.correction);
    EXPECT_NE(print::problemText(outcome), "");
    EXPECT_NE(print::problemTextSpanish(outcome), "");
    return;
  }
  ASSERT_TRUE(outcome.correction);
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
        MeasurementCase{"ShiftOverTenMillimetres", "21 20 211 265", CorrectionProblem::ShiftTooLarge, 0, 0, 0, 0},
        MeasurementCase{"ScaleOver105Percent", "10 20 210 265", CorrectionProblem::ScaleOutOfRange, 0, 0, 0, 0},
        MeasurementCase{"ScaleUnder95Percent", "10 20 200 250", CorrectionProblem::ScaleOutOfRange, 0, 0, 0, 0},
        MeasurementCase{"CrosshairsSwapped", "200 265 10 20", CorrectionProblem::ScaleOutOfRange, 0, 0, 0, 0},
        MeasurementCase{"ThreeNumbers", "11 19 201", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0},
        MeasurementCase{"CommasAsSeparators", "11,19,201,264", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0},
        MeasurementCase{"AWord", "11 19 doscientos 264", CorrectionProblem::NotANumber, 0, 0, 0, 0},
        MeasurementCase{"TwoDecimalMarks", "11.0.0 19 201 264", CorrectionProblem::NotANumber, 0, 0, 0, 0},
        MeasurementCase{"Empty", "", CorrectionProblem::NotFourNumbers, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<MeasurementCase>& info) { return std::string(info.param.name); });

TEST(MeasurementProblems, NameTheAxisAndTheLimitsInBothLanguages) {
  const print::CorrectionOutcome shifted = print::correctionFromText("10 31 200 276");
  EXPECT_THAT(print::problemText(shifted), HasSubstr("along y"));
  EXPECT_THAT(print::problemText(shifted), HasSubstr("10 mm"));
  EXPECT_THAT(print::problemTextSpanish(shifted), HasSubstr("desplazamiento vertical"));
  const print::CorrectionOutcome word = print::correctionFromText("10 20 200 abc");
  EXPECT_THAT(print::problemText(word), HasSubstr("\"abc\""));
}

// ---- the corrections kept --------------------------------------------------

class KeptCorrections : public testing::Test {
 protected:
  std::string file() const { return config_ + "/labelsheet/printer-corrections"; }
  void write(const std::string& text) {
    fs::create_directories(config_ + "/labelsheet");
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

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
  EXPECT_EQ(print::keepCorrection("a4", a4), "");
  EXPECT_EQ(print::keepCorrection("Oficina_2", office), "");
  print::KeptCorrections kept = print::readKeptCorrections();
  EXPECT_EQ(kept.problem, "");
  ASSERT_EQ(kept.printers.size(), 2u);
  EXPECT_EQ(kept.printers.at("a4"), a4) << "numbers come back exactly";
  EXPECT_EQ(kept.printers.at("Oficina_2"), office);

  EXPECT_EQ(print::keepCorrection("a4", std::nullopt), "");
  kept = print::readKeptCorrections();
  EXPECT_FALSE(kept.printers.contains("a4"));
  EXPECT_TRUE(kept.printers.contains("Oficina_2"));
  // Replaced whole: nothing but the file itself in its folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(config_ + "/labelsheet")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(KeptCorrections, ACorrectionNoPrinterNeedsOrANameCupsDoesNotGiveIsNotKept) {
  EXPECT_NE(print::keepCorrection("a4", print::PlacementCorrection{.scale_x = 1, .shift_x = 12,
                                                                     .scale_y = 1, .shift_y = 0}),
            "");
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
    EXPECT_TRUE(kept.printers.empty());
    EXPECT_THAT(kept.problem, HasSubstr(file()));
    EXPECT_THAT(kept.problem, HasSubstr(c.why));
    EXPECT_THAT(print::keepCorrection("a4", sound), HasSubstr(file())) << "not kept over it";
    EXPECT_EQ(contents(), c.text) << "the file is left as it is";
  }
}

}  // namespace
