/*
 * Carries a print job from the choice of printer to the end of the document, with its state in one
 * record shared by the whole program. SELECTPRINTER fills that record and must come first; the
 * document and page calls then read the context, the mode and the stamp from it. In preview mode
 * each page is recorded into its own metafile in the temporary folder, and ending the document
 * opens the preview; otherwise the calls go to the spooler. A separate store keeps job data under
 * names declared beforehand.
 */
#include "print/job.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "errors/errors.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "platform/text/cp1252.h"
#include "print/calibration.h"
#include "print/texts.h"

namespace print {

namespace {

// Stamps count from midnight and stay below this, so the highest is 8639999 and eight digits
// always hold one.
constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;

// Both hooks are null until set, so each is tested before it is called.
internal::ShowPreview showPreview = nullptr;
internal::JobStarting jobStarting = nullptr;

toolkit::PrintJobState& job() { return toolkit::internal::TK_SYSDATA.print_job; }

std::string eightDigits(long hundredths) {
  char text[24];
  std::snprintf(text, sizeof text, "%08ld", hundredths);
  return text;
}

bool exists(const std::string& file) {
  return ::access(platform::text::toFileName(file).c_str(), F_OK) == 0;
}

// Two jobs selected in the same hundredth of a second would share their
// page files: a job takes the next hundredth whose first page file is free.
std::string freeStamp(const platform::LocalTime& time) {
  // The search starts at the stamp of the time given, so a job normally gets its own moment.
  long hundredths = std::stol(internal::jobStamp(time));
  for (long tries = 0; tries < kHundredthsPerDay; ++tries) {
    const std::string stamp = eightDigits(hundredths);
    if (!exists(GETTEMPFOLDER() + pageFileName(stamp, 1))) return stamp;
    // Past the last hundredth of the day the count goes back to 0, which keeps the stamp within
    // eight digits.
    hundredths = (hundredths + 1) % kHundredthsPerDay;
  }
  // Reached only when every stamp of the day is taken; the job then gets the plain stamp of its
  // time.
  return internal::jobStamp(time);
}

}  // namespace

// Keys are upper-case names, so every function that uses the map must convert the name first; that
// is what makes lookups ignore case.
static std::map<std::string, JobData>& jobDataVariables() {
  static std::map<std::string, JobData> variables;
  return variables;
}

// Declaring a name again keeps the data already stored under it.
void declareJobDataVariable(const std::string& name) {
  jobDataVariables().try_emplace(platform::text::toUpper(name));
}

void releaseJobDataVariable(const std::string& name) { jobDataVariables().erase(platform::text::toUpper(name)); }

// The pointer leads into the map itself: it survives other declarations, shows later stores to the
// same name, and dangles once the name is released.
const JobData* jobDataVariable(const std::string& name) {
  auto found = jobDataVariables().find(platform::text::toUpper(name));
  return found == jobDataVariables().end() ? nullptr : &found->second;
}

// Data is taken only for a declared name; for any other nothing is stored and the result is false.
bool storeJobData(const std::string& name, const JobData& data) {
  auto found = jobDataVariables().find(platform::text::toUpper(name));
  if (found == jobDataVariables().end()) return false;
  found->second = data;
  return true;
}

// The page files' names are the program's texts, turned into names of the
// file system where they meet it; the folder is one already.
std::string GETTEMPFOLDER() { return platform::text::fromFileName(platform::services().tempFolder()); }

// Page 12 gives "0012"; the padding is a minimum, so page 12345 keeps its five digits.
std::string pageFileName(const std::string& stamp, int page) {
  char number[24];
  std::snprintf(number, sizeof number, "%04d", page);
  return stamp + kPageFileInfix + number + ".Emf";
}

bool SELECTPRINTER(const SelectPrinterOptions& options) {
  TK_PROCEDURE("SELECT PRINTER");
  // Runs before the record is touched, so the hook still finds the previous job's state there.
  if (jobStarting) jobStarting();
  toolkit::PrintJobState& j = job();
  j.printer_name = options.name;
  j.printer_setup = internal::TK_PRINTER_SETPRINTERPROPERTIES(j.printer_name, options.settings);
  j.current_dc = j.printer_setup.dc;
  j.copies = j.printer_setup.copies;
  j.collate = j.printer_setup.collate;
  j.save_disabled = false;
  j.save_default_name = options.save_default_name;
  j.save_as_file = options.save_as_file;
  j.preview_on = options.save_as_file ? true : options.preview;
  // Saving as a file forces the preview on, and a preview drops the print file, so later calls
  // have a single mode to follow.
  j.print_to_file = *j.preview_on ? std::nullopt : options.print_to_file;
  j.job_ended.reset();
  internal::TK_PRINTER_INITUSERMESSAGES();
  // Chosen once for the job, so all its pages share the stamp and differ only in their number.
  j.job_stamp = freeStamp(platform::services().now());
  j.copies_fixed = false;
  j.collate_fixed = false;
  return j.printer_setup.dc != 0;
}

bool STARTPRINTDOC(const StartPrintDocOptions& options) {
  TK_PROCEDURE("START PRINTDOC");
  toolkit::PrintJobState& j = job();
  internal::TK_PRINTER_SETJOBNAME(options.name);
  if (j.preview_on.value_or(false)) {
    j.page_count = 0;
    // Each preview page replaces current_dc with its own recording context, so the printer's is
    // kept here as the reference for them all.
    j.printer_dc = j.current_dc;
  } else if (j.print_to_file) {
    // A file keeps the page as it was laid out: no printer's correction.
    j.job_started = j.current_dc ? std::optional(platform::spooler::StartDocW(
                                       j.current_dc, j.job_name.value_or(""),
                                       *j.print_to_file))
                                 : std::nullopt;
  } else {
    j.job_started = internal::TK_PRINTER_STARTDOC(j.current_dc, j.job_name.value_or(""));
  }
  j.job_data_var = options.store_job_data.value_or("");
  return j.preview_on.value_or(false) ? j.current_dc != 0 : j.job_started.value_or(0) > 0;
}

bool STARTPRINTPAGE() {
  TK_PROCEDURE("START PRINTPAGE");
  toolkit::PrintJobState& j = job();
  if (j.preview_on.value_or(false)) {
    // The count goes up first because the file's name needs it: the first page is 1. If the file
    // cannot be created the count is taken back, so it covers only recorded pages and the next
    // attempt reuses the number.
    j.page_count = j.page_count.value_or(0) + 1;
    const std::string file = GETTEMPFOLDER() + pageFileName(j.job_stamp.value_or(""), *j.page_count);
    platform::files::Result created;
    j.current_dc = internal::TK_PRINTER_STARTPAGE_PREVIEW(j.printer_dc, file, &created);
    if (!created) {
      *j.page_count -= 1;
      internal::reportPageNotRecorded(file, created);
      return false;
    }
    return j.current_dc != 0;
  }
  return internal::TK_PRINTER_STARTPAGE(j.current_dc).value_or(0) > 0;
}

bool ENDPRINTPAGE() {
  TK_PROCEDURE("END PRINTPAGE");
  toolkit::PrintJobState& j = job();
  if (!j.preview_on.value_or(false)) return internal::TK_PRINTER_ENDPAGE(j.current_dc).value_or(0) > 0;
  // A page whose file could not be created has been reported already.
  if (j.current_dc == 0) return false;
  const platform::files::Result written = internal::TK_PRINTER_ENDPAGE_PREVIEW(j.current_dc);
  if (!written) {
    const int page = j.page_count.value_or(1);
    internal::reportPageNotRecorded(GETTEMPFOLDER() + pageFileName(j.job_stamp.value_or(""), page), written);
    // The failed page leaves the count, as it does when its file cannot be created.
    j.page_count = page - 1;
    return false;
  }
  return true;
}

bool ENDPRINTDOC() {
  TK_PROCEDURE("END PRINTDOC");
  toolkit::PrintJobState& j = job();
  if (j.preview_on.value_or(false)) {
    // A job without pages opens its preview too: it shows that there are none.
    if (showPreview) showPreview();
    return true;
  }
  j.job_ended = internal::TK_PRINTER_ENDDOC(j.current_dc);
  return j.job_ended.value_or(0) > 0;
}

void ABORTPRINTDOC() {
  TK_PROCEDURE("ABORT PRINTDOC");
  toolkit::PrintJobState& j = job();
  if (j.preview_on.value_or(false) || !j.current_dc) return;
  platform::spooler::AbortDoc(j.current_dc);
  // Zero marks the job as ended without success, since ENDPRINTDOC counts only values above 0 as
  // done.
  j.job_ended = 0;
}

namespace internal {

// At 13:45:30.25 the sum is 49530 seconds, times 100, plus 25: "04953025".
std::string jobStamp(const platform::LocalTime& time) {
  const long hundredths = ((time.hour * 60L + time.minute) * 60L + time.second) * 100L + time.hundredths;
  return eightDigits(hundredths);
}

// Only a missing name gets the default; an empty one is kept as given.
void TK_PRINTER_SETJOBNAME(const std::optional<std::string>& name) {
  job().job_name = name.value_or(kDefaultJobName);
}

// The correction must be set before StartDocW, as it applies to documents started on the context
// afterwards. Without a context the result is empty, which callers read as failure.
std::optional<int> TK_PRINTER_STARTDOC(toolkit::DeviceHandle dc, const std::string& name) {
  if (!dc) return std::nullopt;
  // Printed on paper, the page goes through the printer's kept correction.
  applyKeptCorrection(dc);
  return platform::spooler::StartDocW(dc, name);
}

std::optional<int> TK_PRINTER_STARTPAGE(toolkit::DeviceHandle dc) {
  if (!dc) return std::nullopt;
  return platform::spooler::StartPage(dc);
}

std::optional<int> TK_PRINTER_ENDPAGE(toolkit::DeviceHandle dc) {
  if (!dc) return std::nullopt;
  return platform::spooler::EndPage(dc);
}

std::optional<int> TK_PRINTER_ENDDOC(toolkit::DeviceHandle dc) {
  if (!dc) return std::nullopt;
  return platform::spooler::EndDoc(dc);
}

toolkit::DeviceHandle TK_PRINTER_STARTPAGE_PREVIEW(toolkit::DeviceHandle reference,
                                                   const std::string& file,
                                                   platform::files::Result* outcome) {
  TK_PROCEDURE("_TK_PRINTER_STARTPAGE_PREVIEW");
  const int height = platform::gdi::GetDeviceCaps(reference, platform::gdi::VERTSIZE);
  const int width = platform::gdi::GetDeviceCaps(reference, platform::gdi::HORZSIZE);
  // The frame is in hundredths of a millimetre and the device sizes in millimetres: 210 by 297
  // becomes 21000 by 29700.
  const platform::gdi::Rect frame{0, 0, width * 100, height * 100};
  return platform::emf::CreateEnhMetaFileW(reference, file, &frame, "", outcome);
}

platform::files::Result TK_PRINTER_ENDPAGE_PREVIEW(toolkit::DeviceHandle dc) {
  TK_PROCEDURE("_TK_PRINTER_ENDPAGE_PREVIEW");
  platform::files::Result written;
  // Closing ends the recording and reports through written whether it succeeded; deleting then
  // releases only the handle, and the file stays on disk for the preview.
  platform::emf::DeleteEnhMetaFile(platform::emf::CloseEnhMetaFile(dc, &written));
  return written;
}

void reportPageNotRecorded(const std::string& file, const platform::files::Result& why) {
  platform::messageBox(std::string(kPageNotRecorded) + "\r\n" + file + "\r\n" +
                           platform::text::fromSystemText(why.reason()),
                       kPageNotRecordedCaption, platform::BoxIcon::Stop);
}

void setShowPreview(ShowPreview entry) { showPreview = entry; }

void setJobStarting(JobStarting hook) { jobStarting = hook; }

}  // namespace internal
}  // namespace print
