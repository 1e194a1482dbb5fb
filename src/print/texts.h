#pragma once
// The print system's 29 texts: preview captions, tooltips, the print
// dialog's words, and the words for yes and no.

#include <optional>
#include <string>

#include "toolkit/sysdata.h"

namespace print {

// The set of a language: its own for the codes that have one (Windows-1252
// bytes), the default (English) set for any other code.
const toolkit::PrintMessages& printMessagesFor(const std::string& language);

namespace internal {

// Fills print_messages of the job with the set of a two-letter language
// code in upper case; without a code, with the default set.
void TK_PRINTER_INITUSERMESSAGES(const std::optional<std::string>& language = std::nullopt);

}  // namespace internal
}  // namespace print
