#include "qr_picture.h"

#include <QString>

#include "module_image.h"
#include "readers.h"

namespace qrcode_testing {

std::optional<barcode_testing::PictureFiles> writeQrPicture(const std::string& text, int flags, int moduleWidth,
                                                            const std::string& folder, const std::string& name) {
  const barcode_testing::BarcodePicture picture{"QRCODE", text, flags, static_cast<double>(moduleWidth),
                                                static_cast<double>(moduleWidth), false};
  return barcode_testing::writeBarcodePicture(picture, folder, name, 4 * moduleWidth);
}

bool writeModulePicture(const barcode::BarcodeSymbol& symbol, int moduleWidth, const std::string& path) {
  const QImage modules = barcode_testing::moduleImage(symbol, moduleWidth, moduleWidth);
  if (modules.isNull()) return false;
  return barcode_testing::padWithWhite(modules, 4 * moduleWidth).save(QString::fromStdString(path), "PNG");
}

}  // namespace qrcode_testing
