#pragma once
// Procedures whose chains the expected logs in tests/data/errors record. Their
// lines are pinned in fixture_procedures.cpp, so the expected files hold.

#include <string>

#include "errors/errors.h"

namespace errors_test {

// MAIN(31) -> IMPRIME(57) -> TK_CREATEBARCODE(240), which raises the error.
void raiseFromBarcodeJob(const errors::RunTimeError& error);

// MAIN(31) -> _DEFINETEXTBOX(412), which calls MSGTKERROR with the text.
void misuseToolkit(const std::string& text);

// One procedure of the given name whose line 700 raises the error.
void raiseInProcedure(const char* name, const errors::RunTimeError& error);

// One procedure of the given name whose line 800 calls MSGTKERROR.
void misuseToolkitInProcedure(const char* name, const std::string& text);

}  // namespace errors_test
