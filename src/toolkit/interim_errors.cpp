// Stand-in for the run-time error handler while it is not part of the build:
// only what the toolkit and the program's start-up call. A toolkit usage
// error shows the stop box and ends the program with exit code 0, as the
// handler does; it does not write the error log.

#include <cstdio>
#include <cstdlib>

#include "errors/errors.h"
#include "platform/system/services.h"

namespace errors {
namespace {
ProcedureScope* g_innermost = nullptr;
}

ProcedureScope::ProcedureScope(const char* name, int line)
    : name_(name), line_(line), outer_(g_innermost) {
  g_innermost = this;
}

ProcedureScope::~ProcedureScope() { g_innermost = outer_; }

const ProcedureScope* currentProcedure() { return g_innermost; }

void ERRORINSTALL(void (*init)()) {
  if (init) init();
}

std::string TKVERSION() {
  return std::string("TK 1.0 Stable") + (sizeof(void*) == 8 ? " (64 bits)" : " (32 bits)");
}

void SHOWERROR(const std::string& text) {
  platform::messageBox(text, "Program Error", platform::BoxIcon::Stop);
  std::fflush(nullptr);
  std::exit(0);
}

void MSGTKERROR(const std::string& text, std::source_location) {
  std::string box = TKVERSION() + "\r\n" + text + "\r\n\r\n";
  for (const ProcedureScope* p = currentProcedure(); p && p->name(); p = p->outer()) {
    box += "Called from " + std::string(p->name()) + "(" + std::to_string(p->line()) + ")\r\n";
  }
  SHOWERROR(box);
}

}  // namespace errors
