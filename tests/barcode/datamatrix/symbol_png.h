#pragma once
// The one place where the matrix symbologies' tests turn a symbol into the
// PNG file the label program would write for it: no quiet zone, each module
// moduleWidth pixels wide, each row rowHeight pixels high.

#include <string>

#include "barcode/core.h"

namespace barcode_testing {

// False when the picture could not be made or written.
bool writeSymbolPng(const barcode::BarcodeSymbol& symbol, int moduleWidth, int rowHeight,
                    const std::string& path);

}  // namespace barcode_testing
