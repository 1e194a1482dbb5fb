// Module-exact checks of the Code 39 encoder against the character table of
// ISO/IEC 16388, written here as the standard gives it (bar widths and space
// widths, 1 = wide), not taken from the encoder's own table.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "barcode/code39.h"
#include "barcode/encoders.h"
#include "labels/label_text.h"

using namespace barcode;

namespace {

struct StandardCharacter {
  char c;
  const char* bars;    // five bars, left to right
  const char* spaces;  // four spaces, left to right
};

// The character table of ISO/IEC 16388, in value order.
constexpr StandardCharacter kStandard[] = {
    {'0', "00110", "0100"}, {'1', "10001", "0100"}, {'2', "01001", "0100"},
    {'3', "11000", "0100"}, {'4', "00101", "0100"}, {'5', "10100", "0100"},
    {'6', "01100", "0100"}, {'7', "00011", "0100"}, {'8', "10010", "0100"},
    {'9', "01010", "0100"}, {'A', "10001", "0010"}, {'B', "01001", "0010"},
    {'C', "11000", "0010"}, {'D', "00101", "0010"}, {'E', "10100", "0010"},
    {'F', "01100", "0010"}, {'G', "00011", "0010"}, {'H', "10010", "0010"},
    {'I', "01010", "0010"}, {'J', "00110", "0010"}, {'K', "10001", "0001"},
    {'L', "01001", "0001"}, {'M', "11000", "0001"}, {'N', "00101", "0001"},
    {'O', "10100", "0001"}, {'P', "01100", "0001"}, {'Q', "00011", "0001"},
    {'R', "10010", "0001"}, {'S', "01010", "0001"}, {'T', "00110", "0001"},
    {'U', "10001", "1000"}, {'V', "01001", "1000"}, {'W', "11000", "1000"},
    {'X', "00101", "1000"}, {'Y', "10100", "1000"}, {'Z', "01100", "1000"},
    {'-', "00011", "1000"}, {'.', "10010", "1000"}, {' ', "01010", "1000"},
    {'$', "00000", "1110"}, {'/', "00000", "1101"}, {'+', "00000", "1011"},
    {'%', "00000", "0111"},
};
constexpr StandardCharacter kStartStop = {'*', "00110", "1000"};

struct Ratio {
  const char* name;
  int flags;
  int narrow, wide, gap;
};
constexpr Ratio kRatios[] = {
    {"2:1", 0, 1, 2, 1},
    {"3:1", FLAG_RATIO_3, 1, 3, 1},
    {"2.5:1", FLAG_RATIO_2_5, 2, 5, 2},
    {"2.5:1 over 3:1", FLAG_RATIO_2_5 | FLAG_RATIO_3, 2, 5, 2},
};

// The nine elements of a character as modules, "1" dark and "0" light.
std::string modulesOf(const StandardCharacter& ch, const Ratio& r) {
  std::string out;
  for (int e = 0; e < 9; ++e) {
    const bool bar = e % 2 == 0;
    const char width = bar ? ch.bars[e / 2] : ch.spaces[e / 2];
    out.append(static_cast<size_t>(width == '1' ? r.wide : r.narrow), bar ? '1' : '0');
  }
  return out;
}

const StandardCharacter& standardOf(char c) {
  for (const auto& s : kStandard)
    if (s.c == c) return s;
  throw std::invalid_argument("not a Code 39 character");
}

int valueOf(char c) { return static_cast<int>(&standardOf(c) - kStandard); }

// The whole symbol for text as the standard builds it.
std::string expectedModules(const std::string& text, const Ratio& r, bool check) {
  const std::string gap(static_cast<size_t>(r.gap), '0');
  std::string out = modulesOf(kStartStop, r) + gap;
  int sum = 0;
  for (char c : text) {
    out += modulesOf(standardOf(c), r) + gap;
    sum += valueOf(c);
  }
  if (check) out += modulesOf(kStandard[sum % 43], r) + gap;
  return out + modulesOf(kStartStop, r);
}

struct SymbolDeleter {
  void operator()(BarcodeSymbol* s) const { bk_symbol_destroy(s); }
};
using Symbol = std::unique_ptr<BarcodeSymbol, SymbolDeleter>;

Symbol encode(const std::string& text, int flags) {
  return Symbol(bk_symbol_create_code39(text.data(), static_cast<std::uint32_t>(text.size()),
                                        flags));
}

std::string modulesOf(const BitBuffer* bits) {
  std::string out;
  for (std::uint32_t i = 0; i < bk_bitbuffer_len(bits); ++i)
    out += bk_bitbuffer_get(bits, i) ? '1' : '0';
  return out;
}

}  // namespace

TEST(Code39Encoder, EveryCharacterMatchesTheStandardAtEveryRatio) {
  for (const Ratio& r : kRatios) {
    for (const StandardCharacter& ch : kStandard) {
      SCOPED_TRACE(std::string("ratio ") + r.name + ", character '" + ch.c + "'");
      Symbol sym = encode(std::string(1, ch.c), r.flags);
      ASSERT_EQ(sym->error, 0);
      ASSERT_NE(sym->bits, nullptr);
      EXPECT_EQ(modulesOf(sym->bits), expectedModules(std::string(1, ch.c), r, false));
    }
  }
}

TEST(Code39Encoder, EmptyTextIsStartAndStopOnly) {
  for (const Ratio& r : kRatios) {
    SCOPED_TRACE(r.name);
    Symbol sym = encode("", r.flags);
    ASSERT_EQ(sym->error, 0);
    const std::string gap(static_cast<size_t>(r.gap), '0');
    EXPECT_EQ(modulesOf(sym->bits), modulesOf(kStartStop, r) + gap + modulesOf(kStartStop, r));
    ASSERT_NE(sym->code, nullptr);
    EXPECT_STREQ(sym->code, "");
  }
  // With the check character the empty sum gives "0".
  Symbol checked = encode("", FLAG_CHECK_CHAR);
  EXPECT_EQ(bk_bitbuffer_len(checked->bits), 38u);
  EXPECT_EQ(modulesOf(checked->bits), expectedModules("0", kRatios[0], false));
}

TEST(Code39Encoder, WorkedExampleCode39) {
  Symbol plain = encode("CODE39", 0);
  EXPECT_EQ(bk_bitbuffer_len(plain->bits), 103u);
  // The check character of CODE39 is W: the checked symbol is that of CODE39W.
  Symbol checked = encode("CODE39", FLAG_CHECK_CHAR);
  EXPECT_EQ(modulesOf(checked->bits), modulesOf(encode("CODE39W", 0)->bits));
  EXPECT_STREQ(checked->code, "CODE39");  // the check character is not kept
}

TEST(Code39Encoder, LongTextsAtAllRatiosWithAndWithoutCheckCharacter) {
  const std::string texts[] = {"0123456789AB", "CDEFGHIJKLMN", "OPQRSTUVWXYZ", "-. $/+%",
                               "HELLO WORLD", "A", "%%%%%%%%%%%%"};
  for (const Ratio& r : kRatios) {
    for (const std::string& text : texts) {
      for (bool check : {false, true}) {
        SCOPED_TRACE(std::string(r.name) + " '" + text + "' check " + (check ? "on" : "off"));
        Symbol sym = encode(text, r.flags | (check ? FLAG_CHECK_CHAR : 0));
        ASSERT_EQ(sym->error, 0);
        EXPECT_EQ(sym->type, BK_TYPE_CODE39);
        EXPECT_EQ(sym->columns, 0);
        EXPECT_EQ(std::string(sym->code), text);
        const std::string modules = modulesOf(sym->bits);
        EXPECT_EQ(modules, expectedModules(text, r, check));
        EXPECT_EQ(modules.front(), '1');
        EXPECT_EQ(modules.back(), '1');
      }
    }
  }
}

TEST(Code39Encoder, WidthsFollowTheModuleCountFormulas) {
  for (std::size_t n = 0; n <= 12; ++n) {
    const std::string text(n, '7');
    const auto w = static_cast<std::uint32_t>(n);
    EXPECT_EQ(bk_bitbuffer_len(encode(text, 0)->bits), 13 * w + 25) << n;
    EXPECT_EQ(bk_bitbuffer_len(encode(text, FLAG_RATIO_3)->bits), 16 * w + 31) << n;
    EXPECT_EQ(bk_bitbuffer_len(encode(text, FLAG_RATIO_2_5)->bits), 29 * w + 56) << n;
    EXPECT_EQ(bk_bitbuffer_len(encode(text, FLAG_CHECK_CHAR)->bits), 13 * (w + 1) + 25) << n;
  }
  EXPECT_EQ(bk_bitbuffer_len(encode("ABCDEFGHIJKL", 0)->bits), 181u);
  EXPECT_EQ(bk_bitbuffer_len(encode("ABCDEFGHIJKL", FLAG_CHECK_CHAR)->bits), 194u);
}

TEST(Code39Encoder, UnrelatedFlagBitsAreIgnored) {
  const std::string text = "AB-12";
  EXPECT_EQ(modulesOf(encode(text, 2 | 4 | 8 | 16 | 32 | 256 | 0x10000)->bits),
            modulesOf(encode(text, 0)->bits));
}

TEST(Code39Encoder, BytesOutsideTheSetGiveErrorOneAndNothingElse) {
  const std::string rejected[] = {
      "a", "abc", "AB*", "*", std::string("A\0B", 3), std::string(1, '\0'), "#", "_", ",",
      "\xD1", "\xC1" "B", std::string(1, '\x80'), std::string(1, '\xFF'), "12#", "CODE39a"};
  for (const std::string& text : rejected) {
    SCOPED_TRACE(testing::PrintToString(text));
    Symbol sym = encode(text, FLAG_CHECK_CHAR);
    EXPECT_EQ(sym->type, BK_TYPE_CODE39);
    EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE);
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
}

// The label checks refuse a code before any job starts: they must take
// exactly the codes the encoder draws, byte by byte.
TEST(Code39Encoder, DrawsExactlyTheCodesTheLabelChecksTake) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string text = std::string("A") + static_cast<char>(byte) + "1";
    SCOPED_TRACE(byte);
    const bool drawn = encode(text, 0)->error == 0;
    const labels::CheckedText checked = labels::checkLabelText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), labels::TextKind::Code);
    // Lower-case letters are taken and drawn upper case, as the window types them.
    const bool lowerCase = byte >= 'a' && byte <= 'z';
    EXPECT_EQ(checked.ok() && !lowerCase, drawn) << static_cast<int>(checked.fault);
  }
}

TEST(Code39Encoder, LengthNotTheTerminatorBoundsTheText) {
  // Only the given bytes count: a valid prefix of an invalid text is valid.
  const char text[] = "AB*";
  Symbol sym(bk_symbol_create_code39(text, 2, 0));
  ASSERT_EQ(sym->error, 0);
  EXPECT_STREQ(sym->code, "AB");
  EXPECT_EQ(modulesOf(sym->bits), expectedModules("AB", kRatios[0], false));
}

TEST(Code39Add, AppendsOneCharacterWithOrWithoutItsGap) {
  for (const Ratio& r : {kRatios[0], kRatios[1]}) {
    SCOPED_TRACE(r.name);
    BitBuffer* bits = bk_bitbuffer_create();
    internal::code39_add(bits, 0x21, r.flags, false);  // "A"
    EXPECT_EQ(modulesOf(bits), modulesOf(standardOf('A'), r) + "0");
    internal::code39_add(bits, 0x52, r.flags, true);  // "*", last
    EXPECT_EQ(modulesOf(bits), modulesOf(standardOf('A'), r) + "0" + modulesOf(kStartStop, r));
    bk_bitbuffer_destroy(bits);
  }
}
