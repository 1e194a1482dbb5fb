#pragma once
// The barcode image job: the code typed into the main window becomes the
// picture "BarCode.png" in the current folder, which every label carries.

#include <string>

#include "graphics/graphics.h"

namespace app {

inline constexpr const char* kBarcodeImageFile = "BarCode.png";

// The stop box of a picture that could not be written: this text, the
// picture's full path and the system's reason, one per line.
// The stop box of a barcode picture that was written but cannot be drawn:
// this text and the picture's file.
inline constexpr const char* kBarcodeImageNotDrawn = "Barcode Image Drawing Failed!";
inline constexpr const char* kBarcodeImageNotWritten =
    "No se pudo escribir la imagen del c\xF3" "digo de barras:";

// Writes the picture. False when it could not be written (a folder that
// cannot be written, a full disk): the user has been told which file and
// why, and the label job must not go on to print labels without barcodes.
// A code that Code 39 cannot carry is not such a failure: the barcode
// function has told the user, and the sheet goes on without pictures.
// folder: where the picture goes ("" the current folder, else ending with
// '/'), a Windows-1252 text.
bool CREATEBARCODEPNG(const std::string& folder = "");

// The barcode picture of a code (a Windows-1252 text, as CREATEBARCODEPNG
// reads it from the box) written to file in the format asked; the same
// answers.
bool makeBarcodePicture(const std::string& code, const std::string& file,
                        graphics::FileFormat format = graphics::FORMAT_PNG);

}  // namespace app
