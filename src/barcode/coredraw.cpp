// The drawing walk: a symbol's runs of dark modules become bars.

#include "barcode/symbol.h"
#include "errors/errors.h"

namespace barcode {

int bk_symbol_draw(const BarcodeSymbol* sym, DrawFunction function, void* cargo, double x,
                   double y, double moduleWidth, double rowHeight, int flags) {
  (void)flags;  // no flag changes how bars are reported
  if (sym->error != BK_ERROR_NONE) return BK_ERROR_NOT_STORED;
  const std::uint32_t n = sym->bits ? bk_bitbuffer_len(sym->bits) : 0;
  if (n == 0) return 0;
  const auto columns = static_cast<std::uint32_t>(sym->columns > 0 ? sym->columns : 0);

  const double originX = x;
  const std::uint8_t* const bytes = sym->bits->data;  // bit i: bit i % 8 of byte i / 8
  auto bit = [bytes](std::uint32_t i) { return (bytes[i / 8] >> (i % 8)) & 1; };
  int runColour = bit(0);
  std::uint32_t runLength = 0;
  std::uint32_t column = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const int b = bit(i);
    if (b != runColour) {
      if (runColour) function(cargo, x, y, runLength * moduleWidth, rowHeight);
      x += runLength * moduleWidth;
      runColour = b;
      runLength = 0;
    }
    ++runLength;
    ++column;
    if (columns != 0 && column == columns) {
      if (runColour) function(cargo, x, y, runLength * moduleWidth, rowHeight);
      runLength = 0;
      column = 0;
      y += rowHeight;
      x = originX;
      if (i + 1 == n) break;
      runColour = bit(i + 1);
    }
  }
  if (runColour && runLength > 0) function(cargo, x, y, runLength * moduleWidth, rowHeight);
  return 0;
}

int BK_SYMBOL_DRAW(const Value& handle, const Value& callback, const Value& x, const Value& y,
                   const Value& moduleWidth, const Value& rowHeight, const Value& flags) {
  TK_PROCEDURE("BK_SYMBOL_DRAW");
  const BarcodeSymbol* sym = bk_symbol_param(handle, "BK_SYMBOL_DRAW");
  if (!callback.isCallback()) errors::argumentError("BK_SYMBOL_DRAW");
  Callback call = callback.callback();
  auto forward = [](void* cargo, double bx, double by, double bw, double bh) {
    (*static_cast<Callback*>(cargo))(bx, by, bw, bh);
  };
  return bk_symbol_draw(sym, forward, &call, x.number(), y.number(),
                        moduleWidth.number(), rowHeight.number(), toInt(flags));
}

}  // namespace barcode
