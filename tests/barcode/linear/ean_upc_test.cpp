// EAN-13, EAN-8, UPC-A and UPC-E: every symbol is read back by zxing-cpp
// and zbarimg, which verify the check digit and the parity patterns.
#include <gtest/gtest.h>

#include "barcode/ean_upc.h"
#include "linear_support.h"

using namespace barcode;
using namespace linear_testing;

namespace {

struct ReadCase {
  const char* label;
  Encoder encoder;
  const char* input;
  const char* kept;        // the full number with its check digit
  std::uint32_t modules;
  const char* zxingFormat;
  const char* zbarNames;  // zbar's symbologies to enable; null where zbar cannot read it
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

// The picture function's name for each of these types.
std::string typeName(int type) {
  switch (type) {
    case BK_TYPE_EAN13: return "EAN13";
    case BK_TYPE_EAN8: return "EAN8";
    case BK_TYPE_UPCA: return "UPCA";
    case BK_TYPE_UPCE: return "UPCE";
    default: return "";
  }
}

// Every leading digit of EAN-13 selects another parity pattern, every check
// digit of UPC-E another one, and number system 1 inverts it; both input
// forms (check digit computed or given) appear.
const ReadCase kReadCases[] = {
    {"ean13 computed check", bk_symbol_create_ean13, "400638133393", "4006381333931", 95, "EAN13", "ean13"},
    {"ean13 given check", bk_symbol_create_ean13, "4006381333931", "4006381333931", 95, "EAN13", "ean13"},
    {"ean13 lead 1", bk_symbol_create_ean13, "123456789012", "1234567890128", 95, "EAN13", "ean13"},
    {"ean13 lead 2", bk_symbol_create_ean13, "200000000001", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 3", bk_symbol_create_ean13, "312345678901", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 4", bk_symbol_create_ean13, "498765432109", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 5", bk_symbol_create_ean13, "555555555555", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 6", bk_symbol_create_ean13, "609999999999", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 7", bk_symbol_create_ean13, "777777777770", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 8", bk_symbol_create_ean13, "841234567890", nullptr, 95, "EAN13", "ean13"},
    {"ean13 lead 9 isbn", bk_symbol_create_ean13, "978020137962", "9780201379624", 95, "EAN13", "ean13"},
    {"ean8 computed check", bk_symbol_create_ean8, "9638507", "96385074", 67, "EAN8", "ean8"},
    {"ean8 given check", bk_symbol_create_ean8, "96385074", "96385074", 67, "EAN8", "ean8"},
    {"ean8 zeros", bk_symbol_create_ean8, "0000000", "00000000", 67, "EAN8", "ean8"},
    {"ean8 nines", bk_symbol_create_ean8, "9999999", nullptr, 67, "EAN8", "ean8"},
    {"upca computed check", bk_symbol_create_upca, "03600029145", "036000291452", 95, "UPCA", "upca,ean13"},
    {"upca given check", bk_symbol_create_upca, "036000291452", "036000291452", 95, "UPCA", "upca,ean13"},
    {"upca number system 9", bk_symbol_create_upca, "98765432109", nullptr, 95, "UPCA", "upca,ean13"},
    {"upce seven digits", bk_symbol_create_upce, "0425261", "04252614", 51, "UPCE", "upce"},
    {"upce given check", bk_symbol_create_upce, "04252614", "04252614", 51, "UPCE", "upce"},
    {"upce six digits", bk_symbol_create_upce, "425261", "04252614", 51, "UPCE", "upce"},
    {"upce last 0", bk_symbol_create_upce, "0123450", nullptr, 51, "UPCE", "upce"},
    {"upce last 2", bk_symbol_create_upce, "0654322", nullptr, 51, "UPCE", "upce"},
    {"upce last 3", bk_symbol_create_upce, "0123453", nullptr, 51, "UPCE", "upce"},
    {"upce last 4", bk_symbol_create_upce, "0123454", nullptr, 51, "UPCE", "upce"},
    {"upce last 5", bk_symbol_create_upce, "0123455", nullptr, 51, "UPCE", "upce"},
    {"upce last 9", bk_symbol_create_upce, "0987659", nullptr, 51, "UPCE", "upce"},
    // zbar reads UPC-E of number system 0 only.
    {"upce number system 1", bk_symbol_create_upce, "1234565", nullptr, 51, "UPCE", nullptr},
    {"upce number system 1 last 0", bk_symbol_create_upce, "1780000", nullptr, 51, "UPCE", nullptr},
};

class EanUpcRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EanUpcRead, ReadersGiveBackTheFullNumber) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(c.encoder, c.input);
  ASSERT_EQ(sym->error, 0);
  const std::string kept = keptCode(*sym);
  if (c.kept) {
    EXPECT_EQ(kept, c.kept);
  }
  EXPECT_EQ(bk_bitbuffer_len(sym->bits), c.modules);
  EXPECT_EQ(sym->columns, 0);

  Readings r = readPicture(typeName(sym->type), c.input, 0, c.label, c.zxingFormat, c.zbarNames ? c.zbarNames : "", 12);
  if (sym->type == BK_TYPE_UPCE) {
    // A UPC-E symbol carries the 8-digit number; a reader may also give it
    // as the UPC-A number it stands for.
    const std::string expanded = bk_upce_expand(kept[0], kept.c_str() + 1) + kept[7];
    const std::pair<const char*, std::optional<std::string>> readings[] = {{"zxing", r.zxing},
                                                                           {"zbar", r.zbar}};
    for (const auto& [reader, reading] : readings) {
      if (!c.zbarNames && std::string(reader) == "zbar") continue;
      ASSERT_TRUE(reading.has_value()) << reader << " read nothing in " << r.png;
      EXPECT_TRUE(*reading == kept || *reading == expanded) << reader << ": " << *reading << " for " << kept;
    }
  } else {
    EXPECT_EQ(r.zxing, kept) << r.png;
    if (c.zbarNames) {
      EXPECT_EQ(r.zbar, kept) << r.png;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EanUpcRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return safeName(info.param.label); });

TEST(EanUpc, GuardBarsAreModulesOfTheOneRow) {
  Symbol ean13 = encode(bk_symbol_create_ean13, "4006381333931");
  const std::string m13 = moduleString(*ean13);
  EXPECT_EQ(m13.substr(0, 3), "101");
  EXPECT_EQ(m13.substr(45, 5), "01010");
  EXPECT_EQ(m13.substr(92), "101");
  Symbol upce = encode(bk_symbol_create_upce, "04252614");
  const std::string me = moduleString(*upce);
  EXPECT_EQ(me.substr(0, 3), "101");
  EXPECT_EQ(me.substr(45), "010101");
}

TEST(EanUpc, UpceExpandsByItsLastDigit) {
  // The published zero-suppression rules, one example per class of the
  // sixth digit.
  const struct { const char* six; const char* upca; } cases[] = {
      {"123450", "01200000345"}, {"123451", "01210000345"}, {"123452", "01220000345"},
      {"123453", "01230000045"}, {"123454", "01234000005"}, {"123455", "01234500005"},
      {"123459", "01234500009"},
  };
  for (const auto& c : cases) EXPECT_EQ(bk_upce_expand('0', c.six), c.upca) << c.six;
}

TEST(EanUpc, BadInputGivesTheErrorCodeAndNoModules) {
  const struct { Encoder encoder; const char* input; int error; } cases[] = {
      {bk_symbol_create_ean13, "", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean13, "40063813339", BK_ERROR_INVALID_CODE},      // 11 digits
      {bk_symbol_create_ean13, "40063813339310", BK_ERROR_INVALID_CODE},   // 14 digits
      {bk_symbol_create_ean13, "40063813339A", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean13, "400638133393 ", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean13, "4006381333932", BK_ERROR_CHECK_DIGIT},
      {bk_symbol_create_ean8, "963850", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean8, "963850745", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean8, "9638507x", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_ean8, "96385070", BK_ERROR_CHECK_DIGIT},
      {bk_symbol_create_upca, "0360002914", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upca, "0360002914521", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upca, "036000291453", BK_ERROR_CHECK_DIGIT},
      {bk_symbol_create_upce, "42526", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upce, "042526145", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upce, "2425261", BK_ERROR_INVALID_CODE},   // number system 2
      {bk_symbol_create_upce, "9425261", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upce, "04252-1", BK_ERROR_INVALID_CODE},
      {bk_symbol_create_upce, "04252615", BK_ERROR_CHECK_DIGIT},
  };
  for (const auto& c : cases) {
    Symbol sym = encode(c.encoder, c.input);
    EXPECT_EQ(sym->error, c.error) << c.input;
    EXPECT_EQ(sym->code, nullptr) << c.input;
    EXPECT_EQ(sym->bits, nullptr) << c.input;
  }
}

TEST(EanUpc, TypeCodes) {
  EXPECT_EQ(encode(bk_symbol_create_ean13, "x")->type, BK_TYPE_EAN13);
  EXPECT_EQ(encode(bk_symbol_create_ean8, "x")->type, BK_TYPE_EAN8);
  EXPECT_EQ(encode(bk_symbol_create_upca, "x")->type, BK_TYPE_UPCA);
  EXPECT_EQ(encode(bk_symbol_create_upce, "x")->type, BK_TYPE_UPCE);
}

}  // namespace
