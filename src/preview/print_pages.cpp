// Printing from the preview: the print dialog, and the chosen pages played
// one to one onto the printer in one spooler document.

#include <QString>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "preview/common.h"
#include "preview/preview.h"
#include "print/job.h"
#include "toolkit/toolkit.h"

namespace preview::internal {

namespace gdi = platform::gdi;
namespace emf = platform::emf;
namespace tk = toolkit;
namespace tki = toolkit::internal;

namespace {


// Reads a print dialog control as a whole number; for the radio group and the combo box that
// number is the 1-based position of the chosen entry.
int valueOf(const char* control) {
  return static_cast<int>(tk::GETPROPERTY(kPrintDialog, control, "Value").number());
}

void enableControls(std::initializer_list<const char*> controls, bool enabled) {
  for (const char* control : controls) tk::DOMETHOD(kPrintDialog, control, enabled ? "Enable" : "Disable");
}

// Runs on each change of the radio group. The controls are enabled before the focus moves, because
// a disabled spinner cannot take it.
void rangeSwitch() {
  const bool all = valueOf("Radio_1") == 1;
  enableControls({"Label_1", "Label_2", "Spinner_1", "Spinner_2", "Combo_1", "Label_4"}, !all);
  if (!all) tk::DOMETHOD(kPrintDialog, "Spinner_1", "SetFocus");
}

void copiesSwitch() {
  // Spinner_3 is defined before CheckBox_1, so a change of the spinner may arrive while there is
  // no check box to switch yet.
  if (!tk::ISCONTROLDEFINED(kPrintDialog, "CheckBox_1")) return;
  // Collating only makes a difference from two copies on, so with one copy the box cannot be
  // changed.
  enableControls({"CheckBox_1"}, valueOf("Spinner_3") > 1);
}

// The pages to print, in order: the range (odd or even pages only when so
// chosen), each copy of the range in turn when collated, else each page as
// many times in a row as there are copies.
std::vector<int> pagesToPrint(int first, int last, bool oddOnly, bool evenOnly, int copies, bool collated) {
  // A first page above the last leaves this list empty, and the result with it; the caller relies
  // on that to detect a choice without pages.
  std::vector<int> range;
  for (int page = first; page <= last; ++page) {
    // Parity is that of the page number, not of its position in the range: pages 2 to 5 with odd
    // only give 3 and 5.
    if ((oddOnly && page % 2 == 0) || (evenOnly && page % 2 != 0)) continue;
    range.push_back(page);
  }
  std::vector<int> pages;
  // Pages 1 to 3 in two copies give 1, 2, 3, 1, 2, 3 when collated and 1, 1, 2, 2, 3, 3 otherwise.
  // A copy count below 1 counts as one.
  if (copies > 1 && collated) {
    for (int copy = 0; copy < copies; ++copy) pages.insert(pages.end(), range.begin(), range.end());
  } else {
    for (int page : range) pages.insert(pages.end(), static_cast<std::size_t>(std::max(copies, 1)), page);
  }
  return pages;
}

}  // namespace

// Builds the dialog hidden; TK_PRINTER_PRINTPAGES shows it later. Both page spinners take their
// upper limit from the page count at this moment.
void definePrintDialog() {
  const platform::ScreenMetrics s = screen();
  const int pages = pageCount();
  tki::DEFINEWINDOW({.name = kPrintDialog, .title = text(9), .width = 420, .height = 168 + s.captionHeight,
                     .child = true, .fontname = "Arial", .fontsize = 9, .nosize = true,
                     .nosysmenu = true, .visible = false,
                     .onclose = [] { dialogCancelSteps(kPrintDialog); }});
  // Escape and Return run the same steps as the Cancel and Ok buttons.
  tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_ESCAPE, [] { dialogCancelSteps(kPrintDialog); });
  tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_RETURN, [] { TK_PRINTER_PRINTPAGESDO(); });
  tki::DEFINEFRAME({.name = "Frame_1", .col = 10, .row = 5, .width = 275, .height = 147, .caption = text(15)});
  // The order of the options matters: rangeSwitch and TK_PRINTER_PRINTPAGESDO take 1 as all pages
  // and 2 as the range in the spinners.
  tki::DEFINERADIOGROUP({.name = "Radio_1", .col = 20, .row = 25, .options = {text(16), text(17)}, .value = 1,
                         .width = 120, .spacing = 25, .onchange = [] { rangeSwitch(); }});
  tki::DEFINELABEL({.name = "Label_1", .col = 55, .row = 84, .caption = text(18) + ":", .width = 50,
                    .height = 25});
  tki::DEFINESPINNER({.name = "Spinner_1", .col = 110, .row = 81, .width = 50, .value = 1, .rangemin = 1,
                      .rangemax = pages});
  tki::DEFINELABEL({.name = "Label_2", .col = 165, .row = 84, .caption = text(19) + ":", .width = 35,
                    .height = 25});
  tki::DEFINESPINNER({.name = "Spinner_2", .col = 205, .row = 81, .width = 50, .value = pages, .rangemin = 1,
                      .rangemax = pages});
  tki::DEFINELABEL({.name = "Label_4", .col = 55, .row = 115, .caption = text(9) + ":", .width = 50,
                    .height = 25});
  // TK_PRINTER_PRINTPAGESDO reads entry 2 as odd pages only and entry 3 as even pages only; entry
  // 1 filters nothing. Reordering the items would change what is printed.
  tki::DEFINECOMBOBOX({.name = "Combo_1", .col = 110, .row = 113, .width = 145,
                       .items = {text(21), text(22), text(23)}, .value = 1});
  tki::DEFINEMIXEDBUTTON({.name = "Ok", .col = 300, .row = 10, .caption = text(11),
                          .action = [] { TK_PRINTER_PRINTPAGESDO(); }, .width = 105, .height = 25});
  tki::DEFINEMIXEDBUTTON({.name = "Cancel", .col = 300, .row = 40, .caption = text(12),
                          .action = [] { dialogCancelSteps(kPrintDialog); }, .width = 105, .height = 25});
  tki::DEFINELABEL({.name = "Label_3", .col = 300, .row = 103, .caption = text(20) + ":", .width = 45,
                    .height = 25});
  // Starts at the job's own number of copies, or at 1 when the job sets none.
  tki::DEFINESPINNER({.name = "Spinner_3", .col = 355, .row = 100, .width = 50, .value = job().copies.value_or(1),
                      .rangemin = 1, .rangemax = 999, .onchange = [] { copiesSwitch(); }});
  tki::DEFINECHECKBOX({.name = "CheckBox_1", .col = 300, .row = 132, .width = 110, .caption = text(14),
                       .value = job().collate.value_or(0) == 1});
  tki::ENDWINDOW();
  // The printer it prints on follows the caption, in the name's own script.
  const std::string& printer = job().printer_name;
  if (!printer.empty()) {
    tk::setWindowTitle(kPrintDialog, platform::text::toQString(text(9)) + QStringLiteral(" \u2014 ") +
                                         QString::fromUtf8(printer.data(), static_cast<qsizetype>(printer.size())));
  }
  tk::DOMETHOD(kPrintDialog, "Center");
}

void TK_PRINTER_PRINTPAGES() {
  enablePreviewWindows(false);
  // Each opening goes back to all pages, which is why the range controls are disabled next. The
  // spinners and the combo box are not reset here.
  tk::SETPROPERTY(kPrintDialog, "Radio_1", "Value", 1);
  enableControls({"Label_1", "Label_2", "Label_4", "Spinner_1", "Spinner_2", "Combo_1", "CheckBox_1"}, false);
  // When the job fixes copies or collating, the spinner is locked, but its value is still read and
  // used for printing.
  if (job().copies_fixed || job().collate_fixed) enableControls({"Spinner_3"}, false);
  tk::DOMETHOD(kPrintDialog, "Show");
}

// Run by Ok and by Return. The choice is turned into a full page list before the spooler is
// involved, so an empty choice starts no document. Every other outcome, whether printed, cancelled
// or failed, ends with the dialog hidden and the preview enabled again.
void TK_PRINTER_PRINTPAGESDO() {
  TK_PROCEDURE("_TK_PRINTER_PRINTPAGESDO");
  toolkit::PrintJobState& j = job();
  bool oddOnly = false, evenOnly = false;
  // This range holds no page, so a radio value other than 1 or 2 ends in the message below instead
  // of printing.
  int first = 0, last = -1;
  const int range = valueOf("Radio_1");
  if (range == 1) {
    first = 1;
    last = pageCount();
  } else if (range == 2) {
    first = valueOf("Spinner_1");
    last = valueOf("Spinner_2");
    oddOnly = valueOf("Combo_1") == 2;
    evenOnly = valueOf("Combo_1") == 3;
  }
  const int copies = valueOf("Spinner_3");
  const bool collated = tk::GETPROPERTY(kPrintDialog, "CheckBox_1", "Value").logical();
  const std::vector<int> pages = pagesToPrint(first, last, oddOnly, evenOnly, copies, collated);
  // A range that holds no page would print nothing without a word: the
  // user is told, and the dialog stays for another choice.
  if (pages.empty()) {
    tk::MSGSTOP("Nothing was printed: " + text(18) + " " + std::to_string(first) + " " + text(19) + " " +
                    std::to_string(last) + (oddOnly ? " (odd pages)" : evenOnly ? " (even pages)" : "") +
                    " holds no page.",
                "Error!");
    // The dialog is looked up again once the message box has closed. Spinner_1 gets the focus only
    // for option 2, since it is disabled while all pages are chosen.
    if (tk::ISWINDOWDEFINED(kPrintDialog) && valueOf("Radio_1") == 2) tk::DOMETHOD(kPrintDialog, "Spinner_1", "SetFocus");
    return;
  }

  j.job_started = print::internal::TK_PRINTER_STARTDOC(j.printer_dc, j.job_name.value_or(""));
  // The result is stored before it is judged, so the job's variable also learns of a document that
  // did not start.
  if (!j.job_data_var.empty() &&
      !print::storeJobData(j.job_data_var, {j.job_started, platform::text::fromUtf8(j.printer_name)})) {
    errors::MSGTKERROR("START PRINTDOC STOREJOBDATA: " + j.job_data_var +
                       " VarMem must be declared Public or Private. Program Terminated");
  }
  // A document the spooler refused takes no pages: the user learns why,
  // and the preview keeps its pages for another try.
  const bool started = j.job_started.value_or(0) > 0;
  bool cancelled = false;
  if (started) {
    // The progress counts pages sent, copies included: 2 pages in 3 copies make 6 steps, enough to
    // show the window. It lives only in this block, so it is gone before any message box below.
    PageProgress progress(kPrintingTitle, static_cast<int>(pages.size()));
    for (std::size_t i = 0; i < pages.size() && !cancelled; ++i) {
      // Cancel is checked before a page is played: stopping at step 3 leaves two pages in the
      // document, which AbortDoc then drops.
      cancelled = !progress.next(static_cast<int>(i) + 1);
      if (!cancelled) TK_PRINTER_PRINTPAGE(j.printer_dc, pageFile(pages[i]));
    }
  }
  // A print the user stopped sends nothing: its job is dropped whole.
  if (cancelled) platform::spooler::AbortDoc(j.printer_dc);
  // A cancelled print counts as sent, so TK_PRINTER_ENDDOC is not called after AbortDoc and no
  // failure is reported.
  const bool sent = cancelled || print::internal::TK_PRINTER_ENDDOC(j.printer_dc).value_or(0) > 0;
  if (!started || !sent) {
    tk::MSGSTOP("Printing Failed! The pages were not printed on " + platform::text::fromUtf8(j.printer_name) +
                    ": " + platform::spooler::documentError(),
                "Error!");
  }
  // The built-in printer writes a file: the user learns where it went.
  if (started && sent && !cancelled) {
    if (const std::string file = platform::spooler::BuiltinFileOf(j.printer_dc); !file.empty()) {
      platform::services().messageBox({.text = "El documento se ha guardado como archivo PDF:\n" + file,
                                       .title = "Impresora PDF",
                                       .icon = platform::BoxIcon::Information,
                                       .utf8 = true,
                                       .commandText = "the document was written as the PDF file " + file});
    }
  }
  // The windows are enabled first, because a disabled window could not take the focus given to the
  // page area below.
  enablePreviewWindows(true);
  tk::DOMETHOD(kPrintDialog, "Hide");
  tk::DOMETHOD(kPageArea, "SetFocus");
}

void TK_PRINTER_PRINTPAGE(toolkit::DeviceHandle dc, const std::string& file) {
  const emf::MetaFile page = openPageFile(file);
  // The whole printable area in the printer's pixels. A page recorded for an area of that size
  // plays one to one; another size would be scaled to fit the rectangle.
  const gdi::Rect printable{0, 0, gdi::GetDeviceCaps(dc, gdi::HORZRES), gdi::GetDeviceCaps(dc, gdi::VERTRES)};
  print::internal::TK_PRINTER_STARTPAGE(dc);
  // The page is started and ended even when its file did not open; it then stays blank and the
  // pages after it keep their places.
  if (page) emf::PlayEnhMetaFile(dc, page.get(), printable);
  print::internal::TK_PRINTER_ENDPAGE(dc);
}

}  // namespace preview::internal
