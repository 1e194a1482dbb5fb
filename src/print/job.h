#pragma once
// The one print job: its steps, in order SELECTPRINTER, STARTPRINTDOC, then
// per page STARTPRINTPAGE ... ENDPRINTPAGE, and ENDPRINTDOC. Their effect is
// on the job's state (toolkit::internal::TK_SYSDATA.print_job).
//
// With preview on, each page is recorded as a page file in the temporary
// folder, "<job_stamp>_tk_print_preview_<NNNN>.Emf", measured against the
// printer's device context, and ENDPRINTDOC opens the preview. With preview
// off, the pages go to the printer as they are drawn, or, given a file to
// print to, into that file as the document the printer would get.
//
// A page that cannot be recorded (its file cannot be created, or cannot be
// written whole: a full disk, a failed close) is not counted: the user is
// told which file and why, no part of it is left in the temporary folder,
// and the next page takes its number. A previewed job that recorded no page
// opens no preview.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/system/services.h"
#include "print/printer.h"
#include "toolkit/sysdata.h"

namespace print {

inline constexpr const char* kDefaultJobName = "TK Print System";
inline constexpr const char* kPageFileInfix = "_tk_print_preview_";
// The stop box of a page that was not recorded: this text, the page file and
// the system's reason, one per line.
inline constexpr const char* kPageNotRecorded = "Page Recording Failed!";
inline constexpr const char* kPageNotRecordedCaption = "Error!";

struct SelectPrinterOptions {
  std::string name{};
  PrinterSettings settings{};
  bool preview = false;
  std::optional<std::string> save_as_file{};      // preview is on whenever it is given
  std::optional<std::string> save_default_name{};
  std::optional<std::string> print_to_file{};  // with preview off: a PDF file instead of the printer
};
// True when the printer was opened (else the user has been told why).
bool SELECTPRINTER(const SelectPrinterOptions& options);

struct StartPrintDocOptions {
  std::optional<std::string> name{};            // none: kDefaultJobName
  std::optional<std::string> store_job_data{};  // name of the job data variable
};
// Each step says whether it was done: the document started, the page
// begun or recorded, the document ended (with preview off, printed or
// written whole; with preview on, shown). A step not done has told the
// user why, or had nothing to do on a printer that was not opened.
bool STARTPRINTDOC(const StartPrintDocOptions& options = {});
bool STARTPRINTPAGE();
bool ENDPRINTPAGE();
bool ENDPRINTDOC();
// With preview off: drops the document begun (nothing reaches the printer or
// the file); ENDPRINTDOC then ends nothing. With preview on: nothing.
void ABORTPRINTDOC();

// Variables of the program that a job may name to receive its job data
// when its pages are printed from the preview (store_job_data): the
// document's job number and the printer's name. Names are matched without
// regard to case.
struct JobData {
  std::optional<int> job_started;
  std::string printer_name;
};
void declareJobDataVariable(const std::string& name);
void releaseJobDataVariable(const std::string& name);
// The variable's value; nullptr when no variable has that name.
const JobData* jobDataVariable(const std::string& name);
// False when no variable has that name.
bool storeJobData(const std::string& name, const JobData& data);

// The temporary folder, ending with '/', as a Windows-1252 text.
std::string GETTEMPFOLDER();

// The page file of a page of the job stamped stamp.
std::string pageFileName(const std::string& stamp, int page);

namespace internal {

// The time of day in hundredths of a second, 8 digits with leading zeros.
std::string jobStamp(const platform::LocalTime& time);

void TK_PRINTER_SETJOBNAME(const std::optional<std::string>& name = std::nullopt);

// The spooler's document and page calls; no value when dc is 0.
std::optional<int> TK_PRINTER_STARTDOC(toolkit::DeviceHandle dc, const std::string& name);
std::optional<int> TK_PRINTER_STARTPAGE(toolkit::DeviceHandle dc);
std::optional<int> TK_PRINTER_ENDPAGE(toolkit::DeviceHandle dc);
std::optional<int> TK_PRINTER_ENDDOC(toolkit::DeviceHandle dc);

// Creates a page file against reference (0: the screen) with the frame of
// the reference's printable area; its recording context, 0 on failure, when
// outcome (if given) receives why.
toolkit::DeviceHandle TK_PRINTER_STARTPAGE_PREVIEW(toolkit::DeviceHandle reference,
                                                   const std::string& file,
                                                   platform::files::Result* outcome = nullptr);
// Completes and closes a page file; the file stays on disk. When it could
// not be written whole it is removed, and the result says why.
platform::files::Result TK_PRINTER_ENDPAGE_PREVIEW(toolkit::DeviceHandle dc);

// The stop box that tells the user a page was not recorded: the page file
// (a Windows-1252 name) and the system's reason.
void reportPageNotRecorded(const std::string& file, const platform::files::Result& why);

// The preview sits above the print engine: it installs its entry here, and
// ENDPRINTDOC calls it in preview mode. Without one, nothing is shown.
using ShowPreview = void (*)();
void setShowPreview(ShowPreview entry);

// Called by SELECTPRINTER before a new job overwrites the job's state, so
// that a preview still open on the last job can keep that job.
using JobStarting = void (*)();
void setJobStarting(JobStarting hook);

}  // namespace internal
}  // namespace print
