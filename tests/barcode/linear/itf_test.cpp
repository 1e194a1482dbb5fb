// ITF: read back by zxing-cpp and zbarimg.
#include <gtest/gtest.h>

#include <string>

#include "barcode/itf.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

struct ReadCase {
  const char* label;
  const char* input;
  int flags;
  const char* kept;  // the digits encoded
  bool zxing;        // zxing-cpp reads ITF of six digits or more only
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

const ReadCase kReadCases[] = {
    {"two digits", "12", 0, "12", false},
    {"one digit gets a leading zero", "7", 0, "07", false},
    {"four digits", "1234", 0, "1234", false},
    {"odd length", "12345", 0, "012345", true},
    {"six digits", "123456", 0, "123456", true},
    {"every digit in bars and spaces", "01234567899876543210", 0, "01234567899876543210", true},
    {"zeros", "00000000", 0, "00000000", true},
    {"long", "123456789012345678901234567890123456", 0, "123456789012345678901234567890123456", true},
    {"check digit makes it even", "1540014128876", FLAG_CHECK_CHAR, "15400141288763", true},
    // 4 x 3 + 3 + 2 x 3 + 1 = 22: the check digit is 8.
    {"check digit then leading zero", "1234", FLAG_CHECK_CHAR, "012348", true},
    {"ratio 3", "9876543210", FLAG_RATIO_3, "9876543210", true},
    {"ratio 2.5", "9876543210", FLAG_RATIO_2_5, "9876543210", true},
    {"ratio 3 and check", "55555", FLAG_RATIO_3 | FLAG_CHECK_CHAR, "555555", true},
};

class ItfRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ItfRead, ReadersGiveBackTheDigits) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(bk_symbol_create_itf, c.input, c.flags);
  ASSERT_EQ(sym->error, 0);
  EXPECT_EQ(keptCode(*sym), c.kept);
  const int moduleWidth = (c.flags & FLAG_RATIO_2_5) ? 1 : 2;
  Readings r = readPicture("ITF", c.input, c.flags, c.label, "ITF", "", 10 * 2 / moduleWidth, moduleWidth);
  if (c.zxing) {
    EXPECT_EQ(r.zxing, c.kept) << r.png;
  }
  EXPECT_EQ(readWithZbarSettings(r.png, "i25", {"i25.min-length=2"}), c.kept) << r.png;
}

INSTANTIATE_TEST_SUITE_P(Table, ItfRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return safeName(info.param.label); });

TEST(Itf, RatioFlagsWidenEveryElement) {
  const std::string base = moduleString(*encode(bk_symbol_create_itf, "0123456789"));
  EXPECT_EQ(base.size(), 4u + 10 * 7 + 4);  // start, five pairs of 3 wide + 7 narrow, stop
  EXPECT_EQ(moduleString(*encode(bk_symbol_create_itf, "0123456789", FLAG_RATIO_3)), rescaleRuns(base, 1, 3));
  EXPECT_EQ(moduleString(*encode(bk_symbol_create_itf, "0123456789", FLAG_RATIO_2_5)), rescaleRuns(base, 2, 5));
  EXPECT_EQ(moduleString(*encode(bk_symbol_create_itf, "0123456789", FLAG_RATIO_2_5 | FLAG_RATIO_3)),
            rescaleRuns(base, 2, 5));
}

TEST(Itf, BadInputIsErrorOne) {
  for (const char* input : {"", "12a4", "12 34", "-1", "1.5"}) {
    Symbol sym = encode(bk_symbol_create_itf, input, FLAG_CHECK_CHAR);
    EXPECT_EQ(sym->type, BK_TYPE_ITF);
    EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE) << input;
    EXPECT_EQ(sym->bits, nullptr);
  }
}

}  // namespace
