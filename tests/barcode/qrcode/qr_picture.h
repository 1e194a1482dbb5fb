#pragma once
// The one place where the QR tests turn a symbol into a picture file.

#include <string>

#include "barcode/core.h"

namespace qrcode_testing {

// Writes the symbol as a PNG file with black modules of moduleWidth pixels
// and a white quiet zone of four modules on every side. False when nothing
// could be written.
bool writeSymbolPng(const barcode::BarcodeSymbol& symbol, int moduleWidth, const std::string& path);

}  // namespace qrcode_testing
