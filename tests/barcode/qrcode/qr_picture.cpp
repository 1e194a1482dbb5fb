#include "qr_picture.h"

#include <QString>

#include "module_image.h"
#include "readers.h"

namespace qrcode_testing {

bool writeSymbolPng(const barcode::BarcodeSymbol& symbol, int moduleWidth, const std::string& path) {
  const QImage modules = barcode_testing::moduleImage(symbol, moduleWidth, moduleWidth);
  if (modules.isNull()) return false;
  return barcode_testing::padWithWhite(modules, 4 * moduleWidth).save(QString::fromStdString(path), "PNG");
}

}  // namespace qrcode_testing
