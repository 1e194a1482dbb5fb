#pragma once
// The label sheet job: one A4 sheet of fourteen barcode labels, printed
// through the print preview.

#include <optional>
#include <string>

namespace app {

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

}  // namespace app
