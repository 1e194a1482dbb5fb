// Code 93: read back by zxing-cpp and zbarimg, which both verify the C and
// K check characters and undo the full-ASCII shift pairs.
#include <gtest/gtest.h>

#include <string>

#include "barcode/code93.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

std::string bytesFrom(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(c);
  return s;
}

struct ReadCase {
  const char* label;
  std::string input;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

const ReadCase kReadCases[] = {
    {"one character", "A"},
    {"word", "CODE93"},
    {"basic set", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"},
    {"lower case", "code ninety-three"},
    {"punctuation", "!\"#&'()*,:;<=>?@[\\]^_`{|}~"},
    {"controls", bytesFrom(1, 31)},
    {"nul and delete", std::string("A\0\x7F", 3)},
    {"all of ascii", bytesFrom(0, 127)},
    // Long enough for both check weights to wrap around.
    {"long", "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789"},
};

class Code93Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Code93Read, ReadersGiveBackTheBytes) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(bk_symbol_create_code93, c.input);
  ASSERT_EQ(sym->error, 0);
  EXPECT_EQ(std::string(sym->code, c.input.size()), c.input);
  const std::string m = moduleString(*sym);
  EXPECT_EQ(m.substr(0, 9), "101011110");
  EXPECT_EQ(m.substr(m.size() - 10), "1010111101");  // stop and termination bar
  EXPECT_EQ(m.size() % 9, 1u);

  Readings r = readPicture("CODE93", c.input, 0, c.label, "Code93", "code93", 10, 2);
  EXPECT_EQ(r.zxing, c.input) << r.png;
  EXPECT_EQ(r.zbar, c.input) << r.png;
}

INSTANTIATE_TEST_SUITE_P(Table, Code93Read, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return safeName(info.param.label); });

TEST(Code93, ShiftPairsTakeTwoCharacters) {
  // Start, data, C, K and stop are nine modules each, plus the termination bar.
  EXPECT_EQ(bk_bitbuffer_len(encode(bk_symbol_create_code93, "AB")->bits), 9u * 6 + 1);
  EXPECT_EQ(bk_bitbuffer_len(encode(bk_symbol_create_code93, "ab")->bits), 9u * 8 + 1);
}

TEST(Code93, BadInputIsErrorOne) {
  for (const std::string& input : {std::string(), std::string("A\x80"), std::string("\xFF"), std::string("caf\xE9")}) {
    Symbol sym = encode(bk_symbol_create_code93, input);
    EXPECT_EQ(sym->type, BK_TYPE_CODE93);
    EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE) << input;
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
}

}  // namespace
