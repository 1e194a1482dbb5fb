#include "errors/errors.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "errors/log.h"
#include "platform/system/services.h"

namespace errors {
namespace {

constexpr const char* kCrLf = "\r\n";

// Indexed by generic kind; kinds 9, 10, 19 and 26 to 29 have no description.
constexpr std::array<const char*, 42> kKindDescriptions = {
    "Error desconocido",                       // 0
    "Error de argumento",                      // 1
    "Error de rango",                          // 2
    "Desbordamiento en cadena de caracteres",  // 3
    "Desbordamiento num\xE9rico",              // 4
    "Divisi\xF3n por cero",                    // 5
    "Error num\xE9rico",                       // 6
    "Error de sintaxis",                       // 7
    "Operaci\xF3n demasiado compleja",         // 8
    "",                                        // 9
    "",                                        // 10
    "Poca memoria",                            // 11
    "Funci\xF3n no definida",                  // 12
    "No existe el m\xE9todo",                  // 13
    "No existe la variable",                   // 14
    "No existe el alias",                      // 15
    "No existe la variable de instancia",      // 16
    "Alias con caracteres no v\xE1lidos",      // 17
    "Alias actualmente en uso",                // 18
    "",                                        // 19
    "Error de creaci\xF3n",                    // 20
    "Error de apertura",                       // 21
    "Error de cierre",                         // 22
    "Error de lectura",                        // 23
    "Error de escritura",                      // 24
    "Error de impresi\xF3n",                   // 25
    "",                                        // 26
    "",                                        // 27
    "",                                        // 28
    "",                                        // 29
    "Operaci\xF3n no soportada",               // 30
    "L\xEDmite excedido",                      // 31
    "Se detect\xF3 corrupci\xF3n",             // 32
    "Error de tipo de datos",                  // 33
    "Error de anchura de datos",               // 34
    "Area de trabajo no usada",                // 35
    "Area de trabajo no indexada",             // 36
    "Se requiere uso exclusivo",               // 37
    "Se requiere bloqueo",                     // 38
    "Escritura no autorizada",                 // 39
    "Fallo en el bloqueo al a\xF1"            // split, or "\xF1a" would read
    "adir",                                    // 40 as one escape
    "Fallo en bloqueo",                        // 41
};

constexpr int kSharingViolation = 32;
constexpr int kZeroDivisorSubcode = 1340;
constexpr int kArgumentSubcode = 3012;

ErrorAction g_action = nullptr;

// One GUI thread runs the program; thread_local keeps a stray worker's
// scopes from tangling with it all the same.
thread_local ProcedureScope* t_innermost = nullptr;

void recordLine(int line) {
  if (t_innermost) t_innermost->at(line);
}

std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// "Date:dd/mm/yyyy  Time: hh:mm:ss"
std::string dateAndTime() {
  const platform::LocalTime now = platform::services().now();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.year);
  return "Date:" + twoDigits(now.day) + "/" + twoDigits(now.month) + "/" + year +
         "  Time: " + twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" +
         twoDigits(now.second);
}

// Lists the open procedures from the innermost outward, each as a line of
// the box text and a text line of the log; returns the box lines.
std::string writeCalledFrom(HtmlLogFile& log) {
  std::string lines;
  for (const ProcedureScope* level = currentProcedure(); level; level = level->outer()) {
    if (!level->name() || *level->name() == '\0') break;
    const std::string name = level->name();
    std::string tail = "(";
    tail += std::to_string(level->line());
    tail += ")";
    tail += kCrLf;
    lines += "Called from " + name + tail;
    HTML_LINETEXT(log, "Called from " + htmlEscape(name) + tail);
  }
  return lines;
}

// Writes the block of a fatal run-time error and gives the box text. The
// log is closed on return, before the box can keep the process waiting.
std::string logRunTimeError(const RunTimeError& error) {
  HtmlLogFile log = HTML_ERRORLOG();
  std::string message = ERRORMESSAGE(error);
  if (error.OSCODE != 0) message += " (DOS Error " + std::to_string(error.OSCODE) + ")";
  HTML_LINETEXT(log, "<p class=\"updated\">" + dateAndTime());
  HTML_LINETEXT(log, htmlEscape(message) + "</p>");
  std::string box = message + kCrLf + kCrLf;
  box += writeCalledFrom(log);
  HTML_LINE(log);
  return box;
}

std::string logToolkitError(const std::string& text) {
  HtmlLogFile log = HTML_ERRORLOG();
  const std::string version = TKVERSION();
  HTML_LINETEXT(log, dateAndTime());
  HTML_LINETEXT(log, "Error: " + htmlEscape(version));
  HTML_LINETEXT(log, htmlEscape(text));
  std::string box = version + kCrLf + text + kCrLf + kCrLf;
  box += writeCalledFrom(log);
  HTML_LINE(log);
  return box;
}

}  // namespace

bool NETERR = false;

namespace {
int g_fatalExitCode = 0;
}

int fatalExitCode() { return g_fatalExitCode; }
void setFatalExitCode(int code) { g_fatalExitCode = code; }

std::string kindDescription(int gencode) {
  if (gencode < 0 || gencode >= static_cast<int>(kKindDescriptions.size())) return "";
  return kKindDescriptions[static_cast<size_t>(gencode)];
}

RunTimeError baseError(int gencode, int subcode, std::string operation) {
  RunTimeError error;
  error.GENCODE = gencode;
  error.SUBSYSTEM = "BASE";
  error.SUBCODE = subcode;
  error.SEVERITY = 2;
  error.DESCRIPTION = kindDescription(gencode);
  error.OPERATION = std::move(operation);
  return error;
}

void ERRORINSTALL(void (*init)()) {
  g_action = &DEFAULTERROR;
  if (init) init();
}

ErrorAction errorAction() { return g_action; }

ErrorAction setErrorAction(ErrorAction action) {
  const ErrorAction before = g_action;
  g_action = action;
  return before;
}

HandlerResult raise(const RunTimeError& error, int line) {
  recordLine(line);
  return (g_action ? g_action : &DEFAULTERROR)(error);
}

HandlerResult DEFAULTERROR(const RunTimeError& error) {
  if (error.GENCODE == EG_ZERODIV) return {HandlerResult::Kind::Zero};
  if (error.GENCODE == EG_OPEN && error.OSCODE == kSharingViolation && error.CANDEFAULT) {
    NETERR = true;
    return {HandlerResult::Kind::False};
  }
  if (error.GENCODE == EG_APPENDLOCK && error.CANDEFAULT) {
    NETERR = true;
    return {HandlerResult::Kind::False};
  }
  SHOWERROR(logRunTimeError(error));
}

std::string ERRORMESSAGE(const RunTimeError& error) {
  std::string message = error.SEVERITY > 1 ? "Error " : "Warning ";
  message += error.SUBSYSTEM ? *error.SUBSYSTEM : "???";
  if (error.SUBCODE) {
    message += '/';
    message += std::to_string(*error.SUBCODE);
  } else {
    message += "/???";
  }
  if (error.DESCRIPTION) message += "  " + *error.DESCRIPTION;
  if (!error.FILENAME.empty()) {
    message += ": " + error.FILENAME;
  } else if (!error.OPERATION.empty()) {
    message += ": " + error.OPERATION;
  }
  return message;
}

void SHOWERROR(const std::string& text) {
  // The program loads no libraries at run time and opens no data tables, so
  // there is nothing to release before the box.
  platform::messageBox(text, "Program Error", platform::BoxIcon::Stop);
  // The error may come from deep inside nested event loops with the
  // application object alive on the stack; running static destructors under
  // them (std::exit) can crash on the way out. The log is already closed, so
  // flushing stdio is all that is left before ending on the spot.
  std::fflush(nullptr);
  std::_Exit(g_fatalExitCode);
}

void MSGTKERROR(const std::string& text, int line) {
  recordLine(line);
  SHOWERROR(logToolkitError(text));
}

std::string TKVERSION() {
  return sizeof(void*) == 8 ? "TK 1.0 Stable (64 bits)" : "TK 1.0 Stable (32 bits)";
}

double divide(double dividend, double divisor, int line) {
  if (divisor == 0.0) {
    RunTimeError error = baseError(EG_ZERODIV, kZeroDivisorSubcode, "/");
    error.CANDEFAULT = true;
    raise(error, line);
    return 0.0;
  }
  return dividend / divisor;
}

void argumentError(const std::string& operation, int line) {
  raise(baseError(EG_ARG, kArgumentSubcode, operation), line);
  // DEFAULTERROR never returns from an argument error; should another action
  // ever answer it, the caller still must not go on.
  std::abort();
}

ProcedureScope::ProcedureScope(const char* name, int line)
    : name_(name), line_(line), outer_(t_innermost) {
  t_innermost = this;
}

ProcedureScope::~ProcedureScope() { t_innermost = outer_; }

const ProcedureScope* currentProcedure() { return t_innermost; }

}  // namespace errors
