#pragma once
// Where the QR tests get their pictures.

#include <optional>
#include <string>

#include "barcode/core.h"
#include "picture_file.h"

namespace qrcode_testing {

// The picture the toolkit's barcode function draws for text under the
// encoder flags ("QRCODE", moduleWidth pixels a module), written as a PNG
// file, and its copy with the four-module quiet zone for the readers.
// Nothing when the function refused the text.
std::optional<barcode_testing::PictureFiles> writeQrPicture(const std::string& text, int flags, int moduleWidth,
                                                            const std::string& folder, const std::string& name);

// A symbol built by hand (a forced mask), which no type name gives: its
// modules drawn directly, with the same quiet zone. False when nothing could
// be written.
bool writeModulePicture(const barcode::BarcodeSymbol& symbol, int moduleWidth, const std::string& path);

}  // namespace qrcode_testing
