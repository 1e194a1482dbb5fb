#include "app/barcode_image_job.h"

#include <filesystem>
#include <string>

#include "barcode/pictures.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/files/files.h"
#include "platform/text/cp1252.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

// The picture's full path as the user would look for it.
std::string shownPath(const std::string& file) {
  std::error_code unknown;
  const std::filesystem::path folder = std::filesystem::current_path(unknown);
  if (unknown) return file;
  return platform::text::fromFileName((folder / platform::text::toFileName(file)).string());
}

}  // namespace

bool CREATEBARCODEPNG(const std::string& folder) {
  TK_PROCEDURE("CREATEBARCODEPNG");
  const std::string code = platform::text::trim(toolkit::GETPROPERTY("Win_1", "COD", "Value").text());
  return makeBarcodePicture(code, folder + kBarcodeImageFile);
}

bool makeBarcodePicture(const std::string& code, const std::string& file, graphics::FileFormat format) {
  TK_PROCEDURE("MAKEBARCODEPICTURE");
  // The old picture goes first, so that a code that cannot be drawn leaves
  // no picture of an earlier code behind; whether there was one is not asked.
  platform::files::removeFile(platform::text::toFileName(file));
  TK_LINE();
  // No file named: the barcode function hands over the bitmap, 0 when the
  // code cannot be drawn (it has told the user).
  const graphics::OwnedBitmap bitmap(
      barcode::TK_CREATEBARCODE(code, "CODE39", 1, 80, true, std::nullopt, barcode::Color{0, 0, 0},
                                barcode::Color{255, 255, 255}, false, false, false));
  if (bitmap.get() == 0) return true;
  if (const platform::files::Result saved = graphics::saveBitmapFile(bitmap.get(), file, format); !saved) {
    toolkit::MSGSTOP(std::string(kBarcodeImageNotWritten) + "\r\n" + shownPath(file) + "\r\n" +
                     platform::text::fromSystemText(saved.reason()));
    return false;
  }
  return true;
}

}  // namespace app
