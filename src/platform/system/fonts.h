#pragma once
// The faces the layout was made for: "Tahoma" is the metric-compatible
// Tahoma that Debian ships with wine (outside fontconfig's folders) and
// "Arial" is Liberation Sans, which fontconfig offers under that name.

#include <QString>

namespace platform {

// Makes "Tahoma" available to Qt when fontconfig does not offer it.
// Call once, after the QGuiApplication exists. Returns false when the
// Tahoma files cannot be found or loaded.
bool registerFonts();

// The family Qt really draws for a requested family name.
QString resolvedFamily(const QString& requested);

}  // namespace platform
