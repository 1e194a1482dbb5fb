// The preview's entry and exit, its windows and toolbar, its keys, page
// navigation and the go-to-page dialog.

#include <cstdio>
#include <optional>

#include "errors/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/text/cp1252.h"
#include "preview/common.h"
#include "preview/page_files.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/texts.h"
#include "toolkit/toolkit.h"

namespace preview {

namespace tk = toolkit;
namespace tki = toolkit::internal;

namespace internal {
namespace {

// The job of the open preview, kept while a new job overwrites the job's
// state; none while there is no such job.
std::optional<toolkit::PrintJobState> keptJob;

void keepShownJob() {
  if (tk::ISWINDOWDEFINED(kPreviewWindow) && !keptJob) keptJob = tki::TK_SYSDATA.print_job;
}

// A job that ends while the preview shows another one gets no preview: its
// page files, which nothing will show, go at once, as does its printer's
// context, and the job's state is the shown job's again.
void refuseNewJob() {
  if (!keptJob) return;
  toolkit::PrintJobState& refused = tki::TK_SYSDATA.print_job;
  if (refused.job_stamp != keptJob->job_stamp) deletePageFiles(refused.job_stamp.value_or(""));
  if (refused.printer_dc && refused.printer_dc != keptJob->printer_dc) {
    platform::gdi::DeleteDC(refused.printer_dc);
  }
  refused = std::move(*keptJob);
  keptJob.reset();
}

// The user who asks for a preview while one is open, minimised or behind
// another window, sees the open one come to the front: its shown windows,
// a dialog of it last, as that one takes the input.
void bringOpenPreviewToFront() {
  for (const char* window : {kThumbnailPane, kPreviewWindow, kGoToDialog, kPrintDialog}) {
    if (tk::ISWINDOWDEFINED(window) && tk::GETPROPERTY(window, "Visible").logical()) {
      tk::DOMETHOD(window, "ToFront");
    }
  }
}

// The preview's page files go with it, however it goes (the end of the
// program included), and so do those of a job begun meanwhile.
void deleteOwnPageFiles() {
  TK_PRINTER_CLEANPREVIEW();
  const toolkit::PrintJobState& running = tki::TK_SYSDATA.print_job;
  if (keptJob && running.job_stamp != keptJob->job_stamp) deletePageFiles(running.job_stamp.value_or(""));
}

}  // namespace

toolkit::PrintJobState& job() {
  return keptJob && tk::ISWINDOWDEFINED(kPreviewWindow) ? *keptJob : tki::TK_SYSDATA.print_job;
}

}  // namespace internal

void installPreview() {
  print::internal::setShowPreview(&internal::TK_PRINTER_SHOWPREVIEW);
  print::internal::setJobStarting(&internal::keepShownJob);
}

std::string pageFile(int page) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", page);
  // The name as the page was recorded: file names are case-sensitive here.
  return internal::state().page_file_prefix + number + ".Emf";
}

namespace internal {

const std::string& text(int n) { return job().print_messages.at(static_cast<std::size_t>(n - 1)); }

platform::ScreenMetrics screen() { return platform::services().screenMetrics(); }

int pageWidth() { return TK_PRINTER_GETPAGEWIDTH(job().printer_dc); }
int pageHeight() { return TK_PRINTER_GETPAGEHEIGHT(job().printer_dc); }

double pageScaleFor(double share) {
  const int height = pageHeight();
  // A division by zero gives 0, as everywhere in the program.
  return height == 0 ? 0.0 : static_cast<double>(screen().height) / height * share;
}

std::string previewCaption() {
  return text(1) + " [" + std::to_string(state().current_page) + "/" + std::to_string(pageCount()) + "]";
}

void enablePreviewWindows(bool enabled) {
  const char* method = enabled ? "Enable" : "Disable";
  tk::DOMETHOD(kPreviewWindow, method);
  tk::DOMETHOD(kPageArea, method);
  tk::DOMETHOD(kThumbnailPane, method);
}

void dialogCancelSteps(const std::string& dialog) {
  enablePreviewWindows(true);
  tk::DOMETHOD(dialog, "Hide");
  tk::DOMETHOD(kPageArea, "SetFocus");
}

namespace {

void toPage(int page) {
  state().current_page = page;
  TK_PRINTER_PREVIEWREFRESH();
}

void stepPage(int by) { toPage(state().current_page + by); }

// The go-to-page dialog's OK button and Enter key differ only in the order
// of their steps and in where the focus goes.
void goToChosenPage(bool byEnter) {
  state().current_page = static_cast<int>(tk::GETPROPERTY(kGoToDialog, "Spinner_1", "Value").number());
  if (byEnter) {
    enablePreviewWindows(true);
    tk::DOMETHOD(kGoToDialog, "Hide");
  } else {
    tk::DOMETHOD(kGoToDialog, "Hide");
    enablePreviewWindows(true);
  }
  TK_PRINTER_PREVIEWREFRESH();
  tk::DOMETHOD(byEnter ? kPageArea : kPreviewWindow, "SetFocus");
}

void defineWaitWindow() {
  tki::DEFINEWINDOW({.name = kWaitWindow, .width = 310, .height = 85, .child = true,
                     .nocaption = true, .visible = false, .onclose = [] {}});
  tki::DEFINELABEL({.name = "label_1", .col = 5, .row = 30, .caption = text(29), .width = 300,
                    .height = 30, .centeralign = true});
  tki::ENDWINDOW();
  tk::DOMETHOD(kWaitWindow, "Center");
}

void defineToolBar(bool saveDisabled) {
  tki::DEFINETOOLBAR({.name = kToolBar, .caption = text(2), .buttonwidth = 40, .buttonheight = 32,
                      .imagewidth = 24, .imageheight = 24, .flat = true});
  tki::DEFINETOOLBUTTON({.name = "b2", .picture = "HP_BACK", .tooltip = text(4),
                         .action = [] { stepPage(-1); }});
  tki::DEFINETOOLBUTTON({.name = "b3", .picture = "HP_NEXT", .tooltip = text(5),
                         .action = [] { stepPage(1); }, .separator = true});
  tki::DEFINETOOLBUTTON({.name = "b1", .picture = "HP_TOP", .tooltip = text(3),
                         .action = [] { toPage(1); }});
  tki::DEFINETOOLBUTTON({.name = "b4", .picture = "HP_END", .tooltip = text(6),
                         .action = [] { toPage(pageCount()); }, .separator = true});
  tki::DEFINETOOLBUTTON({.name = "bGoToPage", .picture = "HP_GOPAGE", .tooltip = text(7) + " [Ctrl+G]",
                         .action =
                             [] {
                               dialogCancelSteps(kGoToDialog);
                               TK_PRINTER_GO_TO_PAGE();
                             },
                         .separator = true});
  tki::DEFINETOOLBUTTON({.name = "thumbswitch", .picture = "HP_THUMBNAIL",
                         .tooltip = text(28) + " [Ctrl+T]",
                         .action =
                             [] {
                               TK_PRINTER_PROCESSTHUMBNAILS();
                               TK_PRINTER_PREVIEWREFRESH();
                             },
                         .check = true, .separator = true});
  tki::DEFINETOOLBUTTON({.name = "b5", .picture = "HP_ZOOM", .tooltip = text(8) + " [*]",
                         .action = [] { TK_PRINTER_ZOOM(); }, .check = true, .separator = true});
  tki::DEFINETOOLBUTTON({.name = "b12", .picture = "HP_PRINT", .tooltip = text(9) + " [Ctrl+P]",
                         .action = [] { TK_PRINTER_PRINTPAGES(); }});
  tki::DEFINETOOLBUTTON({.name = "b7", .picture = "HP_SAVE", .tooltip = text(27) + " [Ctrl+S]",
                         .action =
                             [] {
                               TK_PRINTER_SAVEPAGES();
                               TK_PRINTER_PREVIEWREFRESH();
                             },
                         .separator = true});
  tki::DEFINETOOLBUTTON({.name = "b6", .picture = "HP_CLOSE", .tooltip = text(26) + " [Ctrl+C]",
                         .action = [] { TK_PRINTER_PREVIEWCLOSE(); }});
  tki::ENDTOOLBAR();
  if (saveDisabled) tk::DOMETHOD(kPreviewWindow, "b7", "Disable");
}

void definePreviewWindow(const platform::ScreenMetrics& s, bool saveDisabled) {
  tki::DEFINEWINDOW({.name = kPreviewWindow, .title = previewCaption(), .col = 0, .row = 0,
                     .width = s.width - 103, .height = s.height - 66,
                     .init = [] { TK_PRINTER_PREVIEWREFRESH(); },
                     .release = [] { deleteOwnPageFiles(); },
                     .backcolor = tk::Color{128, 128, 128}, .child = true, .nominimize = true,
                     .nomaximize = true, .nosize = true, .nosysmenu = true,
                     // Closed by the window manager: closed as the preview closes.
                     .onclose = [] { TK_PRINTER_PREVIEWCLOSE(); }});
  TK_PRINTER_SET_K_EVENTS(kPreviewWindow);
  tki::DEFINESPLITBOX();
  defineToolBar(saveDisabled);
  tki::DEFINEWINDOW({.name = kPageArea, .width = s.width - 103, .height = s.height - 140,
                     .paint = [] { TK_PRINTER_PREVIEW_ONPAINT(); }, .splitchild = true,
                     .virtual_width = (s.width - 103) * 2, .virtual_height = (s.height - 140) * 2,
                     .scrollup = [] { TK_PRINTER_SCROLLUP(); },
                     .scrolldown = [] { TK_PRINTER_SCROLLDOWN(); },
                     .scrollleft = [] { TK_PRINTER_SCROLLLEFT(); },
                     .scrollright = [] { TK_PRINTER_SCROLLRIGHT(); },
                     .hscrollbox = [] { TK_PRINTER_HSCROLLBOXPROCESS(); },
                     .vscrollbox = [] { TK_PRINTER_VSCROLLBOXPROCESS(); }});
  TK_PRINTER_SET_K_EVENTS(kPageArea);
  tki::ENDWINDOW();
  tki::ENDSPLITBOX();
  tki::ENDWINDOW();
  // The page area's cursor is its class's: the magnifier stays the
  // magnifier over a new page area until the pointer leaves a page.
  if (state().glass_cursor_on) tk::setWindowCursor(tk::windowHandle(kPageArea), "HP_GLASS");
}

}  // namespace

void defineGoToDialog() {
  const platform::ScreenMetrics s = screen();
  tki::DEFINEWINDOW({.name = kGoToDialog, .title = text(7), .width = 195, .height = 90 + s.captionHeight,
                     .child = true, .fontname = "Arial", .fontsize = 9, .nosize = true,
                     .nosysmenu = true, .visible = false,
                     .onclose = [] { dialogCancelSteps(kGoToDialog); }});
  tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_ESCAPE, [] { dialogCancelSteps(kGoToDialog); });
  tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_RETURN, [] { goToChosenPage(true); });
  tki::DEFINELABEL({.name = "Label_1", .col = 10, .row = 13, .caption = text(10) + ":", .width = 94,
                    .height = 25});
  tki::DEFINESPINNER({.name = "Spinner_1", .col = 105, .row = 10, .width = 75, .value = state().current_page,
                      .rangemin = 1, .rangemax = pageCount()});
  tki::DEFINEMIXEDBUTTON({.name = "Ok", .col = 10, .row = 48, .caption = text(11),
                          .action = [] { goToChosenPage(false); }, .width = 80, .height = 25});
  tki::DEFINEMIXEDBUTTON({.name = "Cancel", .col = 100, .row = 48, .caption = text(12),
                          .action = [] { dialogCancelSteps(kGoToDialog); }, .width = 80, .height = 25});
  tki::ENDWINDOW();
  tk::DOMETHOD(kGoToDialog, "Center");
}

void TK_PRINTER_SHOWPREVIEW() {
  TK_PROCEDURE("_TK_PRINTER_SHOWPREVIEW");
  toolkit::SysData& sys = tki::TK_SYSDATA;
  toolkit::PreviewState& s = state();
  // One preview at a time, and the open one stays as it is: its page, its
  // zoom, its texts and its job.
  if (tk::ISWINDOWDEFINED(kPreviewWindow)) {
    refuseNewJob();
    bringOpenPreviewToFront();
    return;
  }
  keptJob.reset();  // of a preview that is gone

  const std::string language = platform::text::toUpper(sys.run_time.language.substr(0, 2));
  s.Y1 = s.X1 = s.Y2 = s.X2 = 0;
  // The job loaded the default texts, which are the English ones.
  if (language != "EN") print::internal::TK_PRINTER_INITUSERMESSAGES(language);

  s.page_file_prefix = print::GETTEMPFOLDER() + job().job_stamp.value_or("") + print::kPageFileInfix;
  s.current_page = 1;
  s.x_offset = 0;
  s.y_offset = 0;
  s.zoom = 0;
  s.scroll_step = 10;
  s.quadrant_shift = 0;
  s.last_synced_page = 0;

  // No printer: nothing to show, and the page files stay where they are.
  if (job().printer_dc == 0) return;

  const toolkit::DeviceHandle modal = tki::suspendModal();
  const int closeMode = sys.settings.interactive_close;
  sys.settings.interactive_close = 1;

  s.page_scale = pageScaleFor(0.63);
  s.zoom_adjust = pageHeight() > 370 ? -250 : 0;

  const platform::ScreenMetrics metrics = screen();
  defineWaitWindow();
  definePreviewWindow(metrics, job().save_disabled.value_or(false));
  s.click_handler_id = tk::installEventHandler([] { TK_PRINTER_SPLTCHLDMOUSECLICK(); });
  definePrintDialog();
  defineGoToDialog();
  defineThumbnailPane();

  const tk::Handle pane = tk::windowHandle(kThumbnailPane);
  if (!s.thumbs_scrollable) TK_PRINTER_PREVIEW_DISABLESCROLLBARS(pane);
  const tk::Handle area = tk::windowHandle(kPageArea);
  tk::SetScrollRange(area, tk::SB_HORZ, 0, 100);
  tk::SetScrollRange(area, tk::SB_VERT, 0, 100);
  tk::SetScrollPos(area, tk::SB_HORZ, 50);
  tk::SetScrollPos(area, tk::SB_VERT, 50);
  TK_PRINTER_PREVIEW_DISABLESCROLLBARS(area);
  TK_PRINTER_PREVIEW_DISABLEHSCROLLBAR(pane);

  tk::DOMETHOD(kPreviewWindow, "Center");
  tk::SETPROPERTY(kThumbnailPane, "Row", tk::GETPROPERTY(kPreviewWindow, "Row"));

  tki::ACTIVATEWINDOW({kPrintDialog, kGoToDialog, kThumbnailPane, kPreviewWindow, kWaitWindow});

  if (s.click_handler_id > 0) tk::removeEventHandler(s.click_handler_id);
  job().current_dc = job().printer_dc;
  // Closed while a new job was still being recorded: that job goes on.
  keptJob.reset();
  if (modal) tki::resumeModal(modal);
  sys.settings.interactive_close = closeMode;
}

void TK_PRINTER_PREVIEWREFRESH() { tk::InvalidateRect(tk::windowHandle(kPageArea)); }

void TK_PRINTER_SET_K_EVENTS(const std::string& window) {
  using tk::MOD_ALT;
  using tk::MOD_CONTROL;
  using tk::MOD_NONE;
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_HOME, [] { toPage(1); });
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_PRIOR, [] { stepPage(-1); });
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_NEXT, [] { stepPage(1); });
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_END, [] { toPage(pageCount()); });
  tki::DEFINEHOTKEY(window, MOD_CONTROL, 'P', [] { TK_PRINTER_PRINTPAGES(); });
  tki::DEFINEHOTKEY(window, MOD_CONTROL, 'G', [] { TK_PRINTER_GO_TO_PAGE(); });
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_ESCAPE, [] { TK_PRINTER_PREVIEWCLOSE(); });
  tki::DEFINEHOTKEY(window, MOD_NONE, tk::VK_MULTIPLY, [] {
    const bool pressed = tk::GETPROPERTY(kPreviewWindow, "b5", "Value").logical();
    tk::SETPROPERTY(kPreviewWindow, "b5", "Value", !pressed);
    TK_PRINTER_MOUSEZOOM(true);
  });
  tki::DEFINEHOTKEY(window, MOD_CONTROL, 'C', [] { TK_PRINTER_PREVIEWCLOSE(); });
  tki::DEFINEHOTKEY(window, MOD_ALT, tk::VK_F4, [] { TK_PRINTER_PREVIEWCLOSE(); });
  if (!job().save_disabled.value_or(false)) {
    tki::DEFINEHOTKEY(window, MOD_CONTROL, 'S', [] {
      TK_PRINTER_SAVEPAGES();
      TK_PRINTER_PREVIEWREFRESH();
    });
  }
  tki::DEFINEHOTKEY(window, MOD_CONTROL, 'T', [] { TK_PRINTER_THUMBNAILTOGGLE(); });
}

void TK_PRINTER_GO_TO_PAGE() {
  tk::DOMETHOD(kThumbnailPane, "Disable");
  tk::DOMETHOD(kPreviewWindow, "Disable");
  tk::DOMETHOD(kPageArea, "Disable");
  tk::DOMETHOD(kGoToDialog, "Show");
}

void TK_PRINTER_PREVIEWCLOSE() {
  TK_PROCEDURE("_TK_PRINTER_PREVIEWCLOSE");
  TK_PRINTER_CLEANPREVIEW();
  for (const char* window : {kWaitWindow, kThumbnailPane, kPreviewWindow, kGoToDialog, kPrintDialog}) {
    // A second close (a key pressed twice before the windows went) finds
    // nothing more to release.
    if (tk::ISWINDOWDEFINED(window)) tk::DOMETHOD(window, "Release");
  }
}

}  // namespace internal
}  // namespace preview
