// Every raise below sits on a line fixed with #line: the expected logs name
// these line numbers.
#include "fixture_procedures.h"

namespace errors_test {
namespace {

void createBarcode(const errors::RunTimeError& error) {
  TK_PROCEDURE("TK_CREATEBARCODE");
#line 240
  errors::raise(error);
}

void imprime(const errors::RunTimeError& error) {
  TK_PROCEDURE("IMPRIME");
#line 57
  TK_LINE(); createBarcode(error);
}

void defineTextBox(const std::string& text) {
  TK_PROCEDURE("_DEFINETEXTBOX");
#line 412
  errors::MSGTKERROR(text);
}

}  // namespace

void raiseFromBarcodeJob(const errors::RunTimeError& error) {
  TK_PROCEDURE("MAIN");
#line 31
  TK_LINE(); imprime(error);
}

void misuseToolkit(const std::string& text) {
  TK_PROCEDURE("MAIN");
#line 31
  TK_LINE(); defineTextBox(text);
}

void raiseInProcedure(const char* name, const errors::RunTimeError& error) {
  TK_PROCEDURE(name);
#line 700
  errors::raise(error);
}

void misuseToolkitInProcedure(const char* name, const std::string& text) {
  TK_PROCEDURE(name);
#line 800
  errors::MSGTKERROR(text);
}

}  // namespace errors_test
