#pragma once
// A list of labels from a CSV file, as spreadsheets and stock programs write
// one: a description, a code and, optionally, a number of copies a row.

#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the main window's boxes take.
inline constexpr int kDescriptionLength = 35;
inline constexpr int kCodeLength = 12;
// The copies one row may ask for, and the labels a whole list may.
inline constexpr int kMostCopies = 1000;
inline constexpr int kMostLabels = 100000;

// One label of the list: Windows-1252 texts, upper case and trimmed, as the
// main window's boxes hold them.
struct ListLabel {
  std::string description;
  std::string code;
  friend bool operator==(const ListLabel&, const ListLabel&) = default;
};

// A row the list refuses: its line in the file (where the row begins), the
// column (1-based) and its name, and why (UTF-8).
struct ListProblem {
  int line = 0;
  int column = 0;
  std::string columnName;
  std::string what;
};

struct LabelList {
  std::vector<ListLabel> labels;  // each copy once, in the file's order
  std::vector<ListProblem> problems;
  int wrongRows = 0;
  char separator = ',';
  bool header = false;
  bool utf8 = false;  // else Windows-1252
};

// Reads the bytes of a CSV file (RFC 4180: quoted fields, doubled quotes,
// separators and line breaks inside quotes, CRLF or LF). The separator is
// the one of comma, semicolon and tab that the first line uses most; the
// encoding UTF-8 (with or without a byte-order mark) when the bytes are
// valid UTF-8, else Windows-1252. A first line that names the columns
// (description, code, copies, in Spanish or English, in any case and order)
// and is no label is a header. Empty lines are skipped. A list with
// problems has no labels.
LabelList readLabelList(std::string_view bytes);

// The bytes of a list's file (a UTF-8 path); false with why (UTF-8) when it
// cannot be read: missing, not a regular file, unreadable, or larger than a
// list of labels can plausibly be (16 MB).
bool readListFile(const std::string& path, std::string& bytes, std::string& why);

// The first problems of a refused list as lines of a message, naming the
// file (UTF-8), then how many rows are wrong; "" for a list without
// problems and with labels, and a line saying the file has no label when
// it has none.
std::string listProblemsText(const LabelList& list, const std::string& file);

}  // namespace app
