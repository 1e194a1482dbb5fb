/*
 * Checks a label's description or code and words the reason when one is refused. checkLabelText
 * trims the text, runs its tests in a fixed order and returns either the upper-case Windows-1252
 * text or the first fault met. textFaultMessage turns that result into a clause by joining
 * fragments from one language's table around the quoted text. Text quoted in a message goes
 * through shownText, which escapes hidden characters and cuts long texts.
 */
#include "labels/label_text.h"

#include <QChar>
#include <QList>

#include <cstdio>

#include "labels/code39_characters.h"
#include "platform/text/cp1252.h"

namespace labels {

namespace {

namespace text = platform::text;

std::string escaped(char32_t c) {
  char buffer[16];
  if (c < 0x100) {
    std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
  } else {
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
  }
  return buffer;
}

// Characters that change how a terminal or a box shows what follows them:
// controls, and the invisible formatting marks (bidirectional overrides...).
bool hidden(char32_t c) { return isControlCharacter(c) || QChar::category(c) == QChar::Other_Format; }

// The fragments carry their own spaces and punctuation, because textFaultMessage joins them
// without adding any.
struct Wording {
  const char* description;
  const char* code;
  const char* control;   // the text, then the character and its position
  const char* at;
  const char* unprintable;
  const char* outside;
  const char* has;
  const char* characters;
  // Follows the limit; empty in English, where "at most" already stands before the number.
  const char* most;
  const char* noCode;
  const char* notCode39;
};

constexpr Wording kEnglish = {
    .description = "the description ",
    .code = "the code ",
    .control = " has a control character (",
    .at = ") at character ",
    .unprintable = ", which the labels cannot print",
    .outside = " has characters outside Windows-1252, which the labels cannot hold",
    .has = " has ",
    .characters = " characters; the labels take at most ",
    .most = "",
    .noCode = "there is no code",
    .notCode39 = " cannot be drawn in Code 39, which takes 0-9, A-Z, space and - . $ / + %",
};

constexpr Wording kSpanish = {
    .description = "la descripci\u00F3n ",
    .code = "el c\u00F3digo ",
    .control = " tiene un car\u00E1cter de control (",
    .at = ") en la posici\u00F3n ",
    .unprintable = ", que las etiquetas no pueden imprimir",
    .outside = " tiene caracteres fuera de Windows-1252, que las etiquetas no admiten",
    .has = " tiene ",
    .characters = " caracteres; las etiquetas admiten ",
    .most = " como m\u00E1ximo",
    .noCode = "no hay c\u00F3digo",
    .notCode39 = " no se puede dibujar en Code 39, que admite 0-9, A-Z, espacio y - . $ / + %",
};

}  // namespace

std::string shownText(const QString& text, qsizetype most) {
  std::string shown;
  qsizetype count = 0;
  for (const char32_t c : text.toUcs4()) {
    // Counts characters of the source, so an escape such as \x09 counts as one. A text of exactly
    // the limit gets no ellipsis; one more character brings it.
    if (count++ == most) {
      shown += "\u2026";
      break;
    }
    if (hidden(c)) {
      shown += escaped(c);
    } else {
      shown += QString::fromUcs4(&c, 1).toStdString();
    }
  }
  return shown;
}

std::string quotedText(const QString& text) { return "\"" + shownText(text) + "\""; }

CheckedText checkLabelText(const QString& written, TextKind kind) {
  CheckedText checked;
  // Tabs and line breaks at either end go here, so only those inside the text count as control
  // characters.
  checked.asWritten = written.trimmed();
  const QList<uint> characters = checked.asWritten.toUcs4();
  checked.length = static_cast<int>(characters.size());
  // Takes a 0-based index and stores a 1-based position. The index may equal the length, as for an
  // empty code, and the character is then 0.
  const auto fault = [&](TextFault why, qsizetype at) {
    checked.fault = why;
    checked.position = static_cast<int>(at) + 1;
    checked.character = at < characters.size() ? characters[at] : 0;
    return checked;
  };
  // This pass covers the whole text before the next begins, so a control character at position 9
  // is reported ahead of an unsupported one at position 2.
  for (qsizetype i = 0; i < characters.size(); ++i) {
    if (isControlCharacter(characters[i])) return fault(TextFault::ControlCharacter, i);
  }
  for (qsizetype i = 0; i < characters.size(); ++i) {
    // The range test must come before the cast, which would cut U+10041 down to "A" and let it
    // pass.
    if (characters[i] > 0xFFFF || !text::fromUnicode(static_cast<char16_t>(characters[i]))) {
      return fault(TextFault::OutsideCodePage, i);
    }
  }
  const int most = kind == TextKind::Description ? kDescriptionLength : kCodeLength;
  // The limit is also the index of the first character too many: for a description, index 35,
  // reported as position 36.
  if (checked.length > most) return fault(TextFault::TooLong, most);
  const std::string upper = text::toUpper(text::fromQString(checked.asWritten));
  if (kind == TextKind::Code) {
    if (upper.empty()) return fault(TextFault::NoCode, 0);
    for (std::size_t i = 0; i < upper.size(); ++i) {
      if (code39Value(static_cast<unsigned char>(upper[i])) < 0) {
        // The index in the converted text serves as the index in the trimmed one, so the
        // conversion must keep one byte per character. Here text is set despite the fault, because
        // textFaultMessage quotes it.
        CheckedText refused = fault(TextFault::NotCode39, static_cast<qsizetype>(i));
        refused.text = upper;  // the code as it would be drawn
        return refused;
      }
    }
  }
  // An empty description arrives here without a fault; only a code must hold something.
  checked.text = upper;
  return checked;
}

std::string textFaultMessage(const CheckedText& checked, TextKind kind, Language language) {
  const Wording& w = language == Language::Spanish ? kSpanish : kEnglish;
  const std::string what = kind == TextKind::Description ? w.description : w.code;
  switch (checked.fault) {
    case TextFault::None: return {};
    case TextFault::ControlCharacter:
      return what + quotedText(checked.asWritten) + w.control + escaped(checked.character) + w.at +
             std::to_string(checked.position) + w.unprintable;
    case TextFault::OutsideCodePage: return what + quotedText(checked.asWritten) + w.outside;
    case TextFault::TooLong:
      // The length is that of the whole trimmed text, even where the quotation is cut short.
      return what + quotedText(checked.asWritten) + w.has + std::to_string(checked.length) + w.characters +
             std::to_string(kind == TextKind::Description ? kDescriptionLength : kCodeLength) + w.most;
    case TextFault::NoCode: return w.noCode;
    case TextFault::NotCode39: return what + quotedText(text::toQString(checked.text)) + w.notCode39;
  }
  return {};
}

}  // namespace labels
