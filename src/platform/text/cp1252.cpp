/*
 * Converts text between Windows-1252 bytes and UTF-16 or UTF-8, and upper-cases and trims it.
 * toUnicode and fromUnicode handle one character through the same table, so each undoes the other;
 * the string functions loop over them, and the UTF-8, file name and locale conversions pass
 * through QString. No function keeps state, so calls may come in any order.
 */
#include "platform/text/cp1252.h"

#include <array>

namespace platform::text {
namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t toUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<unsigned char> fromUnicode(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  // Units U+0080 to U+009F come here too, and only the five that the table holds at their own
  // place are found. U+20AC is entry 0 and gives 0x80, while U+0080 itself gives nothing.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

QString toQString(std::string_view cp1252) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp1252.size()));
  for (char c : cp1252) out.append(QChar(toUnicode(static_cast<unsigned char>(c))));
  return out;
}

std::string fromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    auto byte = fromUnicode(c.unicode());
    out.push_back(static_cast<char>(byte.value_or('?')));
  }
  return out;
}

bool representable(const QString& text) {
  for (QChar c : text) {
    if (!fromUnicode(c.unicode())) return false;
  }
  return true;
}

unsigned char toUpper(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 0x20);
  // 0xF7 is the division sign, and 0x20 below it lies the multiplication sign, not its capital.
  // 0xFF stays out because 0xDF is ß; the switch handles it.
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<unsigned char>(byte - 0x20);
  switch (byte) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return byte;
  }
}

std::string toUpper(std::string_view cp1252) {
  std::string out(cp1252);
  for (char& c : out) c = static_cast<char>(toUpper(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string toFileName(std::string_view cp1252) {
  return toQString(cp1252).toUtf8().toStdString();
}

std::string fromUtf8(std::string_view utf8) {
  return fromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string fromFileName(std::string_view path) { return fromUtf8(path); }

std::string fromSystemText(std::string_view text) {
  return fromQString(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace platform::text
