#pragma once
// The label sheet job: one A4 sheet of fourteen barcode labels, printed
// through the print preview; and sheets of the labels of a list.

#include <optional>
#include <string>
#include <vector>

#include "labels/label_list.h"
#include "print/primitives.h"

namespace app {

inline constexpr int kLabelsPerSheet = 14;

// What the command line asks of the job that the button does not: the
// printer the sheet is laid out for and printed on, and where the sheet
// goes instead of the preview: saved to a file without asking, printed
// into a PDF file as the printer would get it, or printed on the printer;
// and the folder that holds the barcode pictures (the printer a UTF-8
// name, the files names of the file system).
struct ImprimeOptions {
  std::optional<std::string> printer{};         // none: the default printer
  std::optional<std::string> save_as_file{};    // saved by the preview's saving, no preview shown
  std::optional<std::string> print_to_file{};   // the document the printer would get, in this file
  bool print_straight = false;                  // printed on the printer, no preview shown
  std::optional<std::string> picture_folder{};  // none: the current folder; else ending with '/'
};

// What became of a job's sheets. A step that failed has told the user why
// (a box, or a line on the command's standard error); nothing was saved
// or printed then, and no page file is left.
struct JobOutcome {
  enum class Result {
    Done,           // shown in the preview, saved, or printed
    PictureFailed,  // a barcode picture was not written
    PrinterFailed,  // the printer could not be opened
    PageFailed,     // a page was not recorded or printed, or its picture not drawn
    DocumentFailed, // the document could not be started or ended (written, sent)
    SaveFailed,     // the pages could not all be saved
    Stopped,        // stopped by the user or an end signal
  };
  Result result = Result::Done;
  std::vector<std::string> files{};  // the files saved or written, as the file system names them
  std::string builtin_file{};        // printed on the built-in printer: the PDF it wrote (UTF-8)
};

// The sheet's outer frame on the device context, where every sheet draws
// it (the calibration sheet's frame).
void drawSheetFrame(print::Handle dc);

// The action of the button "IMPRIME".
JobOutcome IMPRIME(const ImprimeOptions& options = {});

// The sheets of a list of labels: the labels fill the places of a sheet
// left to right, then down, from first_place of the first sheet on, a new
// sheet after every fourteen; places without a label stay empty. Each code's
// barcode picture is made once, in the job's picture_folder (a folder of
// its own, ending with '/'). Recorded and shown in the preview as the sheet
// of IMPRIME is, or saved, printed into a file or printed straight, counting
// its pages for the user when there are more than a few. The job stops at
// the first step that fails.
struct ListOptions {
  int first_place = 1;  // 1 to 14
  ImprimeOptions job{};
};
JobOutcome PRINTLIST(const std::vector<labels::ListLabel>& labels, const ListOptions& options);

// The sheets of the list in a CSV file (a path of the file system) in the
// print preview, for the window: a list that cannot be read, or that has a
// row refused, is told in a box and shows nothing.
void showLabelList(const std::string& path);

// A folder of a job's own in the temporary folder, readable by the user
// only, for the barcode pictures that its sheets carry: nothing is left in
// the folder the program was started from. Removed with what it holds.
class JobFolder {
 public:
  JobFolder();
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  bool made() const { return !path_.empty(); }
  // The folder as a text of the program, ending with '/'.
  std::string text() const;
  // Why it could not be made (UTF-8).
  std::string reason() const;

 private:
  std::string path_;  // on disk
  int error_ = 0;
};

}  // namespace app
