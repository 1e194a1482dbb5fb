// A label's texts checked wherever they come from, the messages that say
// why one is refused, and the way a message quotes what it was given.

#include <gmock/gmock.h>

#include <string>

#include "labels/code39_characters.h"
#include "labels/label_text.h"

namespace {

using labels::Language;
using labels::TextFault;
using labels::TextKind;

// Reads up to the first U+0000, so a text holding one cannot be made with this; such cases join
// the pieces with QChar(0) or pass a length.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

// `position` is compared only when a fault is expected and `label` only when none is, so the one
// that does not apply holds a filler.
struct TextCase {
  const char* name;
  QString text;
  TextKind kind;
  TextFault fault;
  // Counted from 1.
  int position;          // of the fault
  std::string label;     // the label's text (Windows-1252) when taken
};

// Names the case in a failure; the control characters some texts hold are not printed raw that
// way.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class LabelTexts : public testing::TestWithParam<TextCase> {};

// The fault is compared first and in both outcomes; the case's expected fault, not the one found,
// decides whether the text or the position is checked next.
TEST_P(LabelTexts, AreTakenAsTheLabelsHoldThemOrRefusedAtTheirFault) {
  const TextCase& c = GetParam();
  const labels::CheckedText checked = labels::checkLabelText(c.text, c.kind);
  EXPECT_EQ(checked.fault, c.fault);
  if (c.fault == TextFault::None) {
    EXPECT_EQ(checked.text, c.label);
  } else {
    EXPECT_EQ(checked.position, c.position);
  }
}

// Some rows fix which fault wins. U+007F in a code is a control character, not a character outside
// Code 39, while an accented letter in a code is refused for Code 39 although Windows-1252 has it.
// The euro sign becomes byte 0x80 and is taken, so controls are told by the Unicode character, not
// by the byte. Texts too long exceed the limit by one, so 36 and 13 are both the length and the
// first character beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTexts,
    testing::Values(
        TextCase{"trimmed_upper_case", q(u" caja \u00f1and\u00fa "), TextKind::Description, TextFault::None, 0,
                 "CAJA \xD1" "AND\xDA"},
        TextCase{"longest_description", QString(35, u'd'), TextKind::Description, TextFault::None, 0,
                 std::string(35, 'D')},
        TextCase{"description_too_long", QString(36, u'd'), TextKind::Description, TextFault::TooLong, 36, ""},
        TextCase{"every_code_39_character", q(u"09AZ-. $/+%"), TextKind::Code, TextFault::None, 0, "09AZ-. $/+%"},
        TextCase{"code_lower_case", q(u"ab-1"), TextKind::Code, TextFault::None, 0, "AB-1"},
        TextCase{"code_too_long", q(u"1234567890123"), TextKind::Code, TextFault::TooLong, 13, ""},
        TextCase{"code_with_start_character", q(u"A*1"), TextKind::Code, TextFault::NotCode39, 2, ""},
        TextCase{"code_accented", q(u"\u00f1u"), TextKind::Code, TextFault::NotCode39, 1, ""},
        TextCase{"empty_code", q(u"  "), TextKind::Code, TextFault::NoCode, 1, ""},
        TextCase{"nul", q(u"Ca") + QChar(0) + q(u"ja"), TextKind::Description, TextFault::ControlCharacter, 3, ""},
        TextCase{"escape", q(u"\u001b[2J"), TextKind::Description, TextFault::ControlCharacter, 1, ""},
        TextCase{"line_feed", q(u"Dos\nlineas"), TextKind::Description, TextFault::ControlCharacter, 4, ""},
        TextCase{"delete", q(u"A\u007f"), TextKind::Code, TextFault::ControlCharacter, 2, ""},
        TextCase{"c1_next_line", q(u"A\u0085B"), TextKind::Description, TextFault::ControlCharacter, 2, ""},
        // A byte Windows-1252 leaves undefined, read as the C1 control of its value.
        TextCase{"undefined_in_windows_1252", q(u"A\u0081"), TextKind::Description, TextFault::ControlCharacter, 2,
                 ""},
        TextCase{"outside_windows_1252", q(u"Caja \u6f22"), TextKind::Description, TextFault::OutsideCodePage, 6,
                 ""},
        TextCase{"outside_the_basic_plane", q(u"\U0001F600"), TextKind::Description, TextFault::OutsideCodePage, 1,
                 ""},
        TextCase{"euro_sign_is_windows_1252", q(u"5 \u20ac"), TextKind::Description, TextFault::None, 0,
                 "5 \x80"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The control character is quoted as an escape and placed at character 5, after the four of
// "Caja". The code given as "ab*1" is quoted in upper case, as the check holds it. A text without
// fault gives an empty message.
TEST(LabelTextMessages, NameTheFaultInEnglishAndSpanish) {
  const labels::CheckedText control = labels::checkLabelText(q(u"Caja\u001b[2J"), TextKind::Description);
  EXPECT_EQ(labels::textFaultMessage(control, TextKind::Description, Language::English),
            "the description \"Caja\\x1B[2J\" has a control character (\\x1B) at character 5, which the labels "
            "cannot print");
  EXPECT_EQ(labels::textFaultMessage(control, TextKind::Description, Language::Spanish),
            "la descripci\xC3\xB3n \"Caja\\x1B[2J\" tiene un car\xC3\xA1" "cter de control (\\x1B) en la posici\xC3\xB3n "
            "5, que las etiquetas no pueden imprimir");
  const labels::CheckedText code = labels::checkLabelText(q(u"ab*1"), TextKind::Code);
  EXPECT_EQ(labels::textFaultMessage(code, TextKind::Code, Language::English),
            "the code \"AB*1\" cannot be drawn in Code 39, which takes 0-9, A-Z, space and - . $ / + %");
  const labels::CheckedText taken = labels::checkLabelText(q(u"Caja"), TextKind::Description);
  EXPECT_EQ(labels::textFaultMessage(taken, TextKind::Description, Language::English), "");
}

TEST(ShownText, EscapesEveryControlAndFormatCharacterAndShortensLongTexts) {
  // The length 7 is passed because the second character is U+0000, which would end the text.
  // Controls are shown with two hex digits, and U+202E with four; left as it is, it would reverse
  // the direction of the text after it.
  EXPECT_EQ(labels::shownText(QString::fromUtf16(u"a\u0000b\u009bc\u202ed", 7)), "a\\x00b\\x9Bc\\u202Ed");
  // The limit is 40 characters: 41 lose the last one to an ellipsis, and 40 stay whole with none.
  EXPECT_EQ(labels::shownText(QString(41, u'x')), std::string(40, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(labels::shownText(QString(40, u'x')), std::string(40, 'x'));
  EXPECT_EQ(labels::quotedText(q(u"\u00d1")), "\"\xC3\x91\"");
}

// A character's value is its place in the order: digits 0 to 9, letters 10 to 35, so Z is 10 + 25,
// then the signs up to % at 42.
TEST(Code39Characters, AreTheFortyThreeOfTheStandardInTheOrderOfTheirValues) {
  EXPECT_EQ(labels::kCode39Characters.size(), 43u);
  EXPECT_EQ(labels::code39Value('0'), 0);
  EXPECT_EQ(labels::code39Value('Z'), 35);
  EXPECT_EQ(labels::code39Value('-'), 36);
  EXPECT_EQ(labels::code39Value(' '), 38);
  EXPECT_EQ(labels::code39Value('%'), 42);
  // The asterisk is the start and stop character of Code 39 and has no value as data. Lower case
  // is not raised here, so callers must do that first. NUL is worth asking for because a search
  // such as strchr would find it at the end of the string. int(c) prints a number where the
  // character may be unprintable.
  for (const unsigned char c : {'*', 'a', '\0', '\xD1', '#'}) EXPECT_EQ(labels::code39Value(c), -1) << int(c);
}

}  // namespace
