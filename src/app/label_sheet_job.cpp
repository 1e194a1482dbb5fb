#include "app/label_sheet_job.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/barcode_image_job.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/spooler/devmode.h"
#include "platform/spooler/spooler.h"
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

// A picture the job has just written that cannot be drawn would leave a
// label without its barcode: the user is told, and the job stops.
bool barcodeImage(double row, double col, const std::string& picture) {
  if (print::internal::TK_PRINTER_H_IMAGE({.dc = currentDc(), .file = picture, .row = row, .col = col,
                                           .height = kImageHeight, .width = kImageWidth, .stretch = true,
                                           .transparent = false, .transparent_color = {}})) {
    return true;
  }
  toolkit::MSGSTOP(std::string(kBarcodeImageNotDrawn) + "\r\n" + picture);
  return false;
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
// and right pictures and the row's bottom line. False when a picture was
// not drawn.
bool drawSheet(const SheetPlaces& places) {
  double NFILA = kGridTop;
  line(NFILA, kGridLeft, NFILA, kGridRight);
  line(NFILA, kGridMiddle, kGridBottom, kGridMiddle);
  line(NFILA, kGridLeft, kGridBottom, kGridLeft);
  line(NFILA, kGridRight, kGridBottom, kGridRight);

  bool drawn = true;
  NFILA = 25;
  for (int row = 1; row <= kRows; ++row) {
    const std::optional<PlaceContent> left = places(2 * (row - 1));
    if (left) description(NFILA, kLeftLabel, left->description);
    const std::optional<PlaceContent> right = places(2 * (row - 1) + 1);
    if (right) description(NFILA, kRightLabel, right->description);
    NFILA += 5;
    if (left && drawn) drawn = barcodeImage(NFILA, kLeftLabel, left->picture);
    if (right && drawn) drawn = barcodeImage(NFILA, kRightLabel, right->picture);
    NFILA += 25;
    line(NFILA, kGridLeft, NFILA, kGridRight);
    NFILA += 5;
  }
  return drawn;
}

using Result = JobOutcome::Result;

// The sheets of a job, page by page, to where the options send them: the
// printer opened with A4 paper in portrait and every other setting as it
// has it. placesOf gives a page's places once its page has begun (its
// pictures may be made then); none: the page could not be made (told).
using PagePlaces = std::function<std::optional<SheetPlaces>(std::size_t page)>;

JobOutcome printSheets(std::size_t pages, const PagePlaces& placesOf, const ImprimeOptions& options) {
  const bool straight = options.print_to_file || options.print_straight;
  if (!print::SELECTPRINTER({.name = options.printer ? *options.printer : print::GETDEFAULTPRINTER(),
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
                             .preview = !straight,
                             .save_as_file = options.save_as_file,
                             .print_to_file = options.print_to_file})) {
    return {.result = Result::PrinterFailed};
  }
  if (!print::STARTPRINTDOC()) return {.result = straight ? Result::DocumentFailed : Result::PageFailed};
  // What the job began is undone: no document reaches the printer or the
  // file, and no page file stays.
  const auto abandoned = [](Result result) {
    print::ABORTPRINTDOC();
    preview::internal::TK_PRINTER_CLEANPREVIEW();
    return JobOutcome{.result = result};
  };
  // Pages printed straight are counted here; the preview counts those it
  // saves and prints.
  std::optional<preview::PageProgress> progress;
  if (straight) progress.emplace(preview::kPrintingTitle, static_cast<int>(pages));
  for (std::size_t page = 0; page < pages; ++page) {
    if (progress && !progress->next(static_cast<int>(page + 1))) return abandoned(Result::Stopped);
    if (platform::EndSignals::received() != 0) return abandoned(Result::Stopped);
    const std::optional<SheetPlaces> places = placesOf(page);
    if (!places) return abandoned(Result::PictureFailed);
    if (!print::STARTPRINTPAGE()) return abandoned(Result::PageFailed);
    const bool drawn = drawSheet(*places);
    if (!print::ENDPRINTPAGE() || !drawn) return abandoned(Result::PageFailed);
  }
  if (options.save_as_file) {
    // Saved as the preview saves, without showing it: nobody is there to look.
    const preview::internal::SaveOutcome saved = preview::internal::TK_PRINTER_SAVEPAGES(true);
    preview::internal::TK_PRINTER_CLEANPREVIEW();
    switch (saved.result) {
      case preview::internal::SaveOutcome::Result::Saved: return {.result = Result::Done, .files = saved.files};
      case preview::internal::SaveOutcome::Result::Stopped: return {.result = Result::Stopped};
      case preview::internal::SaveOutcome::Result::Failed: return {.result = Result::SaveFailed};
    }
  }
  if (!print::ENDPRINTDOC()) return {.result = Result::DocumentFailed};
  if (platform::EndSignals::received() != 0) return {.result = Result::Stopped};
  JobOutcome done{.result = Result::Done};
  if (options.print_to_file) done.files.push_back(*options.print_to_file);
  if (const std::string written = platform::spooler::BuiltinFileOf(currentDc()); !written.empty()) {
    done.builtin_file = written;
  }
  return done;
}

}  // namespace

void drawSheetFrame(print::Handle dc) {
  line(kGridTop, kGridLeft, kGridTop, kGridRight, dc);
  line(kGridTop, kGridLeft, kGridBottom, kGridLeft, dc);
  line(kGridTop, kGridRight, kGridBottom, kGridRight, dc);
  line(kGridBottom, kGridLeft, kGridBottom, kGridRight, dc);
}

JobOutcome IMPRIME(const ImprimeOptions& options) {
  TK_PROCEDURE("IMPRIME");
  preview::installPreview();
  // Without its picture the sheet would print labels without barcodes.
  const std::string pictureFolder = options.picture_folder.value_or("");
  if (!CREATEBARCODEPNG(pictureFolder)) return {.result = Result::PictureFailed};
  const std::string picture = pictureFolder + kBarcodeImageFile;

  TK_LINE();
  return printSheets(1, [&](std::size_t) -> std::optional<SheetPlaces> {
    // The description is read for every label, as typed at that moment.
    return [&](int) {
      return PlaceContent{platform::text::trim(toolkit::GETPROPERTY("Win_1", "DESC", "Value").text()), picture};
    };
  }, options);
}

JobOutcome PRINTLIST(const std::vector<labels::ListLabel>& labels, const ListOptions& options) {
  TK_PROCEDURE("PRINTLIST");
  preview::installPreview();
  const std::string folder = options.job.picture_folder.value_or("");
  const std::size_t skipped = static_cast<std::size_t>(options.first_place - 1);
  const std::size_t pages = (labels.size() + skipped + kLabelsPerSheet - 1) / kLabelsPerSheet;
  const auto labelAt = [&](std::size_t page, int place) -> const labels::ListLabel* {
    const std::size_t index = page * kLabelsPerSheet + static_cast<std::size_t>(place);
    if (index < skipped || index - skipped >= labels.size()) return nullptr;
    return &labels[index - skipped];
  };
  // A code's picture is made for the first page that carries it and kept
  // while the next pages carry it too (copies of a row, one label on many
  // sheets): the folder holds a page's pictures, however long the list.
  std::map<std::string, std::string> pictures;
  int made = 0;
  TK_LINE();
  return printSheets(pages, [&](std::size_t page) -> std::optional<SheetPlaces> {
    std::map<std::string, std::string> onThisPage;
    for (int place = 0; place < kLabelsPerSheet; ++place) {
      const labels::ListLabel* label = labelAt(page, place);
      if (!label || onThisPage.contains(label->code)) continue;
      if (auto kept = pictures.find(label->code); kept != pictures.end()) {
        onThisPage.insert(pictures.extract(kept));
        continue;
      }
      // Read back at once and deleted with its page: a BMP costs neither
      // compressing nor inflating, which took a third of a long list's time.
      const std::string file = folder + "code_" + std::to_string(++made) + ".bmp";
      if (!makeBarcodePicture(label->code, file, graphics::FORMAT_BMP)) return std::nullopt;
      onThisPage.emplace(label->code, file);
    }
    for (const auto& [code, file] : pictures) std::remove(platform::text::toFileName(file).c_str());
    pictures = std::move(onThisPage);
    return [&, page](int place) -> std::optional<PlaceContent> {
      const labels::ListLabel* label = labelAt(page, place);
      if (!label) return std::nullopt;
      return PlaceContent{label->description, pictures.at(label->code)};
    };
  }, options.job);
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
  PRINTLIST(list.labels, {.first_place = 1, .job = {.picture_folder = work.text()}});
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
