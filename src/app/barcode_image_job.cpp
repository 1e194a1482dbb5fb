#include "app/barcode_image_job.h"

#include <cstdio>
#include <string>

#include "barcode/pictures.h"
#include "errors/errors.h"
#include "platform/text/cp1252.h"
#include "toolkit/toolkit.h"

namespace app {

void CREATEBARCODEPNG() {
  TK_PROCEDURE("CREATEBARCODEPNG");
  const std::string file = kBarcodeImageFile;
  const std::string code = platform::text::trim(toolkit::GETPROPERTY("Win_1", "COD", "Value").text());
  // The old picture goes first, so that a code that cannot be drawn leaves
  // no picture of an earlier code behind; whether there was one is not asked.
  std::remove(platform::text::toFileName(file).c_str());
  TK_LINE();
  barcode::TK_CREATEBARCODE(code, "CODE39", 1, 80, true, file, barcode::Color{0, 0, 0},
                            barcode::Color{255, 255, 255}, false, false, false);
}

}  // namespace app
