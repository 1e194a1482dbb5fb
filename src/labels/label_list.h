#pragma once
// A list of labels from a CSV file, as spreadsheets and stock programs write
// one: a description, a code and, optionally, a number of copies a row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "labels/label_text.h"

namespace labels {

// The copies one row may ask for, the labels a whole list may, and the
// largest file read as a list.
inline constexpr int kMostCopies = 1000;
inline constexpr int kMostLabels = 100000;
inline constexpr std::int64_t kLargestListFile = 16 * 1024 * 1024;

// One label of the list: Windows-1252 texts, upper case and trimmed, as the
// main window's boxes hold them.
struct ListLabel {
  std::string description;
  std::string code;
  friend bool operator==(const ListLabel&, const ListLabel&) = default;
};

enum class ListColumn { None, Description, Code, Copies };

enum class ListFault {
  NotText,              // the file holds no text (a picture, a program...)
  BadUtf16,             // a UTF-16 file (byte-order mark) with a broken sequence
  MixedEncoding,        // valid UTF-8 beside bytes that are not UTF-8
  UnclosedQuote,
  HeaderWithoutColumn,  // a header that names no description or no code column
  ColumnTwice,          // a header that names a column twice
  TooManyFields,        // a field beyond the columns a row may have
  Text,                 // the description or the code is refused (see text)
  Copies,
  TooManyLabels,
};

// What the list refuses: its line in the file (where the row begins), the
// column (1-based; 0 the whole line) and what the column holds, and why.
struct ListProblem {
  int line = 0;
  int column = 0;
  ListColumn field = ListColumn::None;
  ListFault fault = ListFault::NotText;
  CheckedText text{};    // for ListFault::Text
  QString written{};     // the field as written (copies; the extra field)
  ListColumn missing = ListColumn::None;  // for HeaderWithoutColumn
  int firstColumn = 0;   // for ColumnTwice: where the column was named first
  bool beyondHeader = false;  // for TooManyFields: a list with a header
};

struct LabelList {
  std::vector<ListLabel> labels;  // each copy once, in the file's order
  std::vector<ListProblem> problems;  // the first ones, as many as a message names
  int wrongRows = 0;              // rows with at least one problem
  int problemsLeftOut = 0;        // problems counted beyond those kept
  char separator = ',';
  bool header = false;
  enum class Encoding { Utf8, Windows1252, Utf16 } encoding = Encoding::Utf8;
  std::vector<QString> ignoredColumns;  // a header's columns that are not read, as written
};

// Reads the bytes of a CSV file (RFC 4180: quoted fields, doubled quotes,
// separators and line breaks inside quotes, CRLF, LF or CR), deciding once
// for the whole file:
// - the encoding: UTF-16 with its byte-order mark; UTF-8 when every byte is
//   (with or without a byte-order mark); Windows-1252 when no byte is part
//   of a valid UTF-8 sequence of several bytes; else refused, naming the
//   first line that breaks it. A file with many control bytes is no text.
// - the separator: the one of tab, semicolon and comma that splits the
//   first row into the most fields (ties in that order), with the reader's
//   own quoting rule (a quote opens a field only at its start).
// - a header: a first line whose non-empty fields all name columns
//   (description, code, copies in Spanish or English, compared without
//   regard to case, accents or blanks), or that names the description and
//   the code beside other columns, or one known column beside others that
//   hold no digit. The columns are then taken from it in its order; other
//   columns are ignored (and listed); a header without a description or a
//   code column is refused. Without a header a row has the description,
//   the code and the copies, and nothing after them.
// A line break inside a quoted field becomes one space: a label is one line.
// Empty lines are skipped. A list with problems has no labels.
LabelList readLabelList(std::string_view bytes);

// Why a list's file could not be read.
struct ListFileFailure {
  enum class Kind { None, Missing, NotAFile, TooLarge, System } kind = Kind::None;
  int error = 0;  // errno, for System
};

// The bytes of a list's file (a path of the file system): missing, not a
// regular file, larger than kLargestListFile, or unreadable are failures.
ListFileFailure readListFile(const std::string& path, std::string& bytes);

// Why, as a clause: English (system errors in English whatever the locale)
// or Spanish.
std::string listFileFailureText(const ListFileFailure& failure, Language language);

// A file's name as a message shows it: UTF-8 as the disk has it, with
// control characters written as escapes.
std::string shownFileName(const std::string& path);

// The problems of a refused list as lines of a message, each naming the
// file (as shownFileName shows it), the line and the column; the first ten,
// then how many more, then how many rows are wrong. "" for a list without
// problems and with labels; a line saying the file has no label when it
// has none.
std::string listProblemsText(const LabelList& list, const std::string& path, Language language);

// "the columns "precio", "stock" of the header are ignored" in the
// language; "" when none are.
std::string ignoredColumnsText(const LabelList& list, const std::string& path, Language language);

}  // namespace labels
