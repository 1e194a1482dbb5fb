#include "app/label_sheet_job.h"

#include <string>

#include "app/barcode_image_job.h"
#include "errors/errors.h"
#include "platform/spooler/devmode.h"
#include "platform/text/cp1252.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/primitives.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

// The sheet in millimetres from its top-left corner.
constexpr double kGridTop = 20, kGridBottom = 265;
constexpr double kGridLeft = 10, kGridMiddle = 105, kGridRight = 200;
constexpr double kLeftLabel = 15, kRightLabel = 110;
constexpr double kImageWidth = 80, kImageHeight = 20;
constexpr int kRows = 7;

print::Handle currentDc() { return toolkit::internal::TK_SYSDATA.print_job.current_dc; }

void line(double row, double col, double toRow, double toCol) {
  print::internal::TK_PRINTER_H_LINE({.dc = currentDc(), .row = row, .col = col, .to_row = toRow,
                                      .to_col = toCol, .pen_width = 0.3,
                                      .red = std::string("1"), .green = std::string("2"),
                                      .blue = std::string("3"), .use_pen_width = true,
                                      .use_color = false});
}

// The description is read for every label, as typed at that moment.
void description(double row, double col) {
  const std::string text = platform::text::trim(toolkit::GETPROPERTY("Win_1", "DESC", "Value").text());
  print::internal::TK_PRINTER_H_PRINT({.dc = currentDc(), .row = row, .col = col,
                                       .font_name = "Tahoma", .font_size = 8,
                                       .red = std::string("1"), .green = std::string("2"),
                                       .blue = std::string("3"), .text = text, .bold = true,
                                       .italic = false, .underline = false, .strikeout = false,
                                       .use_color = false, .use_font_name = true,
                                       .use_font_size = true, .alignment = "", .angle = {}});
}

void barcodeImage(double row, double col, const std::string& picture) {
  print::internal::TK_PRINTER_H_IMAGE({.dc = currentDc(), .file = picture, .row = row,
                                       .col = col, .height = kImageHeight, .width = kImageWidth,
                                       .stretch = true, .transparent = false,
                                       .transparent_color = {}});
}

}  // namespace

void IMPRIME(const ImprimeOptions& options) {
  TK_PROCEDURE("IMPRIME");
  preview::installPreview();
  // Without its picture the sheet would print labels without barcodes.
  const std::string pictureFolder = options.picture_folder.value_or("");
  if (!CREATEBARCODEPNG(pictureFolder)) return;
  const std::string picture = pictureFolder + kBarcodeImageFile;

  TK_LINE();
  print::SELECTPRINTER({.name = options.printer ? *options.printer : print::GETDEFAULTPRINTER(),
                        .settings = {.orientation = platform::spooler::DMORIENT_PORTRAIT,
                                     .paper_size = platform::spooler::DMPAPER_A4,
                                     .paper_length = print::kUnchanged,
                                     .paper_width = print::kUnchanged,
                                     .copies = print::kUnchanged,
                                     .default_source = print::kUnchanged,
                                     .quality = print::kUnchanged,
                                     .color = print::kUnchanged,
                                     .duplex = print::kUnchanged,
                                     .collate = print::kUnchanged},
                        .preview = true,
                        .save_as_file = options.save_as_file});
  print::STARTPRINTDOC();
  print::STARTPRINTPAGE();

  TK_LINE();
  double NFILA = kGridTop;
  line(NFILA, kGridLeft, NFILA, kGridRight);
  line(NFILA, kGridMiddle, kGridBottom, kGridMiddle);
  line(NFILA, kGridLeft, kGridBottom, kGridLeft);
  line(NFILA, kGridRight, kGridBottom, kGridRight);

  NFILA = 25;
  for (int row = 1; row <= kRows; ++row) {
    TK_LINE();
    description(NFILA, kLeftLabel);
    description(NFILA, kRightLabel);
    NFILA += 5;
    barcodeImage(NFILA, kLeftLabel, picture);
    barcodeImage(NFILA, kRightLabel, picture);
    NFILA += 25;
    line(NFILA, kGridLeft, NFILA, kGridRight);
    NFILA += 5;
  }

  TK_LINE();
  print::ENDPRINTPAGE();
  print::ENDPRINTDOC();
}

}  // namespace app
