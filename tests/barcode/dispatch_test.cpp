// The type names the barcode pictures accept.

#include <gtest/gtest.h>

#include <string>

#include "barcode/dispatch.h"

using namespace barcode;

TEST(BarcodeTypes, FourteenExactNamesWithTheirCallablesAndLayouts) {
  struct Expected {
    std::string name;
    int rowHeightModules;
  };
  const Expected expected[] = {
      {"EAN13", 0}, {"EAN8", 0},   {"UPCA", 0},    {"UPCE", 0},   {"CODE39", 0},
      {"ITF", 0},   {"MSI", 0},    {"CODABAR", 0}, {"CODE93", 0}, {"CODE11", 0},
      {"CODE128", 0}, {"PDF417", 3}, {"DATAMATRIX", 1}, {"QRCODE", 1}};
  const auto types = barcodeTypes();
  ASSERT_EQ(types.size(), std::size(expected));
  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(types[i].name, expected[i].name);
    EXPECT_EQ(types[i].createName, "BK_SYMBOL_CREATE_" + expected[i].name);
    EXPECT_EQ(types[i].rowHeightModules, expected[i].rowHeightModules);
    EXPECT_NE(types[i].encoder, nullptr);
    EXPECT_EQ(findBarcodeType(expected[i].name), &types[i]);
  }
}

TEST(BarcodeTypes, NamesAreCaseSensitive) {
  const BarcodeType* code39 = findBarcodeType("CODE39");
  ASSERT_NE(code39, nullptr);
  EXPECT_NE(code39->encoder, nullptr);
  for (const char* name : {"code39", "Code39", "CODE39 ", " CODE39", "CODE-39", "", "CODE3"})
    EXPECT_EQ(findBarcodeType(name), nullptr) << "'" << name << "'";
}
