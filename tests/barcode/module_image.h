#pragma once
// A plain picture of a symbol's modules, for checking encoders with the
// readers before the picture functions draw them: dark modules black, light
// ones white, each module moduleWidth pixels wide, each row rowHeight high.

#include <QImage>

#include "barcode/core.h"

namespace barcode_testing {

QImage moduleImage(const barcode::BarcodeSymbol& symbol, int moduleWidth, int rowHeight);

}  // namespace barcode_testing
