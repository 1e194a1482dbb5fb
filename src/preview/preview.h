#pragma once
// The print preview of a job recorded with preview on: five windows (the
// preview with its toolbar and page area, a wait window, the print dialog,
// the go-to-page dialog and the thumbnail pane), run in a nested event loop
// inside the job's last step. Every word it shows comes from the job's
// print texts.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/end_signals.h"
#include "platform/system/services.h"
#include "toolkit/sysdata.h"

namespace preview {

// Makes the preview the one that the print engine opens at the end of a
// previewed job.
void installPreview();

// The names of the preview's windows and of the controls others reach.
inline constexpr const char* kPreviewWindow = "_TK_PRINTER_SHOWPREVIEW";
inline constexpr const char* kWaitWindow = "_TK_PRINTER_WAIT";
inline constexpr const char* kPrintDialog = "_TK_PRINTER_PRINTPAGES";
inline constexpr const char* kGoToDialog = "_TK_PRINTER_GO_TO_PAGE";
inline constexpr const char* kThumbnailPane = "_TK_PRINTER_SHOWTHUMBNAILS";
inline constexpr const char* kPageArea = "SPLITCHILD_1";
inline constexpr const char* kToolBar = "ToolBar_1";

// The page file of page n of the preview's job, as it was recorded.
std::string pageFile(int page);

// Saving the job's pages under a name: the format its extension chooses
// (".PDF", ".BMP", ".JPG", ".GIF", ".TIF", ".PNG" or ".EMF"; a name without
// extension is a PDF), none when the extension names no format.
std::optional<std::string> saveFormat(const std::string& name);
// The files that saving pages pages under a name writes: one document
// "<folder><base>.PDF", or one file per page "<folder><base>_0001.PNG" and
// so on; none when the extension names no format. Names of the file system,
// as the name given.
std::vector<std::string> savedFiles(const std::string& name, int pages);

// The page's rectangle as painted: top, left, bottom, right.
using PageRectangle = std::array<int, 4>;

// The title of the progress of printing pages.
inline constexpr const char* kPrintingTitle = "Imprimiendo";

// The progress of writing pages (a save or a print): shown, with a Cancel
// button, when there are more pages than a glance takes; otherwise the work
// is quick and nothing is shown.
class PageProgress {
 public:
  static constexpr int kShownAbove = 3;  // pages

  PageProgress(const std::string& title, int pages) : pages_(pages) {
    if (pages > kShownAbove) progress_ = platform::services().progress({title, "Cancelar", pages});
  }
  // Page page (1-based) is about to be written; false when the user has
  // pressed Cancel, or an end signal has come, so the work stops after the
  // page written last.
  bool next(int page) {
    if (platform::EndSignals::received() != 0) return false;
    if (!progress_) return true;
    return progress_->advance(page, "P\xE1gina " + std::to_string(page) + " de " + std::to_string(pages_));
  }

 private:
  int pages_;
  std::unique_ptr<platform::Progress> progress_;
};

namespace internal {

// Opens the preview for the current job and returns when it has closed.
void TK_PRINTER_SHOWPREVIEW();
// Requests a paint of the whole page area; never paints by itself.
void TK_PRINTER_PREVIEWREFRESH();
// The preview's key bindings on one of its windows.
void TK_PRINTER_SET_K_EVENTS(const std::string& window);
void TK_PRINTER_GO_TO_PAGE();
// Deletes the job's page files, then releases the preview's windows.
void TK_PRINTER_PREVIEWCLOSE();

// ---- the page area -----------------------------------------------------------
void TK_PRINTER_PREVIEW_ONPAINT();
PageRectangle TK_PRINTER_SHOWPAGE(const std::string& file, toolkit::DeviceHandle window,
                                  toolkit::DeviceHandle printer, int scale, int zoom, int x_offset,
                                  int y_offset, toolkit::DeviceHandle paint_dc);
int TK_PRINTER_GETPAGEWIDTH(toolkit::DeviceHandle dc);
int TK_PRINTER_GETPAGEHEIGHT(toolkit::DeviceHandle dc);
void TK_PRINTER_ZOOM();
void TK_PRINTER_MOUSEZOOM(std::optional<bool> by_key = std::nullopt);
void TK_PRINTER_SCROLLLEFT();
void TK_PRINTER_SCROLLRIGHT();
void TK_PRINTER_SCROLLUP();
void TK_PRINTER_SCROLLDOWN();
void TK_PRINTER_HSCROLLBOXPROCESS();
void TK_PRINTER_VSCROLLBOXPROCESS();
bool TK_PRINTER_SPLTCHLDMOUSECURSOR();
void TK_PRINTER_SPLTCHLDMOUSECLICK();
void TK_PRINTER_PREVIEW_ENABLESCROLLBARS(toolkit::DeviceHandle window);
void TK_PRINTER_PREVIEW_DISABLESCROLLBARS(toolkit::DeviceHandle window);
void TK_PRINTER_PREVIEW_DISABLEHSCROLLBAR(toolkit::DeviceHandle window);

// ---- thumbnails ------------------------------------------------------------
// Ctrl+T: inverts the thumbnail button, then shows or hides the pane;
// requests no repaint itself.
bool TK_PRINTER_THUMBNAILTOGGLE();
void TK_PRINTER_PROCESSTHUMBNAILS();
void CREATETHUMBNAILS();
void TK_PRINTER_SETVSCROLLVALUE(toolkit::DeviceHandle window, int position);
// Scrolls the thumbnail pane so that the picture of the page shown is in
// view (the first step of every paint).
void followPageShown();

// ---- printing ----------------------------------------------------------------
void TK_PRINTER_PRINTPAGES();
void TK_PRINTER_PRINTPAGESDO();
void TK_PRINTER_PRINTPAGE(toolkit::DeviceHandle dc, const std::string& file);

// ---- saving and clean-up -------------------------------------------------------
// What became of a save: every file written (names of the file system),
// or none, the user told why (a save the user stopped tells nothing).
struct SaveOutcome {
  enum class Result { Saved, Stopped, Failed };
  Result result = Result::Stopped;
  std::vector<std::string> files{};
};
SaveOutcome TK_PRINTER_SAVEPAGES(std::optional<bool> silent = std::nullopt);
void TK_PRINTER_CLEANPREVIEW();

}  // namespace internal
}  // namespace preview
