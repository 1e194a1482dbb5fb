// Codabar: read back by zxing-cpp and zbarimg.
#include <gtest/gtest.h>

#include <string>

#include "barcode/codabar.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

struct ReadCase {
  const char* label;
  const char* input;
  int flags;
  const char* symbol;  // the characters in the symbol, start and stop included
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

const ReadCase kReadCases[] = {
    {"start and stop added", "1234", 0, "A1234A"},
    {"one data character", "5", 0, "A5A"},
    {"start and stop given", "B40156D", 0, "B40156D"},
    {"c and d", "C31117013206375D", 0, "C31117013206375D"},
    {"every data character", "0123456789-$:/.+", 0, "A0123456789-$:/.+A"},
    {"long", "A12345678901234567890123456789012345678901234567890B", 0,
     "A12345678901234567890123456789012345678901234567890B"},
    // Values 1+2+3+4 and two A (16) sum to 42; 42 + 6 = 48, a multiple of 16.
    {"check character", "1234", FLAG_CHECK_CHAR, "A12346A"},
    // B (17) + 1 + D (19) = 37; 37 + 11 = 48: the check character is "$".
    {"check character not a digit", "B1D", FLAG_CHECK_CHAR, "B1$D"},
    {"ratio 3", "A-$:/.+B", FLAG_RATIO_3, "A-$:/.+B"},
    {"ratio 2.5", "A-$:/.+B", FLAG_RATIO_2_5, "A-$:/.+B"},
};

class CodabarRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CodabarRead, ReadersGiveBackTheCharacters) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(bk_symbol_create_codabar, c.input, c.flags);
  ASSERT_EQ(sym->error, 0);
  EXPECT_EQ(keptCode(*sym), c.input);
  const int moduleWidth = (c.flags & FLAG_RATIO_2_5) ? 1 : 2;
  Readings r = readPicture("CODABAR", c.input, c.flags, c.label, "Codabar", "", 10 * 2 / moduleWidth, moduleWidth);
  const std::string symbol = c.symbol;
  // zxing-cpp gives the data without start and stop, and reads no symbol
  // with a single data character; zbarimg gives every character.
  if (symbol.size() > 3) {
    EXPECT_EQ(r.zxing, symbol.substr(1, symbol.size() - 2)) << r.png;
  }
  EXPECT_EQ(readWithZbarSettings(r.png, "codabar", {"codabar.min-length=1"}), symbol) << r.png;
}

INSTANTIATE_TEST_SUITE_P(Table, CodabarRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return safeName(info.param.label); });

TEST(Codabar, RatioFlagsWidenEveryElement) {
  const std::string base = moduleString(*encode(bk_symbol_create_codabar, "A0123456789-$:/.+D"));
  EXPECT_EQ(moduleString(*encode(bk_symbol_create_codabar, "A0123456789-$:/.+D", FLAG_RATIO_3)),
            rescaleRuns(base, 1, 3));
  EXPECT_EQ(moduleString(*encode(bk_symbol_create_codabar, "A0123456789-$:/.+D", FLAG_RATIO_2_5)),
            rescaleRuns(base, 2, 5));
}

TEST(Codabar, BadInputIsErrorOne) {
  for (const char* input : {"", "A", "AB", "A123", "123B", "12A34", "a123a", "A12*3B", "E123E", "12 3"}) {
    Symbol sym = encode(bk_symbol_create_codabar, input);
    EXPECT_EQ(sym->type, BK_TYPE_CODABAR);
    EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE) << input;
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
}

}  // namespace
