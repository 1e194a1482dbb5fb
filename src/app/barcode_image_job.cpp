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

bool makeBarcodePicture(const std::string& code, const std::string& file) {
  TK_PROCEDURE("MAKEBARCODEPICTURE");
  // The old picture goes first, so that a code that cannot be drawn leaves
  // no picture of an earlier code behind; whether there was one is not asked.
  platform::files::removeFile(platform::text::toFileName(file));
  TK_LINE();
  const barcode::Handle made =
      barcode::TK_CREATEBARCODE(code, "CODE39", 1, 80, true, file, barcode::Color{0, 0, 0},
                                barcode::Color{255, 255, 255}, false, false, false);
  // 1: a picture was drawn and saved; whether the save wrote it is known
  // only to the graphics functions.
  const platform::files::Result saved = graphics::lastSaveResult();
  if (made == 1 && !saved) {
    toolkit::MSGSTOP(std::string(kBarcodeImageNotWritten) + "\r\n" + shownPath(file) + "\r\n" +
                     platform::text::fromSystemText(saved.reason()));
    return false;
  }
  return true;
}

}  // namespace app
