// Code 11 and MSI, which the readers do not decode: every symbol is compared
// module for module with what the zint program draws for the same data and
// the same check digits.
#include <gtest/gtest.h>

#include <string>

#include "barcode/code11.h"
#include "barcode/msi.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

const char* const kCode11Inputs[] = {
    "0", "7", "-", "123", "1-2-3-4", "--", "0123456789",
    "9876543210",             // ten characters: C only
    "0123456789-",            // eleven: C and K
    "12345678901234567890", "-0-1-2-3-4-5-6-7-8-9-", "99999999999999999999999999999999",
};

TEST(Code11, ModulesMatchZint) {
  for (const std::string input : kCode11Inputs) {
    Symbol sym = encode(bk_symbol_create_code11, input);
    ASSERT_EQ(sym->error, 0) << input;
    EXPECT_EQ(keptCode(*sym), input);
    // zint draws C and K by default; --vers=1 gives the C check digit alone.
    const auto zint = zintModules("CODE11", input, input.size() > 10 ? 0 : 1);
    ASSERT_TRUE(zint.has_value()) << input;
    EXPECT_EQ(moduleString(*sym), *zint) << input;
  }
}

const char* const kMsiInputs[] = {
    "0", "1", "9", "1234567", "0123456789", "9999", "80523", "000000",
    "12345678901234567890123456789012345678901234567890",
};

TEST(Msi, ModulesMatchZint) {
  for (const std::string input : kMsiInputs) {
    Symbol sym = encode(bk_symbol_create_msi, input);
    ASSERT_EQ(sym->error, 0) << input;
    EXPECT_EQ(keptCode(*sym), input);
    // zint's --vers=1 for MSI: one modulo-10 check digit.
    const auto zint = zintModules("MSI_PLESSEY", input, 1);
    ASSERT_TRUE(zint.has_value()) << input;
    EXPECT_EQ(moduleString(*sym), *zint) << input;
  }
}

TEST(Code11AndMsi, RatioFlagsWidenEveryElement) {
  for (Encoder encoder : {bk_symbol_create_code11, bk_symbol_create_msi}) {
    const std::string base = moduleString(*encode(encoder, "0123456789"));
    EXPECT_EQ(moduleString(*encode(encoder, "0123456789", FLAG_RATIO_3)), rescaleRuns(base, 1, 3));
    EXPECT_EQ(moduleString(*encode(encoder, "0123456789", FLAG_RATIO_2_5)), rescaleRuns(base, 2, 5));
    EXPECT_EQ(moduleString(*encode(encoder, "0123456789", FLAG_RATIO_2_5 | FLAG_RATIO_3)),
              rescaleRuns(base, 2, 5));
  }
}

TEST(Code11AndMsi, BadInputIsErrorOne) {
  const struct { Encoder encoder; int type; const char* input; } cases[] = {
      {bk_symbol_create_code11, BK_TYPE_CODE11, ""},
      {bk_symbol_create_code11, BK_TYPE_CODE11, "12A"},
      {bk_symbol_create_code11, BK_TYPE_CODE11, "1 2"},
      {bk_symbol_create_code11, BK_TYPE_CODE11, "1+2"},
      {bk_symbol_create_msi, BK_TYPE_MSI, ""},
      {bk_symbol_create_msi, BK_TYPE_MSI, "12-3"},
      {bk_symbol_create_msi, BK_TYPE_MSI, "x"},
  };
  for (const auto& c : cases) {
    Symbol sym = encode(c.encoder, c.input);
    EXPECT_EQ(sym->type, c.type);
    EXPECT_EQ(sym->error, BK_ERROR_INVALID_CODE) << c.input;
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
}

}  // namespace
