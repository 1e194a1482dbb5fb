#pragma once
// The barcode image job: the code typed into the main window becomes the
// picture "BarCode.png" in the current folder, which every label carries.

namespace app {

inline constexpr const char* kBarcodeImageFile = "BarCode.png";

void CREATEBARCODEPNG();

}  // namespace app
