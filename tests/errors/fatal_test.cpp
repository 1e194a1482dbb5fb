// The fatal path: the log block, the "Program Error" box and the end of the
// process with exit code 0. Each case runs in a death test's child; the
// parent checks the box echoed to stderr and the log left behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "errors/errors.h"
#include "errors/log.h"
#include "fatal_support.h"
#include "fixture_procedures.h"

namespace errors_test {
namespace {

using ::testing::ExitedWithCode;

class FatalError : public InFreshFolder {
 protected:
  // Head and first separator of a new log.
  static std::string head() {
    const std::string first = fixture("first_error.htm");
    const std::string separator = "<HR>\r\n";
    return first.substr(0, first.find(separator) + separator.size());
  }
};

errors::RunTimeError destroyedSymbol() {
  return errors::baseError(errors::EG_ARG, 3012, "BK_SYMBOL_DESTROY");
}

errors::RunTimeError pictureNotCreated() {
  errors::RunTimeError error = errors::baseError(errors::EG_CREATE, 2012, "");
  error.FILENAME = "BarCode.png";
  error.OSCODE = 2;
  return error;
}

const char* const kJobChain =
    "Called from TK_CREATEBARCODE(240)\r\n"
    "Called from IMPRIME(57)\r\n"
    "Called from MAIN(31)\r\n";

TEST_F(FatalError, FirstErrorCreatesTheLogWithItsHead) {
  EXPECT_EXIT(raiseFromBarcodeJob(destroyedSymbol()), ExitedWithCode(0),
              expectBox("Error BASE/3012  Error de argumento: BK_SYMBOL_DESTROY\r\n\r\n" +
                        std::string(kJobChain)));
  EXPECT_EQ(log(), fixture("first_error.htm"));
}

TEST_F(FatalError, TheLogIsCompleteBeforeTheBoxShows) {
  const std::string expected = fixture("first_error.htm");
  EXPECT_EXIT(raiseFromBarcodeJob(destroyedSymbol()), ExitedWithCode(0),
              "log at box: " + std::to_string(expected.size()) + " bytes");
  EXPECT_EQ(log(), expected);
}

TEST_F(FatalError, AnErrorOfALaterRunIsAppendedAfterTheLastSeparator) {
  EXPECT_EXIT(raiseFromBarcodeJob(destroyedSymbol()), ExitedWithCode(0), "STOP BOX");
  ASSERT_EQ(log(), fixture("first_error.htm"));

  services_.clock = {2027, 1, 2, 3, 4, 5, 6};
  EXPECT_EXIT(raiseFromBarcodeJob(pictureNotCreated()), ExitedWithCode(0),
              expectBox("Error BASE/2012  Error de creaci\xF3n: BarCode.png (DOS Error 2)\r\n\r\n" +
                        std::string(kJobChain)));
  EXPECT_EQ(log(), fixture("second_error.htm"));
}

TEST_F(FatalError, ToolkitMisuseWritesItsOwnBlockAndNamesTheVersion) {
  if (sizeof(void*) != 8) GTEST_SKIP() << "the expected log names a 64-bit build";
  EXPECT_EXIT(misuseToolkit("Window: Win_2 is not defined. Program terminated"),
              ExitedWithCode(0),
              expectBox("TK 1.0 Stable (64 bits)\r\n"
                        "Window: Win_2 is not defined. Program terminated\r\n\r\n"
                        "Called from _DEFINETEXTBOX(412)\r\n"
                        "Called from MAIN(31)\r\n"));
  EXPECT_EQ(log(), fixture("toolkit_error.htm"));
}

TEST_F(FatalError, NamesCarryingMarkupAreEscapedInTheLogButNotInTheBox) {
  errors::RunTimeError error = errors::baseError(errors::EG_OPEN, 2011, "");
  error.FILENAME = "<b>R&D</b>.png";
  EXPECT_EXIT(raiseInProcedure("SAVE<&>", error), ExitedWithCode(0),
              expectBox("Error BASE/2011  Error de apertura: <b>R&D</b>.png\r\n\r\n"
                        "Called from SAVE<&>(700)\r\n"));
  const std::string date = "Date:15/12/2026  Time: 12:34:56";
  std::string expected = head() +
                         "<p class=\"updated\">" + date + "<BR>\r\n"
                         "Error BASE/2011  Error de apertura: &lt;b&gt;R&amp;D&lt;/b&gt;.png</p><BR>\r\n"
                         "Called from SAVE&lt;&amp;&gt;(700)\r\n<BR>\r\n"
                         "<HR>\r\n";
  ASSERT_EQ(log(), expected);

  EXPECT_EXIT(misuseToolkitInProcedure("<W&>", "Control: <COD&1> is not defined. Program terminated"),
              ExitedWithCode(0),
              expectBox(errors::TKVERSION() + "\r\n" +
                        "Control: <COD&1> is not defined. Program terminated\r\n\r\n"
                        "Called from <W&>(800)\r\n"));
  expected += date + "<BR>\r\n"
              "Error: " + errors::TKVERSION() + "<BR>\r\n"
              "Control: &lt;COD&amp;1&gt; is not defined. Program terminated<BR>\r\n"
              "Called from &lt;W&amp;&gt;(800)\r\n<BR>\r\n"
              "<HR>\r\n";
  EXPECT_EQ(log(), expected);
}

// Three levels, each knowing the line it is executing; called with false
// they only tell that line.
int levelThree(bool run) {
  TK_PROCEDURE("LEVEL_THREE");
  const int line = __LINE__; if (run) errors::raise(errors::baseError(errors::EG_BOUND, 1132, "ARRAY"));
  return line;
}

int levelTwo(bool run) {
  TK_PROCEDURE("LEVEL_TWO");
  const int line = __LINE__; TK_LINE(); if (run) levelThree(true);
  return line;
}

int levelOne(bool run) {
  TK_PROCEDURE("LEVEL_ONE");
  const int line = __LINE__; TK_LINE(); if (run) levelTwo(true);
  return line;
}

TEST_F(FatalError, TheChainListsEveryOpenLevelInnermostFirstWithItsLine) {
  const std::string calls = "Called from LEVEL_THREE(" + std::to_string(levelThree(false)) + ")\r\n" +
                            "Called from LEVEL_TWO(" + std::to_string(levelTwo(false)) + ")\r\n" +
                            "Called from LEVEL_ONE(" + std::to_string(levelOne(false)) + ")\r\n";
  EXPECT_EXIT(levelOne(true), ExitedWithCode(0),
              expectBox("Error BASE/1132  Error de rango: ARRAY\r\n\r\n" + calls));
  std::string logged;
  for (size_t start = 0, end; (end = calls.find("\r\n", start)) != std::string::npos; start = end + 2) {
    logged += calls.substr(start, end - start) + "\r\n<BR>\r\n";
  }
  EXPECT_NE(log().find("Error de rango: ARRAY</p><BR>\r\n" + logged + "<HR>\r\n"), std::string::npos)
      << log();
}

TEST_F(FatalError, TheChainStopsAtTheFirstLevelWithoutAName) {
  auto run = [] {
    TK_PROCEDURE("NEVER_LISTED");
    errors::ProcedureScope unnamed("", 1);
    raiseInProcedure("LISTED", errors::baseError(errors::EG_BOUND, 1132, "ARRAY"));
  };
  EXPECT_EXIT(run(), ExitedWithCode(0),
              expectBox("Error BASE/1132  Error de rango: ARRAY\r\n\r\nCalled from LISTED(700)\r\n"));
  EXPECT_EQ(log().find("NEVER_LISTED"), std::string::npos);
}

TEST_F(FatalError, WithoutAnyLevelTheBoxHoldsTheMessageAlone) {
  EXPECT_EXIT(errors::argumentError("BK_SYMBOL_GETCODE"), ExitedWithCode(0),
              expectBox("Error BASE/3012  Error de argumento: BK_SYMBOL_GETCODE\r\n\r\n"));
  EXPECT_EQ(log(), head() +
                       "<p class=\"updated\">Date:15/12/2026  Time: 12:34:56<BR>\r\n"
                       "Error BASE/3012  Error de argumento: BK_SYMBOL_GETCODE</p><BR>\r\n"
                       "<HR>\r\n");
}

TEST_F(FatalError, AnUnopenableLogStillShowsTheBoxAndEndsWithZero) {
  std::filesystem::create_directory(folder() / "ErrorLog.Htm");
  EXPECT_EXIT(raiseFromBarcodeJob(destroyedSymbol()), ExitedWithCode(0),
              expectBox("Error BASE/3012  Error de argumento: BK_SYMBOL_DESTROY\r\n\r\n" +
                        std::string(kJobChain)));
  EXPECT_EXIT(misuseToolkit("Window: Win_2 is not defined. Program terminated"),
              ExitedWithCode(0), "STOP BOX \\[Program Error\\] \\[TK 1\\.0 Stable");
  EXPECT_TRUE(std::filesystem::is_directory(folder() / "ErrorLog.Htm"));
  EXPECT_TRUE(std::filesystem::is_empty(folder() / "ErrorLog.Htm"));
}

TEST_F(FatalError, NearMissesOfTheQuietKindsAreFatal) {
  errors::RunTimeError openNotShared = errors::baseError(errors::EG_OPEN, 2011, "");
  openNotShared.FILENAME = "BarCode.png";
  openNotShared.OSCODE = 2;
  openNotShared.CANDEFAULT = true;
  errors::RunTimeError sharingNoDefault = openNotShared;
  sharingNoDefault.OSCODE = 32;
  sharingNoDefault.CANDEFAULT = false;
  errors::RunTimeError appendLockNoDefault = errors::baseError(errors::EG_APPENDLOCK, 1024, "APPEND");
  const struct {
    errors::RunTimeError error;
    const char* box;
  } cases[] = {
      {openNotShared, "Error BASE/2011  Error de apertura: BarCode.png (DOS Error 2)\r\n\r\n"},
      {sharingNoDefault, "Error BASE/2011  Error de apertura: BarCode.png (DOS Error 32)\r\n\r\n"},
      {appendLockNoDefault, "Error BASE/1024  Fallo en el bloqueo al a\xF1" "adir: APPEND\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(errors::raise(c.error), ExitedWithCode(0), expectBox(c.box)) << c.box;
  }
}

}  // namespace
}  // namespace errors_test
