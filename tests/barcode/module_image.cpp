#include "module_image.h"

namespace barcode_testing {

QImage moduleImage(const barcode::BarcodeSymbol& symbol, int moduleWidth, int rowHeight) {
  if (!symbol.bits) return {};
  const std::uint32_t n = barcode::bk_bitbuffer_len(symbol.bits);
  const std::uint32_t columns = symbol.columns > 0 ? static_cast<std::uint32_t>(symbol.columns) : n;
  const std::uint32_t rows = columns ? (n + columns - 1) / columns : 0;
  QImage image(static_cast<int>(columns) * moduleWidth, static_cast<int>(rows) * rowHeight,
               QImage::Format_RGB888);
  image.fill(Qt::white);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!barcode::bk_bitbuffer_get(symbol.bits, i)) continue;
    int x0 = static_cast<int>(i % columns) * moduleWidth;
    int y0 = static_cast<int>(i / columns) * rowHeight;
    for (int y = y0; y < y0 + rowHeight; ++y)
      for (int x = x0; x < x0 + moduleWidth; ++x) image.setPixelColor(x, y, Qt::black);
  }
  return image;
}

}  // namespace barcode_testing
