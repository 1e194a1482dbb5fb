#pragma once
// What the preview's parts share: its state, the job's, the screen, the
// page's size and the thumbnails' geometry.

#include <memory>
#include <string>

#include "platform/emf/emf.h"
#include "platform/system/services.h"
#include "toolkit/sysdata.h"

namespace preview::internal {

inline toolkit::PreviewState& state() { return toolkit::internal::TK_SYSDATA.preview; }
// The job the preview shows: the print job's state, except while a new job
// runs with the preview open (IMPRIME pressed again), which overwrites that
// state; meanwhile the preview keeps its own job, and acts on it.
toolkit::PrintJobState& job();
inline int pageCount() { return job().page_count.value_or(0); }

// Text n (1 to 29) of the job's print texts.
const std::string& text(int n);

platform::ScreenMetrics screen();

// The printable area of the job's printer, whole millimetres.
int pageWidth();
int pageHeight();

// Pixels per millimetre of the unzoomed page: a share of the screen height.
double pageScaleFor(double share);

// A page file as the page area and the printer take it: complete, as long
// as its header says. A missing, foreign or cut-off file gives none.
platform::emf::MetaFile openPageFile(const std::string& file);

// The caption of the preview window: text 1 [page/count].
std::string previewCaption();

// The thumbnails' geometry for the job's page size and page count.
struct ThumbnailGeometry {
  int width = 0;   // of a picture box
  int height = 0;
  int virtual_height = 0;  // of the pane
  bool scrollable = false;
};
ThumbnailGeometry thumbnailGeometry();

// The shared steps of the dialogs' Cancel and Escape: the preview's windows
// enabled again, the dialog hidden, the focus on the page area.
void dialogCancelSteps(const std::string& dialog);
// Enables or disables the preview window, the page area and the pane.
void enablePreviewWindows(bool enabled);

// The dialogs and the pane, defined at opening.
void definePrintDialog();
void defineGoToDialog();
void defineThumbnailPane();

}  // namespace preview::internal
