// The toolkit's message boxes and message sets.

#include "errors/errors.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "toolkit/toolkit.h"

namespace toolkit {

void INITMESSAGES(const std::string& code) {
  TK_PROCEDURE("INITMESSAGES");
  // Only the language code is kept: of the toolkit's own dialogs none that
  // uses a message set is part of this program; the print texts are loaded
  // by the print engine for the language chosen here.
  internal::TK_SYSDATA.settings.toolkit_language = platform::text::toUpper(code);
}

bool MSGYESNO(const std::string& text, const std::string& title) {
  return platform::messageBox(text, title, platform::BoxIcon::Question, platform::BoxButtons::YesNo) ==
         platform::BoxAnswer::Yes;
}

void MSGINFO(const std::string& text, const std::string& title) {
  platform::messageBox(text, title, platform::BoxIcon::Information);
}

void MSGSTOP(const std::string& text, const std::string& title) {
  platform::messageBox(text, title, platform::BoxIcon::Stop);
}

}  // namespace toolkit
