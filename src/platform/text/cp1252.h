#pragma once
// Every text of the program is a std::string of Windows-1252 bytes. These
// functions are the only place where such a text meets UTF-16 (QString) or
// a file name.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// The UTF-16 code unit of one Windows-1252 byte. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value, as the platform's own conversion does, so every
// byte survives a round trip.
char16_t toUnicode(unsigned char byte);

// The Windows-1252 byte of a UTF-16 code unit, or nothing when the code page
// cannot hold it.
std::optional<unsigned char> fromUnicode(char16_t unit);

QString toQString(std::string_view cp1252);

// Characters the code page cannot hold become '?'.
std::string fromQString(const QString& text);

// True when every character of text can be held in Windows-1252.
bool representable(const QString& text);

// Upper case as Windows-1252 defines it: a-z, the accented Latin-1 letters,
// and š, œ, ž, ÿ to Š, Œ, Ž, Ÿ. ß and µ have no upper-case form here.
unsigned char toUpper(unsigned char byte);
std::string toUpper(std::string_view cp1252);

// Blanks removed at both ends (the run-time's trim).
std::string trim(std::string_view text);

// A UTF-8 text from outside the program (a printer's name as CUPS gives
// it) as a Windows-1252 text to show (characters the code page cannot hold
// become '?').
std::string fromUtf8(std::string_view utf8);

// A path for the file system: file names are UTF-8 there.
std::string toFileName(std::string_view cp1252);
// A path of the file system as a Windows-1252 text (characters the code
// page cannot hold become '?').
std::string fromFileName(std::string_view path);

// A text of the system in the locale's encoding (UTF-8 here), such as the
// reason for an error, as a Windows-1252 text.
std::string fromSystemText(std::string_view text);

}  // namespace platform::text
