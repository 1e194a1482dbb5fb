#pragma once
// Qt's own words (the file dialog, the buttons of message boxes) in the
// program's language, from the translations Qt ships.

#include <string>

namespace platform {

// Installs Qt's translations for a two-letter language code ("ES") on the
// running application, replacing those of an earlier call. False when Qt
// has none for that language (its words stay English) or no application
// is running.
bool useQtTranslations(const std::string& language);

}  // namespace platform
