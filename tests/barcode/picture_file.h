#pragma once
// How the reader tests get their pictures: the toolkit's barcode function
// writes the PNG file a label would get, and a copy with a white quiet zone
// goes to the readers.

#include <optional>
#include <string>

namespace barcode_testing {

struct BarcodePicture {
  std::string type;  // the picture function's type name: "EAN13", "QRCODE", ...
  std::string code;
  int flags = 0;     // encoder flags
  double moduleWidth = 2;
  double barHeight = 80;  // linear types; the matrix types set their own row height
  bool showText = true;   // linear types; the matrix types draw no text
};

struct PictureFiles {
  std::string plain;   // as the picture function wrote it
  std::string padded;  // with the quiet zone
};

// Writes <folder>/<name>.png and <folder>/<name>_quiet.png (quietPixels of
// white on every side). Flags that the picture function takes as arguments
// (check character, ratios) go through TK_CREATEBARCODE with a file name;
// other encoder flags go through TK_BC_CREATEBITMAPBARCODE, the function it
// calls, and the bitmap is saved as PNG the same way. Nothing when the
// function refused the code (it showed a box) or no file was written.
std::optional<PictureFiles> writeBarcodePicture(const BarcodePicture& picture, const std::string& folder,
                                                const std::string& name, int quietPixels);

}  // namespace barcode_testing
