// The bars of a barcode picture against the same symbol drawn bar by bar
// through TK_BC_DRAW on a bitmap of the picture's size and background: the
// picture function may draw faster, but never other pixels.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>

#include "barcode/dispatch.h"
#include "barcode/pictures.h"
#include "barcode/symbol.h"
#include "graphics/graphics.h"
#include "platform/gdi/gdi.h"
#include "support/scripted_services.h"

namespace {

using namespace barcode;

struct OwnedBitmap {
  explicit OwnedBitmap(Handle h) : handle(h) {}
  ~OwnedBitmap() { graphics::GX_BITMAPRELEASE(handle); }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  Handle handle;
};

// The symbol drawn by TK_BC_DRAW, a rectangle for each bar, on a new bitmap.
QImage drawnBarByBar(const BarcodeType& type, const std::string& code, Color bar, Color back,
                     double moduleWidth, double rowHeight, int width, int height) {
  OwnedBitmap bitmap(graphics::GX_BITMAPCREATENEW(width, height, back));
  const Value symbol = bk_symbol_create_callable(type.createName, type.encoder, Value(code), Value());
  graphics::DrawingContextRecord record;
  const Handle context = graphics::GX_CREATEDC(graphics::WindowRef(bitmap.handle), 5, record);
  EXPECT_EQ(TK_BC_DRAW(symbol, context, bar, 0, 0, moduleWidth, rowHeight), 0);
  graphics::GX_DELETEDC(&record);
  BK_SYMBOL_DESTROY(symbol);
  return platform::gdi::bitmapImage(bitmap.handle)->copy();
}

}  // namespace

TEST(PictureBars, AreThePixelsTheWalkDrawsBarByBar) {
  testing_support::ScriptedServices services;
  struct Case {
    const char* type;
    const char* code;
  };
  // Every symbology; module widths that are whole pixels and one that is not,
  // and a bar height that is not a multiple of any of them.
  const Case cases[] = {{"EAN13", "400638133393"}, {"EAN8", "9638507"},     {"UPCA", "03600029145"},
                        {"UPCE", "0425261"},       {"CODE39", "AB-12 $"},   {"ITF", "1234567890"},
                        {"MSI", "1234567"},        {"CODABAR", "A40156B"},  {"CODE93", "TEST-93"},
                        {"CODE11", "123-45"},      {"CODE128", "Lot 2026"}, {"PDF417", "labelsheet 2026"},
                        {"DATAMATRIX", "ABC-123"}, {"QRCODE", "LABEL 7"}};
  const Color bar{10, 20, 200}, back{250, 240, 5};
  constexpr double kBarHeight = 37;
  for (const Case& c : cases) {
    const BarcodeType* type = findBarcodeType(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    for (double moduleWidth : {1.0, 2.0, 3.0, 1.5}) {
      SCOPED_TRACE(std::string(c.type) + " module width " + std::to_string(moduleWidth));
      OwnedBitmap picture(TK_BC_CREATEBITMAPBARCODE(bar, back, moduleWidth, kBarHeight, c.type, c.code,
                                                    std::nullopt, false, nullptr));
      ASSERT_NE(picture.handle, 0);
      const QImage& image = *platform::gdi::bitmapImage(picture.handle);
      const double rowHeight = type->rowHeightModules != 0 ? type->rowHeightModules * moduleWidth : kBarHeight;
      const QImage reference =
          drawnBarByBar(*type, c.code, bar, back, moduleWidth, rowHeight, image.width(), image.height());
      EXPECT_TRUE(image == reference);
      int barPixels = 0;
      for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) barPixels += reference.pixelColor(x, y) == QColor(10, 20, 200);
      EXPECT_GT(barPixels, reference.width());
    }
  }
  EXPECT_TRUE(services.boxes.empty());
}
