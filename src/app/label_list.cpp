/*
 * Turns the bytes of a CSV file into labels ready to lay out, or into a list of reasons why it is
 * refused. The bytes are decoded, the separator is found from the first line with text, and the
 * text is split into records that keep their line in the file. The first record that is not blank
 * may set the column layout. Each later one is checked through that layout and repeated by its
 * number of copies. Problems gather in the same LabelList as the labels, and a single problem
 * empties the labels, so a caller gets the whole list or none of it.
 */
#include "app/label_list.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <optional>

#include "barcode/symbol.h"
#include "platform/text/cp1252.h"

namespace app {

namespace {

namespace text = platform::text;

// The values are indexes: into Layout, into kColumnNames and, in codeAsWritten, into the cells of
// a record without a header. Changing their order means changing all of these together.
enum Column : int { kDescription = 0, kCode = 1, kCopies = 2 };
constexpr std::array<const char*, 3> kColumnNames = {"description", "code", "copies"};

// The line is where the record begins, since a quoted field may carry it over several lines. A
// record of separators alone, such as ";;", counts as blank and is skipped like an empty line.
struct Record {
  int line = 0;
  std::vector<QString> cells;
  bool blank() const {
    for (const QString& cell : cells) {
      if (!cell.trimmed().isEmpty()) return false;
    }
    return true;
  }
};

// The file's text: UTF-8 when it says so (a byte-order mark) or when its
// bytes are valid UTF-8, else the Windows-1252 that older spreadsheets write.
QString decode(std::string_view bytes, bool& utf8) {
  // The mark settles the encoding: invalid bytes after it become replacement characters and do not
  // switch the file to Windows-1252. It is removed because it would otherwise stick to the first
  // cell and spoil a header name there.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    utf8 = true;
    bytes.remove_prefix(kByteOrderMark.size());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // One invalid sequence decides for the whole file. An "ñ" written as the single byte F1 before a
  // plain letter is not valid UTF-8, so all the bytes are read again as Windows-1252.
  utf8 = !decoder.hasError();
  return utf8 ? decoded : text::toQString(bytes);
}

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// Steps over one line break (CR LF, LF or CR) at i.
qsizetype skipLineBreak(const QString& s, qsizetype i) {
  if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') return i + 2;
  return i + 1;
}

// The separator the first non-empty line uses most, outside quotes; ties
// go to tab, then semicolon (what spreadsheets write in Spanish), then comma.
QChar findSeparator(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && (isLineBreak(s[i]) || s[i].isSpace())) ++i;
  int tabs = 0, semicolons = 0, commas = 0;
  bool quoted = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    // A doubled quote flips the state twice and so changes nothing. In "a,b";c with the quotes
    // written, the comma is not counted and the semicolon wins. Line breaks inside quotes do not
    // end the count either.
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (isLineBreak(c)) break;
    tabs += c == u'\t';
    semicolons += c == u';';
    commas += c == u',';
  }
  if (tabs > 0 && tabs >= semicolons && tabs >= commas) return u'\t';
  if (semicolons > 0 && semicolons >= commas) return u';';
  return u',';
}

// RFC 4180 records: a field in quotes may hold the separator, line breaks
// and doubled quotes. An unclosed quote is reported with the line it opened on.
std::vector<Record> splitRecords(const QString& s, QChar separator, std::optional<int>& unclosedQuote) {
  std::vector<Record> records;
  int line = 1;
  qsizetype i = 0;
  while (i < s.size()) {
    Record record{.line = line, .cells = {}};
    QString cell;
    bool endOfRecord = false;
    while (!endOfRecord) {
      // A quote opens a field only as the first character of the cell; further on it is plain
      // text, so 5" TUBE keeps its quote.
      if (i < s.size() && s[i] == u'"') {
        const int opened = line;
        ++i;
        bool closed = false;
        while (i < s.size()) {
          if (s[i] == u'"') {
            if (i + 1 < s.size() && s[i + 1] == u'"') {
              cell += u'"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (isLineBreak(s[i])) {
            const qsizetype next = skipLineBreak(s, i);
            cell += QStringView(s).mid(i, next - i);
            i = next;
            ++line;
            continue;
          }
          cell += s[i++];
        }
        if (!closed) {
          unclosedQuote = opened;
          return records;
        }
      }
      // Unquoted text, or what follows a closing quote up to the separator.
      while (i < s.size() && s[i] != separator && !isLineBreak(s[i])) cell += s[i++];
      // Runs once for each separator passed and once at the end, so "A,B," gives three cells, the
      // last one empty. A line break at the end of the text starts no further record.
      record.cells.push_back(cell);
      cell.clear();
      if (i >= s.size()) {
        endOfRecord = true;
      } else if (s[i] == separator) {
        ++i;
      } else {
        i = skipLineBreak(s, i);
        ++line;
        endOfRecord = true;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// A column name as people write it: case, accents, blanks and underscores
// do not count.
QString folded(const QString& name) {
  // Form D splits an accented letter into the letter and its mark, and the filter drops the mark
  // along with blanks and punctuation: "Código de barras" becomes "codigodebarras".
  QString plain;
  for (QChar c : name.normalized(QString::NormalizationForm_D)) {
    if (c.isLetterOrNumber()) plain += c.toLower();
  }
  return plain;
}

std::optional<Column> columnNamed(const QString& cell) {
  static const std::array<std::pair<const char16_t*, Column>, 17> kNames = {{
      {u"descripcion", kDescription}, {u"description", kDescription}, {u"desc", kDescription},
      {u"texto", kDescription},       {u"text", kDescription},        {u"codigo", kCode},
      {u"code", kCode},               {u"cod", kCode},                {u"barcode", kCode},
      {u"codigodebarras", kCode},     {u"copias", kCopies},           {u"copies", kCopies},
      {u"copia", kCopies},            {u"cantidad", kCopies},         {u"quantity", kCopies},
      {u"qty", kCopies},              {u"cant", kCopies},
  }};
  const QString name = folded(cell);
  for (const auto& [known, column] : kNames) {
    if (name == QStringView(known)) return column;
  }
  return std::nullopt;
}

// Where each column is: a header's order, or description, code, copies.
using Layout = std::array<int, 3>;  // cell index of each column; -1 none
constexpr Layout kPlainLayout = {0, 1, 2};

// Every cell that is not blank must name a column, and no column may be named twice; description
// and code are required. "code;description" gives {1, 0, -1}, where -1 leaves each row at one
// copy.
std::optional<Layout> headerLayout(const Record& record) {
  Layout layout = {-1, -1, -1};
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    if (record.cells[i].trimmed().isEmpty()) continue;
    const std::optional<Column> column = columnNamed(record.cells[i]);
    if (!column || layout[*column] >= 0) return std::nullopt;
    layout[*column] = static_cast<int>(i);
  }
  if (layout[kDescription] < 0 || layout[kCode] < 0) return std::nullopt;
  return layout;
}

std::string quotedUtf8(const QString& s) {
  std::string quoted = "\"";
  quoted += s.toStdString();
  quoted += '"';
  return quoted;
}

// One cell checked as the main window's box checks what is typed into it:
// the code page, then the length; then upper case and trimmed.
std::optional<std::string> boxText(const QString& cell, const char* what, int most, std::string& problem) {
  // The problem is written only on refusal. The code page is checked first because the conversion
  // at the end needs a text that Windows-1252 can hold.
  const QString trimmed = cell.trimmed();
  if (!text::representable(trimmed)) {
    problem = std::string("the ") + what + " " + quotedUtf8(trimmed) +
              " has characters outside Windows-1252, which the labels cannot hold";
    return std::nullopt;
  }
  if (trimmed.size() > most) {
    problem = std::string("the ") + what + " " + quotedUtf8(trimmed) + " has " +
              std::to_string(trimmed.size()) + " characters; the labels take at most " + std::to_string(most);
    return std::nullopt;
  }
  return text::toUpper(text::fromQString(trimmed));
}

// Encodes the code for real and looks at the error, so the check agrees with the barcode library.
// The error must be read before the symbol is destroyed.
bool drawableInCode39(const std::string& code) {
  const barcode::Value symbol = barcode::BK_SYMBOL_CREATE_CODE39(barcode::Value(code));
  const bool encoded = barcode::BK_SYMBOL_GETERROR(symbol) == 0;
  barcode::BK_SYMBOL_DESTROY(symbol);
  return encoded;
}

bool codeAsWritten(const Record& record) {
  if (record.cells.size() <= kCode) return false;
  const QString code = record.cells[kCode].trimmed();
  return !code.isEmpty() && code.size() <= kCodeLength && text::representable(code) &&
         drawableInCode39(text::fromQString(code));
}

// The label is complete only while problems is empty; a refused cell leaves its text empty or
// unusable.
struct Row {
  ListLabel label;
  int copies = 1;
  std::vector<ListProblem> problems;
};

Row readRow(const Record& record, const Layout& layout) {
  Row row;
  const auto cell = [&](Column column) {
    const int index = layout[column];
    // A short row or a column the header did not name reads as an empty cell: no copies then means
    // one, while a missing code is refused.
    return index >= 0 && static_cast<std::size_t>(index) < record.cells.size() ? record.cells[index] : QString();
  };
  const auto refuse = [&](Column column, std::string what) {
    // Cell indexes start at 0 and reported columns at 1. Column 0 is left for problems that belong
    // to no single cell.
    row.problems.push_back({.line = record.line, .column = layout[column] + 1,
                            .columnName = kColumnNames[column], .what = std::move(what)});
  };
  std::string problem;
  if (auto description = boxText(cell(kDescription), "description", kDescriptionLength, problem)) {
    row.label.description = *description;
  } else {
    refuse(kDescription, problem);
  }
  if (auto code = boxText(cell(kCode), "code", kCodeLength, problem)) {
    row.label.code = *code;
    if (code->empty()) {
      refuse(kCode, "there is no code");
    } else if (!drawableInCode39(*code)) {
      refuse(kCode, "the code " + quotedUtf8(text::toQString(*code)) +
                        " cannot be drawn in Code 39, which takes 0-9, A-Z, space and - . $ / + %");
    }
  } else {
    refuse(kCode, problem);
  }
  const QString copies = cell(kCopies).trimmed();
  if (!copies.isEmpty()) {
    bool number = false;
    const int value = copies.toInt(&number);
    if (!number || value < 1 || value > kMostCopies) {
      refuse(kCopies, "the copies " + quotedUtf8(copies) + " are not a whole number from 1 to " +
                          std::to_string(kMostCopies));
    } else {
      row.copies = value;
    }
  }
  return row;
}

}  // namespace

bool readListFile(const std::string& path, std::string& bytes, std::string& why) {
  constexpr qint64 kLargest = 16 * 1024 * 1024;
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists()) {
    why = "there is no such file";
    return false;
  }
  if (!info.isFile()) {
    why = "it is not a file";
    return false;
  }
  if (info.size() > kLargest) {
    why = "it is larger than 16 MB";
    return false;
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    why = file.errorString().toStdString();
    return false;
  }
  const QByteArray content = file.read(kLargest + 1);
  // A failed read can still return some bytes, so the error is checked before they are handed
  // over; a cut list could otherwise pass as a whole one.
  if (file.error() != QFileDevice::NoError) {
    why = file.errorString().toStdString();
    return false;
  }
  bytes.assign(content.constData(), static_cast<std::size_t>(content.size()));
  return true;
}

LabelList readLabelList(std::string_view bytes) {
  LabelList list;
  const QString content = decode(bytes, list.utf8);
  const QChar separator = findSeparator(content);
  list.separator = static_cast<char>(separator.unicode());
  std::optional<int> unclosedQuote;
  std::vector<Record> records = splitRecords(content, separator, unclosedQuote);
  // An open quote swallows the rest of the file, so the records before it are not checked and this
  // is the only problem reported.
  if (unclosedQuote) {
    list.problems.push_back({.line = *unclosedQuote, .column = 0, .columnName = {},
                             .what = "a quoted field is not closed"});
    list.wrongRows = 1;
    return list;
  }

  Layout layout = kPlainLayout;
  bool first = true;
  for (const Record& record : records) {
    // Comes before the header test, so blank lines at the top do not use up the one chance of a
    // header.
    if (record.blank()) continue;
    if (first) {
      first = false;
      // A first line that names the columns is a header, unless it is a
      // label in its own right: its code as written (lower-case letters are
      // no code) and the rest of it as a label.
      if (const std::optional<Layout> named = headerLayout(record);
          named && (!codeAsWritten(record) || !readRow(record, kPlainLayout).problems.empty())) {
        layout = *named;
        list.header = true;
        continue;
      }
    }
    Row row = readRow(record, layout);
    if (!row.problems.empty()) {
      ++list.wrongRows;
      list.problems.insert(list.problems.end(), row.problems.begin(), row.problems.end());
      continue;
    }
    // Tested before the copies are added, so the vector stays within the limit: with 99,500
    // labels, a row of 500 copies fits and one of 501 ends the reading.
    if (list.labels.size() + static_cast<std::size_t>(row.copies) > static_cast<std::size_t>(kMostLabels)) {
      list.problems.push_back({.line = record.line, .column = 0, .columnName = {},
                               .what = "the list asks for more than " + std::to_string(kMostLabels) + " labels"});
      list.wrongRows = 1;
      break;
    }
    list.labels.insert(list.labels.end(), static_cast<std::size_t>(row.copies), row.label);
  }
  if (!list.problems.empty()) list.labels.clear();
  return list;
}

std::string listProblemsText(const LabelList& list, const std::string& file) {
  if (list.problems.empty()) return list.labels.empty() ? file + ": there is no label in the list" : "";
  constexpr std::size_t kShown = 10;
  std::string message;
  // Problems and wrong rows are counted apart: a row with a bad description and a bad code gives
  // two lines here but one wrong row in the total. Twelve problems show ten lines and "... and 2
  // more".
  for (std::size_t i = 0; i < list.problems.size() && i < kShown; ++i) {
    const ListProblem& p = list.problems[i];
    message += file + ", line " + std::to_string(p.line);
    if (p.column > 0) message += ", column " + std::to_string(p.column) + " (" + p.columnName + ")";
    message += ": " + p.what + "\n";
  }
  if (list.problems.size() > kShown) {
    message += "... and " + std::to_string(list.problems.size() - kShown) + " more\n";
  }
  message += file + ": " + std::to_string(list.wrongRows) + (list.wrongRows == 1 ? " row is" : " rows are") +
             " wrong";
  return message;
}

}  // namespace app
