#pragma once
// The label sheet job: one A4 sheet of fourteen barcode labels, printed
// through the print preview; and sheets of the labels of a list.

#include <optional>
#include <string>
#include <vector>

#include "app/label_list.h"

namespace app {

inline constexpr int kLabelsPerSheet = 14;

// What the command line asks of the job that the button does not: the
// printer the sheet is laid out for and printed on, a file that the
// preview saves the sheet to without asking, and the folder that holds the
// barcode picture (Windows-1252 texts).
struct ImprimeOptions {
  std::optional<std::string> printer{};         // none: the default printer
  std::optional<std::string> save_as_file{};    // none: the user saves from the preview
  std::optional<std::string> picture_folder{};  // none: the current folder; else ending with '/'
};

// The action of the button "IMPRIME".
void IMPRIME(const ImprimeOptions& options = {});

// The sheets of a list of labels: the labels fill the places of a sheet
// left to right, then down, from first_place of the first sheet on, a new
// sheet after every fourteen; places without a label stay empty. Each code's
// barcode picture is made once, in picture_folder (a folder of the job's
// own, ending with '/'). Recorded and shown in the preview as the sheet of
// IMPRIME is. False when a picture could not be written (the user has been
// told): nothing is recorded.
struct ListOptions {
  int first_place = 1;  // 1 to 14
  std::string picture_folder;
  std::optional<std::string> printer{};
  std::optional<std::string> save_as_file{};
};
bool PRINTLIST(const std::vector<ListLabel>& labels, const ListOptions& options);

}  // namespace app
