// Pictures of the matrix symbologies through the picture function: the
// layout of each type name, and the whole symbol on the picture.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "barcode/core.h"
#include "barcode/encoders.h"
#include "barcode/pictures.h"
#include "graphics/graphics.h"
#include "readers.h"
#include "support/scripted_services.h"

namespace {

using namespace barcode;

struct OwnedBitmap {
  explicit OwnedBitmap(Handle h) : handle(h) {}
  ~OwnedBitmap() { graphics::GX_BITMAPRELEASE(handle); }
  Handle handle;
};

int columnsOf(const char* text) {
  BarcodeSymbol* sym = bk_symbol_create_qrcode(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
  int columns = sym->columns;
  bk_symbol_destroy(sym);
  return columns;
}

bool lastModuleIsLight(const char* text) {
  BarcodeSymbol* sym = bk_symbol_create_qrcode(text, static_cast<std::uint32_t>(std::strlen(text)), 0);
  bool light = sym->bits && !bk_bitbuffer_get(sym->bits, bk_bitbuffer_len(sym->bits) - 1);
  bk_symbol_destroy(sym);
  return light;
}

}  // namespace

TEST(MatrixPictures, AQrSymbolWhoseLastModuleIsLightKeepsItsLastColumns) {
  testing_support::ScriptedServices services;
  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::string candidate = "LABEL " + std::to_string(i);
    if (lastModuleIsLight(candidate.c_str())) text = candidate;
  }
  ASSERT_FALSE(text.empty()) << "no QR symbol among the candidates ends with a light module";
  OwnedBitmap bitmap(TK_CREATEBARCODE(text, "QRCODE", 2, 50, true));
  const QImage* image = platform::gdi::bitmapImage(bitmap.handle);
  ASSERT_NE(image, nullptr);
  const int side = columnsOf(text.c_str()) * 2;
  // Row height is the module width and no text band is drawn.
  EXPECT_EQ(image->size(), QSize(side, side));
  EXPECT_EQ(barcode_testing::readWithZxing(barcode_testing::padWithWhite(*image, 8), "QRCode"), text);
  EXPECT_TRUE(services.boxes.empty());
}

TEST(MatrixPictures, DataMatrixIsSquareWithoutText) {
  testing_support::ScriptedServices services;
  OwnedBitmap bitmap(TK_CREATEBARCODE("ABC-123", "DATAMATRIX", 3, 40, true));
  const QImage* image = platform::gdi::bitmapImage(bitmap.handle);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), image->height());
  EXPECT_EQ(barcode_testing::readWithZxing(barcode_testing::padWithWhite(*image, 6), "DataMatrix"), "ABC-123");
}
