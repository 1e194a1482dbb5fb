#pragma once
// The run-time error handler. Every run-time error that the code raising it
// does not handle itself goes to the installed handler (DEFAULTERROR once
// ERRORINSTALL has run). Three kinds are answered quietly; every other one is
// fatal: it is logged to "ErrorLog.Htm", shown in the "Program Error" box and
// the process ends with exit code 0.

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
