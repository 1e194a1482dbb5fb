// The parts of the handler that return: the message rules, the run-time's
// kind descriptions, the quiet kinds, division and the procedure chain's
// bookkeeping.

#include <gtest/gtest.h>

#include <filesystem>

#include "errors/errors.h"
#include "fatal_support.h"
#include "platform/text/cp1252.h"

namespace errors_test {
namespace {

using errors::RunTimeError;

// One row of the message table. The text in `what` is printed only when a row fails, so it has to
// be enough to tell the rows apart.
struct MessageCase {
  const char* what;
  RunTimeError error;
  const char* message;
};

// The record comes in by value, so the caller's copy stays as it was and these helpers can be
// nested, as in withSeverity(withoutPieces(argument), 1).
RunTimeError withSeverity(RunTimeError error, int severity) {
  error.SEVERITY = severity;
  return error;
}

RunTimeError withFile(RunTimeError error, std::string file) {
  error.FILENAME = std::move(file);
  return error;
}

RunTimeError withoutPieces(RunTimeError error) {
  error.SUBSYSTEM.reset();
  error.SUBCODE.reset();
  error.DESCRIPTION.reset();
  return error;
}

TEST(ErrorMessage, FollowsEveryRuleOfTheMessage) {
  // The variants below are copies of this record with one or two fields changed, so a wrong
  // message points to the rule for those fields.
  const RunTimeError argument = errors::baseError(errors::EG_ARG, 3012, "X");
  RunTimeError noSubsystem = argument;
  noSubsystem.SUBSYSTEM.reset();
  RunTimeError noSubcode = argument;
  noSubcode.SUBCODE.reset();
  RunTimeError noDescription = argument;
  noDescription.DESCRIPTION.reset();
  RunTimeError emptyDescription = argument;
  // Present but empty, unlike the reset description above: the two blanks stay, giving "BASE/3012
  // : X" instead of "BASE/3012: X".
  emptyDescription.DESCRIPTION = "";
  RunTimeError nothingConcerned = argument;
  nothingConcerned.OPERATION.clear();
  RunTimeError negative = argument;
  negative.SUBCODE = -7;
  RunTimeError withOsCode = withFile(argument, "BarCode.png");
  withOsCode.OSCODE = 2;

  const MessageCase cases[] = {
      {"the example of an argument error", argument, "Error BASE/3012  Error de argumento: X"},
      {"severity 1 is a warning", withSeverity(argument, 1),
       "Warning BASE/3012  Error de argumento: X"},
      {"severity 0 is a warning too", withSeverity(argument, 0),
       "Warning BASE/3012  Error de argumento: X"},
      {"every severity above 1 is an error", withSeverity(argument, 3),
       "Error BASE/3012  Error de argumento: X"},
      {"missing subsystem", noSubsystem, "Error ???" "/3012  Error de argumento: X"},
      {"missing sub-code", noSubcode, "Error BASE/???  Error de argumento: X"},
      {"neither subsystem nor sub-code nor description", withoutPieces(argument),
       "Error ???" "/???: X"},
      {"warning without subsystem and sub-code",
       withSeverity(withoutPieces(argument), 1), "Warning ???" "/???: X"},
      {"missing description: no blanks", noDescription, "Error BASE/3012: X"},
      {"an empty description still brings its two blanks", emptyDescription,
       "Error BASE/3012  : X"},
      {"the file name wins over the operation", withFile(argument, "BarCode.png"),
       "Error BASE/3012  Error de argumento: BarCode.png"},
      {"neither file nor operation", nothingConcerned, "Error BASE/3012  Error de argumento"},
      {"a negative sub-code", negative, "Error BASE/-7  Error de argumento: X"},
      {"the OS code belongs to the handler, not the message", withOsCode,
       "Error BASE/3012  Error de argumento: BarCode.png"},
      {"Windows-1252 description", errors::baseError(errors::EG_ZERODIV, 1340, "/"),
       "Error BASE/1340  Divisi\xF3n por cero: /"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(errors::ERRORMESSAGE(c.error), c.message) << c.what;
  }
}

TEST(KindDescription, IsTheSpanishTextInWindows1252) {
  // The expected texts are UTF-8 here and are compared after conversion. Kinds without a text give
  // an empty string, and so do -1 and 42, the neighbours just outside the range 0 to 41.
  const struct {
    int kind;
    const char* utf8;
  } cases[] = {
      {0, "Error desconocido"},
      {1, "Error de argumento"},
      {4, "Desbordamiento numérico"},
      {5, "División por cero"},
      {8, "Operación demasiado compleja"},
      {13, "No existe el método"},
      {17, "Alias con caracteres no válidos"},
      {18, "Alias actualmente en uso"},
      {20, "Error de creación"},
      {21, "Error de apertura"},
      {25, "Error de impresión"},
      {31, "Límite excedido"},
      {32, "Se detectó corrupción"},
      {40, "Fallo en el bloqueo al añadir"},
      {41, "Fallo en bloqueo"},
      {9, ""}, {10, ""}, {19, ""}, {26, ""}, {27, ""}, {28, ""}, {29, ""},
      {-1, ""}, {42, ""},
  };
  for (const auto& c : cases) {
    const std::string bytes = errors::kindDescription(c.kind);
    EXPECT_EQ(platform::text::toQString(bytes), QString::fromUtf8(c.utf8)) << "kind " << c.kind;
    // Guards the encoding by length: "División por cero" has 17 characters and must take 17 bytes,
    // while in UTF-8 it would take 18.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(QString::fromUtf8(c.utf8).size()))
        << "kind " << c.kind << " is not one byte per character";
  }
  // The table above lists only some of the kinds, so this sweep makes sure that no other kind from
  // 0 to 41 lacks a text: 7 are empty and the other 35 are not.
  for (int kind = 0; kind <= 41; ++kind) {
    const bool empty = kind == 9 || kind == 10 || kind == 19 || (kind >= 26 && kind <= 29);
    EXPECT_EQ(errors::kindDescription(kind).empty(), empty) << "kind " << kind;
  }
}

TEST(BaseError, IsTheRunTimesRecordOfItsKind) {
  // Only kind, sub-code and operation are passed in; the remaining fields checked below are what
  // baseError fills in by itself.
  const RunTimeError error = errors::baseError(errors::EG_BOUND, 1132, "ARRAY");
  EXPECT_EQ(error.GENCODE, errors::EG_BOUND);
  EXPECT_EQ(error.SUBSYSTEM, "BASE");
  EXPECT_EQ(error.SUBCODE, 1132);
  EXPECT_EQ(error.SEVERITY, 2);
  // This kind's text is not in the table of the previous test, so its wording is checked here.
  EXPECT_EQ(error.DESCRIPTION, "Error de rango");
  EXPECT_EQ(error.OPERATION, "ARRAY");
  EXPECT_EQ(error.FILENAME, "");
  EXPECT_EQ(error.OSCODE, 0);
}

TEST(TkVersion, NamesTheBuildsWordSize) {
  EXPECT_EQ(errors::TKVERSION(), sizeof(void*) == 8 ? "TK 1.0 Stable (64 bits)"
                                                    : "TK 1.0 Stable (32 bits)");
}

// The quiet kinds answer at once: no box, no log, the program goes on.
class QuietKinds : public InFreshFolder {};

TEST_F(QuietKinds, AnswerWithoutBoxOrLog) {
  RunTimeError zeroDivision = errors::baseError(errors::EG_ZERODIV, 1340, "/");
  RunTimeError zeroDivisionStrict = zeroDivision;
  // Neither the refused default nor the higher severity may change the answer: for a division by
  // zero the kind alone decides.
  zeroDivisionStrict.CANDEFAULT = false;
  zeroDivisionStrict.SEVERITY = 3;
  // An open error is quiet here with OS code 32, the sharing violation, and a default allowed.
  RunTimeError sharing = errors::baseError(errors::EG_OPEN, 2011, "");
  sharing.FILENAME = "BarCode.png";
  sharing.OSCODE = 32;
  sharing.CANDEFAULT = true;
  RunTimeError appendLock = errors::baseError(errors::EG_APPENDLOCK, 1024, "APPEND");
  appendLock.CANDEFAULT = true;

  const struct {
    const char* what;
    RunTimeError error;
    errors::HandlerResult::Kind answer;
    bool setsNetErr;
  } cases[] = {
      {"division by zero", zeroDivision, errors::HandlerResult::Kind::Zero, false},
      {"division by zero, whatever else it says", zeroDivisionStrict,
       errors::HandlerResult::Kind::Zero, false},
      {"sharing violation on open", sharing, errors::HandlerResult::Kind::False, true},
      {"append lock failed", appendLock, errors::HandlerResult::Kind::False, true},
  };
  for (const auto& c : cases) {
    // NETERR is global. Without the reset, a true left behind by the sharing row would let the
    // append lock row pass even if its own call set nothing.
    errors::NETERR = false;
    EXPECT_EQ(errors::raise(c.error).kind, c.answer) << c.what;
    EXPECT_EQ(errors::NETERR, c.setsNetErr) << c.what;
    errors::NETERR = false;
    // raise goes through the action in force, while this calls the handler directly; both routes
    // have to give the same answer.
    EXPECT_EQ(errors::DEFAULTERROR(c.error).kind, c.answer) << c.what;
  }
  EXPECT_TRUE(services_.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(folder() / "ErrorLog.Htm"));
}

TEST_F(QuietKinds, DivisionByZeroYieldsZero) {
  EXPECT_EQ(errors::divide(7, 2), 3.5);
  EXPECT_EQ(errors::divide(-9, 3), -3);
  EXPECT_EQ(errors::divide(0, 5), 0);
  EXPECT_EQ(errors::divide(12, 0), 0);
  // Negative zero compares equal to zero, so it must count as a zero divisor; a plain
  // floating-point division would give minus infinity.
  EXPECT_EQ(errors::divide(12, -0.0), 0);
  // Plain floating-point 0/0 is NaN, which equals nothing, so this also shows that the quotient
  // itself is not what comes back.
  EXPECT_EQ(errors::divide(0, 0), 0);
  EXPECT_TRUE(services_.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(folder() / "ErrorLog.Htm"));
}

// An action of the test's own, which counts what reaches it.
int g_reachedTheOtherAction = 0;
// Answers False where DEFAULTERROR answers Zero for a division by zero, so both the answer and the
// counter tell which action was reached.
errors::HandlerResult otherAction(const RunTimeError&) {
  ++g_reachedTheOtherAction;
  return {errors::HandlerResult::Kind::False};
}

// Puts an action in force for its lifetime.
class ScopedAction {
 public:
  // setErrorAction hands back the action it replaces, which is kept for the destructor. Nested
  // scopes therefore unwind in reverse order, and copying is deleted because a copy would restore
  // the old action a second time.
  explicit ScopedAction(errors::ErrorAction action) : before_(errors::setErrorAction(action)) {}
  ~ScopedAction() { errors::setErrorAction(before_); }
  ScopedAction(const ScopedAction&) = delete;
  ScopedAction& operator=(const ScopedAction&) = delete;

 private:
  errors::ErrorAction before_;
};

TEST_F(QuietKinds, RaiseHandsTheErrorToTheActionInForce) {
  ScopedAction other(&otherAction);
  // The counter is global and keeps its value between tests, so it starts from zero here.
  g_reachedTheOtherAction = 0;
  EXPECT_EQ(errors::raise(errors::baseError(errors::EG_ZERODIV, 1340, "/")).kind,
            errors::HandlerResult::Kind::False);
  EXPECT_EQ(g_reachedTheOtherAction, 1);
}

int g_initRuns = 0;
errors::ErrorAction g_actionDuringInit = nullptr;
// Starts at -1 so that an initialisation that never ran cannot be taken for one that ran and
// reached the other action 0 times.
int g_reachedTheOtherActionDuringInit = -1;
void countingInit() {
  ++g_initRuns;
  // The handler is in force while the toolkit initialises: a division by
  // zero reaches DEFAULTERROR, not the action that was in force before.
  g_actionDuringInit = errors::errorAction();
  // Takes the difference because the counter is cumulative and the installing test does not reset
  // it.
  const int before = g_reachedTheOtherAction;
  EXPECT_EQ(errors::divide(1, 0), 0);
  g_reachedTheOtherActionDuringInit = g_reachedTheOtherAction - before;
}

TEST_F(QuietKinds, InstallRunsTheInitialisationOnceAfterInstalling) {
  // Puts a different action in force first, so that the installation has something to replace. Its
  // destructor also undoes the installation when the test ends.
  ScopedAction other(&otherAction);
  g_initRuns = 0;
  errors::ERRORINSTALL(&countingInit);
  EXPECT_EQ(g_initRuns, 1);
  EXPECT_EQ(g_actionDuringInit, &errors::DEFAULTERROR);
  EXPECT_EQ(g_reachedTheOtherActionDuringInit, 0);
  EXPECT_EQ(errors::errorAction(), &errors::DEFAULTERROR);
  errors::ERRORINSTALL(nullptr);  // no initialisation to run: nothing happens
  EXPECT_EQ(g_initRuns, 1);
  EXPECT_TRUE(services_.boxes.empty());
}

TEST(ProcedureChain, ScopesNestAndRaiseMarksTheLineOfTheInnermost) {
  // The chain must be empty at the start; a scope left open by earlier code would otherwise show
  // up as the outer level of OUTER.
  EXPECT_EQ(errors::currentProcedure(), nullptr);
  {
    // The scope starts with the line of this macro, and the next line works that out as __LINE__ -
    // 1. Nothing may be put between the two lines, not even a comment.
    TK_PROCEDURE("OUTER");
    const int outerLine = __LINE__ - 1;
    const errors::ProcedureScope* outer = errors::currentProcedure();
    ASSERT_NE(outer, nullptr);
    EXPECT_STREQ(outer->name(), "OUTER");
    EXPECT_EQ(outer->line(), outerLine);
    EXPECT_EQ(outer->outer(), nullptr);
    {
      TK_PROCEDURE("INNER");
      const errors::ProcedureScope* inner = errors::currentProcedure();
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(inner->outer(), outer);
      // Both statements share one line on purpose: the division marks the innermost scope with the
      // line of its call, and __LINE__ must give that same number. The marking line below is
      // written the same way.
      const int divisionLine = __LINE__; EXPECT_EQ(errors::divide(1, 0), 0);
      EXPECT_EQ(inner->line(), divisionLine);
      EXPECT_EQ(outer->line(), outerLine) << "only the innermost level moves";
      const int markedLine = __LINE__; TK_LINE();
      EXPECT_EQ(inner->line(), markedLine);
    }
    // Leaving the block has taken INNER off the chain, so OUTER is the current level again.
    EXPECT_EQ(errors::currentProcedure(), outer);
  }
  EXPECT_EQ(errors::currentProcedure(), nullptr);
}

}  // namespace
}  // namespace errors_test
