#pragma once
// The run-time error handler. Every run-time error that the code raising it
// does not handle itself goes to the installed handler (DEFAULTERROR once
// ERRORINSTALL has run). Three kinds are answered quietly; every other one is
// fatal: it is logged to "ErrorLog.Htm", shown in the "Program Error" box and
// the process ends with exit code 0 (or the one setFatalExitCode chose). The
// log file and the functions that write it are in errors/log.h.

#include <optional>
#include <string>

namespace errors {

// Generic kinds the program raises (the run-time's numbering).
enum GenericKind : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_ZERODIV = 5,
  EG_OPEN = 21,
  EG_CREATE = 20,
  EG_WRITE = 24,
  EG_APPENDLOCK = 40,
};

struct RunTimeError {
  int GENCODE = 0;
  std::optional<std::string> SUBSYSTEM;    // missing: not a text
  std::optional<int> SUBCODE;              // missing: not a number
  int SEVERITY = 2;                        // 1 warning, 2 and above error
  std::optional<std::string> DESCRIPTION;  // missing: not a text
  std::string FILENAME;
  std::string OPERATION;
  int OSCODE = 0;
  bool CANDEFAULT = false;
};

// What a quiet kind answers: 0 for a division by zero, false for the two
// lock and sharing kinds. Fatal errors do not return.
struct HandlerResult {
  enum class Kind { Zero, False } kind;
};

// The Spanish description that the run-time gives a generic kind ("" for the
// kinds without one).
std::string kindDescription(int gencode);

// A RunTimeError of the BASE subsystem with the run-time's description of
// its kind filled in.
RunTimeError baseError(int gencode, int subcode, std::string operation);

}  // namespace errors

// ---- the handler ----------------------------------------------------------

namespace errors {

// Set by the handler for the two quiet lock and sharing kinds.
extern bool NETERR;

// Makes DEFAULTERROR the action for every run-time error, then runs the
// toolkit's initialisation (passed in: this layer does not know the toolkit).
void ERRORINSTALL(void (*init)());

// The action that raise hands errors to: none until ERRORINSTALL (raise then
// answers with DEFAULTERROR itself). Setting one gives back the one before.
using ErrorAction = HandlerResult (*)(const RunTimeError&);
ErrorAction errorAction();
ErrorAction setErrorAction(ErrorAction action);

// Hands an error to the installed action (DEFAULTERROR when none was
// installed). Returns only for the quiet kinds. line: the line the call is
// written on (the default argument is evaluated there), recorded in the
// innermost procedure scope.
HandlerResult raise(const RunTimeError& error, int line = __builtin_LINE());

HandlerResult DEFAULTERROR(const RunTimeError& error);
std::string ERRORMESSAGE(const RunTimeError& error);
[[noreturn]] void SHOWERROR(const std::string& text);
[[noreturn]] void MSGTKERROR(const std::string& text, int line = __builtin_LINE());
std::string TKVERSION();

// The exit code of the process after a fatal error: 0, as the program has
// always ended. The command line sets another, so that a script running it
// learns that the sheet was not made.
int fatalExitCode();
void setFatalExitCode(int code);

// Division through the handler: a division by zero yields 0 quietly.
double divide(double dividend, double divisor, int line = __builtin_LINE());

// The argument error of the run-time (BASE/3012) raised by an operation.
[[noreturn]] void argumentError(const std::string& operation, int line = __builtin_LINE());

// ---- the chain of procedures ------------------------------------------------
// A procedure that should appear in the "Called from NAME(LINE)" chain opens
// a scope at its start with TK_PROCEDURE("NAME"). The line of a level is the
// line it is executing: TK_PROCEDURE records the line of the scope, every
// raise records the line it is called from (in the innermost scope), and
// TK_LINE() marks the current line before a call that may fail deeper down.

class ProcedureScope {
 public:
  ProcedureScope(const char* name, int line);
  ~ProcedureScope();
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;
  void at(int line) { line_ = line; }
  const char* name() const { return name_; }
  int line() const { return line_; }
  const ProcedureScope* outer() const { return outer_; }

 private:
  const char* name_;
  int line_;
  ProcedureScope* outer_;
};

// The innermost open scope, or nullptr.
const ProcedureScope* currentProcedure();

}  // namespace errors

#define TK_PROCEDURE(name) ::errors::ProcedureScope tk_procedure_scope_((name), __LINE__)
#define TK_LINE() tk_procedure_scope_.at(__LINE__)
