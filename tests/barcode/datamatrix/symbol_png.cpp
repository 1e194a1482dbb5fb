#include "symbol_png.h"

#include <QImage>
#include <QString>

#include "module_image.h"

namespace barcode_testing {

bool writeSymbolPng(const barcode::BarcodeSymbol& symbol, int moduleWidth, int rowHeight,
                    const std::string& path) {
  const QImage image = moduleImage(symbol, moduleWidth, rowHeight);
  if (image.isNull()) return false;
  return image.save(QString::fromStdString(path), "PNG");
}

}  // namespace barcode_testing
