// Code 128: read back by zxing-cpp and zbarimg; the choice of code sets is
// checked against hand-counted shortest encodings.
#include <gtest/gtest.h>

#include <string>

#include "barcode/code128.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

std::string allPrintable() {
  std::string s;
  for (int c = 32; c < 127; ++c) s += static_cast<char>(c);
  return s;
}

struct ReadCase {
  const char* label;
  std::string input;
  bool zbar;  // zbarimg ignores FNC4: bytes above 127 are judged by zxing alone
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

const ReadCase kReadCases[] = {
    {"one letter", "A", true},
    {"one digit", "7", true},
    {"two digits", "42", true},
    {"odd digits", "1234567", true},
    {"twenty digits", "12345678901234567890", true},
    {"words", "Code 128 label", true},
    {"digits amid letters", "AB123456cd7890EF", true},
    {"every printable character", allPrintable(), true},
    {"controls in set A", "\x01\x02\x03" "ABC\x1F", true},
    {"lower case with one control", "abc\tdef", true},
    {"control then lower then control", "\ta\tb\t", true},
    {"delete and tilde", "~\x7F~", true},
    {"nul byte", std::string("A\0B", 3), true},
    {"high bytes", "caf\xE9 cr\xE8me", false},
    {"high bytes at the edges", "\x80\xFF", false},
    {"high digits and controls", "12\xB2\x01" "3456", false},
    {"long mixture of every class",
     "Lot 0042\tqty=1234567890\x01\x02" "ab\xC9\xC8\x7F 99~ZZ\x1B" "xy123456\xFF" "0", false},
};

class Code128Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Code128Read, ReadersGiveBackTheBytes) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(bk_symbol_create_code128, c.input);
  ASSERT_EQ(sym->error, 0);
  EXPECT_EQ(std::string(sym->code, c.input.size()), c.input);
  const std::string m = moduleString(*sym);
  EXPECT_EQ(m.substr(m.size() - 13), "1100011101011");  // stop pattern with its final bar

  Readings r = readPicture("CODE128", c.input, 0, c.label, "Code128", c.zbar ? "code128" : "", 10, 2);
  EXPECT_EQ(r.zxing, c.input) << r.png;
  if (c.zbar) {
    EXPECT_EQ(r.zbar, c.input) << r.png;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Code128Read, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return safeName(info.param.label); });

TEST(Code128, ChoosesTheShortestEncoding) {
  // Codewords counted by hand: start, data, check (the stop is not counted).
  const struct { std::string input; std::size_t codewords; } cases[] = {
      {"1234", 4},            // start C, two pairs
      {"123456", 5},
      {"12345", 6},           // one digit in B, then two pairs in C
      {"1234567", 7},
      {"X123456", 7},         // B, then C for the three pairs
      {"X1234", 6},           // changing to C for two pairs saves one
      {"1234a", 6},           // C, change to B
      {"12a34", 7},
      {"a\x01" "a", 6},       // B with a shift, not a change to A and back
      {"\x01" "a\x01", 6},    // A with a shift
      {"\x01\x01\x01" "aaa", 9},  // A, change to B
      {"\xE9", 4},            // FNC4 and the character
      {"0000000000", 7},
      {"AB", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bk_code128_codewords(c.input.data(), static_cast<std::uint32_t>(c.input.size())).size(),
              c.codewords)
        << c.input;
  }
}

TEST(Code128, WidthIsElevenModulesPerCodewordPlusTheStop) {
  const std::string input = "AB123456cd";
  Symbol sym = encode(bk_symbol_create_code128, input);
  const std::size_t n = bk_code128_codewords(input.data(), static_cast<std::uint32_t>(input.size())).size();
  EXPECT_EQ(bk_bitbuffer_len(sym->bits), 11 * n + 13);
}

TEST(Code128, EmptyTextIsRefused) {
  Symbol sym = encode(bk_symbol_create_code128, "");
  EXPECT_EQ(sym->type, BK_TYPE_CODE128);
  EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE);
  EXPECT_EQ(sym->code, nullptr);
  EXPECT_EQ(sym->bits, nullptr);
}

}  // namespace
