#pragma once
// The texts of a label, checked as the labels can hold them, wherever they
// come from (a list's row, the command's options): a description and a code
// of Windows-1252 characters, one line without control characters, at most
// 35 and 12 characters, a code of the Code 39 character set.

#include <QString>

#include <string>

namespace labels {

// What the main window's boxes take.
inline constexpr int kDescriptionLength = 35;
inline constexpr int kCodeLength = 12;

// The language a message is written in: the command's messages are
// English, the window's Spanish.
enum class Language { English, Spanish };

enum class TextFault {
  None,
  ControlCharacter,  // C0, DEL, C1 (and so the bytes Windows-1252 leaves undefined)
  OutsideCodePage,   // a character Windows-1252 does not hold
  TooLong,
  NoCode,            // an empty code
  NotCode39,         // a character of the code that Code 39 has not
};

enum class TextKind { Description, Code };

// A text checked: the label's text (Windows-1252, trimmed, upper case) or
// the first fault found, with the character (1-based, in the trimmed text)
// that causes it.
struct CheckedText {
  TextFault fault = TextFault::None;
  std::string text;     // Windows-1252; set when there is no fault
  QString asWritten;    // the trimmed text, for messages
  int position = 0;     // the character at fault
  char32_t character = 0;
  int length = 0;       // the trimmed text's length in characters
  bool ok() const { return fault == TextFault::None; }
};

CheckedText checkLabelText(const QString& text, TextKind kind);

// Why a text is refused, as a clause ("the code "AB*1" cannot be drawn in
// Code 39, ..."); "" for a text without fault.
std::string textFaultMessage(const CheckedText& checked, TextKind kind, Language language);

// A text from a file or a command line as a message may quote it: at most
// most characters (then "…"), every control character written as \xNN
// or \uNNNN so none reaches a terminal or a box raw. UTF-8.
std::string shownText(const QString& text, qsizetype most = 40);
// The same, quoted.
std::string quotedText(const QString& text);

// True for the characters no label may hold: C0 and C1 controls and DEL.
constexpr bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace labels
