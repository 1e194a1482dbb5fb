#include "app/label_sheet_job.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/barcode_image_job.h"
#include "errors/errors.h"
#include "platform/spooler/devmode.h"
#include "platform/text/cp1252.h"
#include "preview/preview.h"
#include "print/job.h"
#include "platform/system/end_signals.h"
#include "platform/system/services.h"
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

void line(double row, double col, double toRow, double toCol, print::Handle dc = currentDc()) {
  print::internal::TK_PRINTER_H_LINE({.dc = dc, .row = row, .col = col, .to_row = toRow,
                                      .to_col = toCol, .pen_width = 0.3,
                                      .red = std::string("1"), .green = std::string("2"),
                                      .blue = std::string("3"), .use_pen_width = true,
                                      .use_color = false});
}

void description(double row, double col, const std::string& text) {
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

// What one place of a sheet holds: its description and its barcode picture.
struct PlaceContent {
  std::string description;
  std::string picture;
};
// The content of place 0 to 13 of a sheet (left to right, then down), asked
// as the place is drawn; none leaves the place empty.
using SheetPlaces = std::function<std::optional<PlaceContent>(int place)>;

// One page: the frame, then row by row the left and right texts, the left
// and right pictures and the row's bottom line.
void drawSheet(const SheetPlaces& places) {
  double NFILA = kGridTop;
  line(NFILA, kGridLeft, NFILA, kGridRight);
  line(NFILA, kGridMiddle, kGridBottom, kGridMiddle);
  line(NFILA, kGridLeft, kGridBottom, kGridLeft);
  line(NFILA, kGridRight, kGridBottom, kGridRight);

  NFILA = 25;
  for (int row = 1; row <= kRows; ++row) {
    const std::optional<PlaceContent> left = places(2 * (row - 1));
    if (left) description(NFILA, kLeftLabel, left->description);
    const std::optional<PlaceContent> right = places(2 * (row - 1) + 1);
    if (right) description(NFILA, kRightLabel, right->description);
    NFILA += 5;
    if (left) barcodeImage(NFILA, kLeftLabel, left->picture);
    if (right) barcodeImage(NFILA, kRightLabel, right->picture);
    NFILA += 25;
    line(NFILA, kGridLeft, NFILA, kGridRight);
    NFILA += 5;
  }
}

// The job around the pages: the printer opened with A4 paper in portrait
// and every other setting as it has it, the document started.
void startJob(const std::optional<std::string>& printer, const std::optional<std::string>& saveAsFile,
              const std::optional<std::string>& printToFile) {
  print::SELECTPRINTER({.name = printer ? *printer : print::GETDEFAULTPRINTER(),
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
                        .preview = !printToFile,
                        .save_as_file = saveAsFile,
                        .print_to_file = printToFile});
  print::STARTPRINTDOC();
}

}  // namespace

void drawSheetFrame(print::Handle dc) {
  line(kGridTop, kGridLeft, kGridTop, kGridRight, dc);
  line(kGridTop, kGridLeft, kGridBottom, kGridLeft, dc);
  line(kGridTop, kGridRight, kGridBottom, kGridRight, dc);
  line(kGridBottom, kGridLeft, kGridBottom, kGridRight, dc);
}

void IMPRIME(const ImprimeOptions& options) {
  TK_PROCEDURE("IMPRIME");
  preview::installPreview();
  // Without its picture the sheet would print labels without barcodes.
  const std::string pictureFolder = options.picture_folder.value_or("");
  if (!CREATEBARCODEPNG(pictureFolder)) return;
  const std::string picture = pictureFolder + kBarcodeImageFile;

  TK_LINE();
  startJob(options.printer, options.save_as_file, options.print_to_file);
  print::STARTPRINTPAGE();
  // The description is read for every label, as typed at that moment.
  drawSheet([&](int) {
    return PlaceContent{platform::text::trim(toolkit::GETPROPERTY("Win_1", "DESC", "Value").text()), picture};
  });
  TK_LINE();
  print::ENDPRINTPAGE();
  print::ENDPRINTDOC();
}

bool PRINTLIST(const std::vector<labels::ListLabel>& labels, const ListOptions& options) {
  TK_PROCEDURE("PRINTLIST");
  preview::installPreview();
  // One picture for each code, however many labels carry it.
  std::map<std::string, std::string> pictures;
  for (const labels::ListLabel& label : labels) {
    // A program asked to end makes no more (its folder goes with the job).
    if (platform::EndSignals::received() != 0) return false;
    if (pictures.contains(label.code)) continue;
    const std::string file = options.picture_folder + "code_" + std::to_string(pictures.size() + 1) + ".png";
    if (!makeBarcodePicture(label.code, file)) return false;
    pictures.emplace(label.code, file);
  }

  TK_LINE();
  startJob(options.printer, options.save_as_file, options.print_to_file);
  const int skipped = options.first_place - 1;
  const std::size_t places = labels.size() + static_cast<std::size_t>(skipped);
  const std::size_t pages = (places + kLabelsPerSheet - 1) / kLabelsPerSheet;
  // Pages printed straight are counted here; the preview counts those it
  // saves and prints.
  std::optional<preview::PageProgress> progress;
  if (options.print_to_file) progress.emplace(preview::kPrintingTitle, static_cast<int>(pages));
  for (std::size_t page = 0; page < pages; ++page) {
    if (progress && !progress->next(static_cast<int>(page + 1))) {
      print::ABORTPRINTDOC();
      return true;
    }
    // Pages recorded for a preview that a program on its way out will not
    // show go at once.
    if (platform::EndSignals::received() != 0) {
      print::ABORTPRINTDOC();
      preview::internal::TK_PRINTER_CLEANPREVIEW();
      return true;
    }
    print::STARTPRINTPAGE();
    drawSheet([&](int place) -> std::optional<PlaceContent> {
      const std::ptrdiff_t index =
          static_cast<std::ptrdiff_t>(page * kLabelsPerSheet) + place - static_cast<std::ptrdiff_t>(skipped);
      if (index < 0 || static_cast<std::size_t>(index) >= labels.size()) return std::nullopt;
      const labels::ListLabel& label = labels[static_cast<std::size_t>(index)];
      return PlaceContent{label.description, pictures.at(label.code)};
    });
    print::ENDPRINTPAGE();
  }
  print::ENDPRINTDOC();
  return true;
}

namespace {

// A box about a list: in Spanish, as the rest of the window, and in
// Unicode, since it names a file, whose name may be in any script.
void listRefused(const std::string& utf8) {
  platform::services().messageBox(
      {.text = utf8, .title = "ERROR", .icon = platform::BoxIcon::Stop, .utf8 = true});
}

}  // namespace

void showLabelList(const std::string& path) {
  TK_PROCEDURE("SHOWLABELLIST");
  namespace text = platform::text;
  std::string bytes;
  if (const labels::ListFileFailure failure = labels::readListFile(path, bytes);
      failure.kind != labels::ListFileFailure::Kind::None) {
    listRefused("No se puede leer la lista " + labels::shownFileName(path) + ": " +
                labels::listFileFailureText(failure, labels::Language::Spanish));
    return;
  }
  const labels::LabelList list = labels::readLabelList(bytes);
  if (const std::string problems = labels::listProblemsText(list, path, labels::Language::Spanish);
      !problems.empty()) {
    listRefused(problems);
    return;
  }
  const JobFolder work;
  if (!work.made()) {
    toolkit::MSGSTOP(std::string(kBarcodeImageNotWritten) + "\r\n" + print::GETTEMPFOLDER() + "\r\n" +
                     text::fromSystemText(work.reason()));
    return;
  }
  PRINTLIST(list.labels, {.first_place = 1, .picture_folder = work.text()});
}

JobFolder::JobFolder() {
  // The temporary folder is a name of the file system already.
  std::string pattern = platform::services().tempFolder() + "labelsheet-XXXXXX";
  if (::mkdtemp(pattern.data())) {
    path_ = pattern + "/";
  } else {
    error_ = errno;
  }
}

JobFolder::~JobFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string JobFolder::text() const { return platform::text::fromFileName(path_); }

std::string JobFolder::reason() const { return std::strerror(error_); }

}  // namespace app
