#include "errors/errors.h"
#include "platform/text/cp1252.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/texts.h"
#include "toolkit/toolkit.h"

namespace preview {

namespace {
constexpr const char* kPreviewWindow = "_TK_PRINTER_SHOWPREVIEW";
}

void installPreview() { print::internal::setShowPreview(&internal::TK_PRINTER_SHOWPREVIEW); }

namespace internal {

void TK_PRINTER_SHOWPREVIEW() {
  TK_PROCEDURE("_TK_PRINTER_SHOWPREVIEW");
  toolkit::SysData& sys = toolkit::internal::TK_SYSDATA;
  toolkit::PreviewState& state = sys.preview;
  const toolkit::PrintJobState& job = sys.print_job;

  const std::string language = platform::text::toUpper(sys.run_time.language.substr(0, 2));
  state.Y1 = state.X1 = state.Y2 = state.X2 = 0;

  // The job loaded the default texts, which are the English ones.
  if (language != "EN") print::internal::TK_PRINTER_INITUSERMESSAGES(language);

  state.page_file_prefix = print::GETTEMPFOLDER() + job.job_stamp.value_or("") + print::kPageFileInfix;
  state.current_page = 1;
  state.x_offset = 0;
  state.y_offset = 0;
  state.zoom = 0;
  state.scroll_step = 10;
  state.quadrant_shift = 0;
  state.last_synced_page = 0;

  // No printer: nothing to show, and the page files stay where they are.
  if (job.printer_dc == 0) return;
  if (toolkit::ISWINDOWDEFINED(kPreviewWindow)) return;

  // The preview's windows come next; until they exist the recorded pages
  // stay in the temporary folder for the caller to find.
}

}  // namespace internal
}  // namespace preview
