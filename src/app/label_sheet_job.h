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
// printer the sheet is laid out for and printed on, a file that the
// preview saves the sheet to without asking, or a PDF file that the sheet
// is printed into straight, without a preview, and the folder that holds
// the barcode picture (the printer a Windows-1252 text, the files names of
// the file system).
struct ImprimeOptions {
  std::optional<std::string> printer{};         // none: the default printer
  std::optional<std::string> save_as_file{};    // none: the user saves from the preview
  std::optional<std::string> print_to_file{};   // the document the printer would get, in this file
  std::optional<std::string> picture_folder{};  // none: the current folder; else ending with '/'
};

// The sheet's outer frame on the device context, where every sheet draws
// it (the calibration sheet's frame).
void drawSheetFrame(print::Handle dc);

// The action of the button "IMPRIME".
void IMPRIME(const ImprimeOptions& options = {});

// The sheets of a list of labels: the labels fill the places of a sheet
// left to right, then down, from first_place of the first sheet on, a new
// sheet after every fourteen; places without a label stay empty. Each code's
// barcode picture is made once, in picture_folder (a folder of the job's
// own, ending with '/'). Recorded and shown in the preview as the sheet of
// IMPRIME is, or printed straight into print_to_file, counting its pages
// for the user when there are more than a few. False when a picture could
// not be written (the user has been told): nothing is recorded.
struct ListOptions {
  int first_place = 1;  // 1 to 14
  std::string picture_folder;
  std::optional<std::string> printer{};
  std::optional<std::string> save_as_file{};
  std::optional<std::string> print_to_file{};
};
bool PRINTLIST(const std::vector<labels::ListLabel>& labels, const ListOptions& options);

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
