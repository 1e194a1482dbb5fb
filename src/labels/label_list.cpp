/*
 * Turns the bytes of a list file into labels to print, and words in English or Spanish what was
 * wrong with it. A list passes through one pipeline: the bytes become one text in a single
 * encoding, the separator is chosen from the first filled row, a reader yields records, a header
 * may set the layout of the columns, and each further row becomes a label repeated by its copies.
 * Problems are gathered on the way, and a list with even one problem ends with no labels. Reading
 * the file and wording the messages are separate steps, so the parser itself touches neither disk
 * nor language.
 */
#include "labels/label_list.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files/files.h"
#include "platform/text/cp1252.h"

namespace labels {

namespace {

namespace text = platform::text;

// The problems a message names before saying how many more there are: a
// refused list keeps these and only counts the rest, however long it is.
constexpr std::size_t kShownProblems = 10;

// ---- the encoding ---------------------------------------------------------------

// The line (1-based) of the byte at offset: CR LF, LF and CR each end one.
int lineOfOffset(std::string_view bytes, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

// The length of the valid UTF-8 sequence of several bytes at i (no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  // The bounds of the second byte carry the finer rules. After E0 it starts at A0 and after F0 at
  // 90, which shuts out overlong forms; after ED it ends at 9F, which shuts out surrogates; after
  // F4 it ends at 8F, which stops at U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  // C0 and C1 are left out because they could begin nothing but overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is compared first, so that no byte past the end is read here or in the loop below.
  // The bytes E2 82 AC give 3, while E9 followed by "s", as a Windows-1252 text may hold, gives 0
  // because 73 lies below 80.
  if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

// Bytes no text file holds, but binary files hold plenty of.
bool isBinaryByte(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// A file is no text when more than one byte in sixteen is a control byte
// that text files do not use; a few such bytes in a list are its rows'
// problems, told with their line and column.
bool looksBinary(std::string_view bytes) {
  std::size_t binary = 0;
  for (const char c : bytes) binary += isBinaryByte(static_cast<unsigned char>(c));
  // The minimum of 4 keeps a short list with a stray control byte or two from being refused as a
  // whole. Four such bytes make a file of 63 bytes binary (64 > 63), but not one of 64.
  return binary >= 4 && binary * 16 > bytes.size();
}

// Either the text or the problem that refused the file; with a problem the text is empty.
struct Decoded {
  QString text;
  std::optional<ListProblem> problem;
};

// The file's text, its encoding decided once for the whole file.
Decoded decode(std::string_view bytes, LabelList::Encoding& encoding) {
  using Encoding = LabelList::Encoding;
  const auto refused = [](ListFault fault, int line) {
    return Decoded{.text = {}, .problem = ListProblem{.line = line, .fault = fault}};
  };
  // UTF-16 has to be recognised before looksBinary runs: plain Latin text in it has a zero byte in
  // every other place and would count as binary.
  const bool littleEndian = bytes.starts_with("\xFF\xFE"), bigEndian = bytes.starts_with("\xFE\xFF");
  if (littleEndian || bigEndian) {
    encoding = Encoding::Utf16;
    // The mark is taken off so that it does not become part of the first cell, which may be a
    // column name.
    bytes.remove_prefix(2);
    QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The decoder knows of errors only after decoding, so this test must follow the call. An odd
    // number of bytes means that the last 16-bit unit is cut in half.
    if (decoder.hasError() || bytes.size() % 2 != 0) return refused(ListFault::BadUtf16, 0);
    return Decoded{.text = std::move(decoded), .problem = {}};
  }
  if (looksBinary(bytes)) return refused(ListFault::NotText, 0);

  const bool byteOrderMark = bytes.starts_with("\xEF\xBB\xBF");
  if (byteOrderMark) bytes.remove_prefix(3);
  // The scan looks for two kinds of evidence, a valid sequence of several bytes and a byte that
  // fits none. Failing bytes alone mean Windows-1252, valid sequences alone mean UTF-8, and both
  // together mean a mixture.
  bool multiByte = false;
  std::optional<std::size_t> firstInvalid;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (const std::size_t length = utf8SequenceAt(bytes, i)) {
      multiByte = true;
      i += length;
      continue;
    }
    if (!firstInvalid) firstInvalid = i;
    // With both kinds seen the answer is settled. When the failing byte comes first the scan must
    // go on, since a valid sequence further down still turns Windows-1252 into a mixture.
    if (multiByte) break;
    ++i;
  }
  // Pure ASCII ends here too and is reported as UTF-8.
  if (!firstInvalid) {
    encoding = Encoding::Utf8;
    return Decoded{.text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), .problem = {}};
  }
  // A byte order mark promises UTF-8, so a failing byte after one is an error and no sign of
  // Windows-1252.
  if (!multiByte && !byteOrderMark) {
    encoding = Encoding::Windows1252;
    return Decoded{.text = text::toQString(bytes), .problem = {}};
  }
  // The offset counts from after a removed byte order mark; the mark holds no line break, so the
  // line is still right.
  return refused(ListFault::MixedEncoding, lineOfOffset(bytes, *firstInvalid));
}

// ---- records --------------------------------------------------------------------

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// Steps over one line break (CR LF, LF or CR) at i.
qsizetype skipLineBreak(const QString& s, qsizetype i) {
  // The index must lie within the text, as s[i] is read before anything is checked.
  if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') return i + 2;
  return i + 1;
}

// An empty row: blanks and separators alone, whichever separator the file
// uses (";;" in a list of commas is a spreadsheet's empty row too).
struct Record {
  // The line on which the record starts; a quoted field may carry the record over several lines.
  int line = 0;
  std::vector<QString> cells;
  bool blank() const {
    for (const QString& cell : cells) {
      for (const QChar c : cell) {
        if (!c.isSpace() && c != u';' && c != u',') return false;
      }
    }
    return true;
  }
};

// Reads the records of a CSV text one at a time (RFC 4180): a quote opens a
// field only at the field's start, and such a field may hold the separator,
// line breaks (each read as one space) and doubled quotes.
class RecordReader {
 public:
  // The text is held by reference, so it must outlive the reader and stay unchanged while records
  // are read.
  RecordReader(const QString& s, QChar separator) : s_(s), separator_(separator) {}

  bool atEnd() const { return i_ >= s_.size(); }
  // The line a quoted field opened on that the file never closes.
  std::optional<int> unclosedQuote() const { return unclosed_; }

  // The next record; none at the end or at an unclosed quote.
  std::optional<Record> next() {
    // An unclosed quote ends the reading for good. The end of the text gives none as well, so a
    // caller has to ask unclosedQuote() afterwards to tell the two apart.
    if (atEnd() || unclosed_) return std::nullopt;
    Record record{.line = line_, .cells = {}};
    QString cell;
    // Each pass reads one field. A separator at the end of a row leads to one more pass, which
    // adds an empty cell: "a;" gives two cells. A line break at the end of the text adds no
    // further record, because atEnd() then holds.
    while (true) {
      if (i_ < s_.size() && s_[i_] == u'"' && !quotedField()) {
        return std::nullopt;
      }
      // Unquoted text, or what follows a closing quote up to the separator.
      while (i_ < s_.size() && s_[i_] != separator_ && !isLineBreak(s_[i_])) cell_ += s_[i_++];
      record.cells.push_back(std::move(cell_));
      // The string was moved from, so it is cleared to start the next field from a known state.
      cell_.clear();
      if (i_ >= s_.size()) return record;
      if (s_[i_] == separator_) {
        ++i_;
        continue;
      }
      i_ = skipLineBreak(s_, i_);
      ++line_;
      return record;
    }
  }

 private:
  // The quoted field at i_, into cell_; false when it is never closed.
  bool quotedField() {
    // The line of the opening quote is kept because line_ moves on inside the field, and by the
    // end of the text it would point far from the mistake.
    const int opened = line_;
    ++i_;
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c == u'"') {
        // Two quotes stand for one and the field goes on, so the field "5"" tube" is read as 5"
        // tube. A single quote closes it, and next() then adds whatever follows up to the
        // separator.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == u'"') {
          cell_ += u'"';
          i_ += 2;
          continue;
        }
        ++i_;
        return true;
      }
      if (isLineBreak(c)) {
        cell_ += u' ';
        i_ = skipLineBreak(s_, i_);
        // Lines inside a quoted field are counted too, so that later problems name the line an
        // editor shows.
        ++line_;
        continue;
      }
      cell_ += c;
      ++i_;
    }
    unclosed_ = opened;
    return false;
  }

  const QString& s_;
  QChar separator_;
  qsizetype i_ = 0;
  int line_ = 1;
  // The field being built, shared by next() and quotedField(): the quoted part goes in first and
  // any text after the closing quote is appended.
  QString cell_;
  std::optional<int> unclosed_;
};

// The separator that splits the first row into the most fields, read by
// the reader's own rule; ties go to tab, then semicolon (what spreadsheets
// write in Spanish), then comma.
QChar findSeparator(const QString& s) {
  // The comma remains the answer when no candidate yields a filled row, as in an empty text.
  QChar best = u',';
  std::size_t mostFields = 0;
  for (const QChar candidate : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
    RecordReader reader(s, candidate);
    std::size_t fields = 0;
    while (std::optional<Record> record = reader.next()) {
      if (record->blank()) continue;
      fields = record->cells.size();
      break;
    }
    // The strict comparison lets the earlier candidate win a tie. For "a;b,c" tab gives 1 field,
    // semicolon 2 and comma 2, so semicolon stays.
    if (fields > mostFields) {
      best = candidate;
      mostFields = fields;
    }
  }
  return best;
}

// ---- the header -----------------------------------------------------------------

// A column name as people write it: case, accents, blanks and punctuation
// do not count.
QString folded(const QString& name) {
  // Form D splits an accented letter into the letter and a combining mark, and the mark is dropped
  // because it is neither letter nor number. "Código de barras" becomes "codigodebarras".
  QString plain;
  for (QChar c : name.normalized(QString::NormalizationForm_D)) {
    if (c.isLetterOrNumber()) plain += c.toLower();
  }
  return plain;
}

std::optional<ListColumn> columnNamed(const QString& cell) {
  using enum ListColumn;
  // A new name must be entered in its folded form, in lower case without accents, blanks or
  // punctuation, or the comparison below cannot match it. The array's size has to grow with it,
  // because a spare entry would hold a null name.
  static const std::array<std::pair<const char16_t*, ListColumn>, 25> kNames = {{
      {u"descripcion", Description}, {u"description", Description}, {u"desc", Description},
      {u"descr", Description},       {u"texto", Description},       {u"text", Description},
      {u"etiqueta", Description},    {u"label", Description},       {u"codigo", Code},
      {u"code", Code},               {u"cod", Code},                {u"barcode", Code},
      {u"codigodebarras", Code},     {u"codigobarras", Code},       {u"copias", Copies},
      {u"copies", Copies},           {u"copia", Copies},            {u"copy", Copies},
      {u"cantidad", Copies},         {u"quantity", Copies},         {u"qty", Copies},
      {u"cant", Copies},             {u"unidades", Copies},         {u"units", Copies},
      {u"ejemplares", Copies},
  }};
  const QString name = folded(cell);
  for (const auto& [known, column] : kNames) {
    if (name == QStringView(known)) return column;
  }
  return std::nullopt;
}

bool holdsDigit(const QString& cell) {
  for (QChar c : cell) {
    if (c.isDigit()) return true;
  }
  return false;
}

// Where each column is: a header's order, or description, code, copies.
struct Layout {
  int description = 0, code = 1, copies = 2;  // cell index; -1 none
  std::size_t fields = 3;                      // the fields a row may have
  bool header = false;
  // Returns a reference so that headerLayout can fill the index in through it. A column other than
  // Description and Code leads to copies.
  int& at(ListColumn column) { return column == ListColumn::Description ? description
                                      : column == ListColumn::Code      ? code
                                                                         : copies; }
};

// Whether a first line is a header: every field it fills names a column; or
// it names the description and the code beside other columns; or it names
// a column beside others that hold no digit, as names do and codes seldom.
bool isHeader(const Record& record) {
  // "Descripción;Código;Talla 2" is a header because both needed columns are named. "Label;ABC123"
  // is a row of data, since the unknown field holds a digit. "Text;Colour" counts as a header, and
  // headerLayout then reports the missing code.
  bool any = false, unknownWithDigit = false, description = false, code = false;
  int known = 0, filled = 0;
  for (const QString& cell : record.cells) {
    if (cell.trimmed().isEmpty()) continue;
    ++filled;
    const std::optional<ListColumn> column = columnNamed(cell);
    if (!column) {
      unknownWithDigit = unknownWithDigit || holdsDigit(cell);
      continue;
    }
    any = true;
    ++known;
    description = description || *column == ListColumn::Description;
    code = code || *column == ListColumn::Code;
  }
  return any && (known == filled || (description && code) || !unknownWithDigit);
}

// The header's layout, its ignored columns, or its problems.
Layout headerLayout(const Record& record, LabelList& list) {
  // The indexes start at -1 so that a second column of the same name can be noticed. The width
  // counts every cell of the header, with unknown and empty ones, so that rows may fill those
  // columns too.
  Layout layout{.description = -1, .code = -1, .copies = -1, .fields = record.cells.size(), .header = true};
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    const QString cell = record.cells[i].trimmed();
    if (cell.isEmpty()) continue;
    const std::optional<ListColumn> column = columnNamed(cell);
    if (!column) {
      list.ignoredColumns.push_back(cell);
      continue;
    }
    int& index = layout.at(*column);
    // The first column of a name keeps its place and the later one is reported. Indexes count from
    // 0 and the columns in problems from 1, hence the additions.
    if (index >= 0) {
      list.problems.push_back({.line = record.line, .column = static_cast<int>(i) + 1, .field = *column,
                               .fault = ListFault::ColumnTwice, .firstColumn = index + 1});
      continue;
    }
    index = static_cast<int>(i);
  }
  // Copies may be missing from a header: readRow then sees an empty cell and keeps the default of
  // 1.
  for (const ListColumn needed : {ListColumn::Description, ListColumn::Code}) {
    if (layout.at(needed) < 0) {
      list.problems.push_back({.line = record.line, .fault = ListFault::HeaderWithoutColumn, .missing = needed});
    }
  }
  return layout;
}

// ---- rows -----------------------------------------------------------------------

struct Row {
  ListLabel label;
  int copies = 1;
  std::vector<ListProblem> problems;
};

// Collects the problems of one record instead of stopping at the first, so that a user can mend a
// row in one go. The label is fit for use only when the list of problems is empty. The layout is
// passed by value because at() is not const.
Row readRow(const Record& record, Layout layout) {
  Row row;
  const auto cell = [&](ListColumn column) {
    const int index = layout.at(column);
    // A row shorter than the layout, or a column the header lacks, reads as an empty cell. The
    // text check then decides whether an empty description or code will do.
    return index >= 0 && static_cast<std::size_t>(index) < record.cells.size() ? record.cells[index] : QString();
  };
  const auto column = [&](ListColumn which) { return layout.at(which) + 1; };
  for (const auto& [which, kind] : {std::pair{ListColumn::Description, TextKind::Description},
                                    std::pair{ListColumn::Code, TextKind::Code}}) {
    CheckedText checked = checkLabelText(cell(which), kind);
    if (!checked.ok()) {
      row.problems.push_back({.line = record.line, .column = column(which), .field = which,
                              .fault = ListFault::Text, .text = std::move(checked)});
    } else if (kind == TextKind::Description) {
      row.label.description = std::move(checked.text);
    } else {
      row.label.code = std::move(checked.text);
    }
  }
  const QString copies = cell(ListColumn::Copies).trimmed();
  if (!copies.isEmpty()) {
    bool number = false;
    const int value = copies.toInt(&number);
    // The conversion fails for "2.5", for words and for numbers too large for an int; the range
    // test refuses 0 and negative numbers.
    if (!number || value < 1 || value > kMostCopies) {
      row.problems.push_back({.line = record.line, .column = column(ListColumn::Copies), .field = ListColumn::Copies,
                              .fault = ListFault::Copies, .written = copies});
    } else {
      row.copies = value;
    }
  }
  // Fields beyond the columns: nothing of a row may be dropped unread.
  for (std::size_t i = layout.fields; i < record.cells.size(); ++i) {
    // Empty fields at the end of a row are let through. Without a header the row "a;b;2;x" is
    // reported at column 4, since the layout has three fields.
    if (record.cells[i].trimmed().isEmpty()) continue;
    row.problems.push_back({.line = record.line, .column = static_cast<int>(i) + 1,
                            .fault = ListFault::TooManyFields, .written = record.cells[i].trimmed(),
                            .beyondHeader = layout.header});
    // One surplus field is enough to report for a row.
    break;
  }
  return row;
}

}  // namespace

LabelList readLabelList(std::string_view bytes) {
  LabelList list;
  Decoded decoded = decode(bytes, list.encoding);
  if (decoded.problem) {
    list.problems.push_back(*decoded.problem);
    return list;
  }
  const QString& content = decoded.text;
  const QChar separator = findSeparator(content);
  list.separator = static_cast<char>(separator.unicode());

  RecordReader reader(content, separator);
  Layout layout;
  bool first = true;
  std::size_t labels = 0;
  bool tooMany = false;
  // Holds a bad file to a few stored problems while still counting the others, so the message can
  // say how many were left out.
  const auto refuse = [&](const ListProblem& problem) {
    if (list.problems.size() < kShownProblems) {
      list.problems.push_back(problem);
    } else {
      ++list.problemsLeftOut;
    }
  };
  while (std::optional<Record> record = reader.next()) {
    if (record->blank()) continue;
    if (first) {
      first = false;
      if (isHeader(*record)) {
        list.header = true;
        layout = headerLayout(*record, list);
        // Without a sound layout the rows cannot be assigned to columns, so reading stops here.
        // The list of problems was empty before the header was read, so whatever it holds now
        // comes from there.
        if (!list.problems.empty()) return list;
        continue;
      }
    }
    Row row = readRow(*record, layout);
    if (!row.problems.empty()) {
      ++list.wrongRows;
      for (const ListProblem& problem : row.problems) refuse(problem);
      continue;
    }
    // Once the list is over the limit the rows are still read for their own problems, but the
    // excess is reported a single time.
    if (tooMany) continue;
    // The test comes before the insertion, so the labels held in memory stay within kMostLabels.
    // The count also includes good rows that follow a wrong one, although their labels are not
    // stored.
    if (labels + static_cast<std::size_t>(row.copies) > static_cast<std::size_t>(kMostLabels)) {
      refuse({.line = record->line, .fault = ListFault::TooManyLabels});
      tooMany = true;
      list.labels.clear();
      continue;
    }
    labels += static_cast<std::size_t>(row.copies);
    // After a first problem the labels would be thrown away at the end, so no more are stored.
    if (list.problems.empty()) list.labels.insert(list.labels.end(), static_cast<std::size_t>(row.copies), row.label);
  }
  // An unclosed quote ends the loop just as the end of the text does, so it has to be asked for
  // here; otherwise the rest of the file would be lost without a word.
  if (const std::optional<int> line = reader.unclosedQuote()) {
    refuse({.line = *line, .fault = ListFault::UnclosedQuote});
  }
  // All or nothing: labels stored before the first problem are dropped, so that half a list is not
  // printed.
  if (!list.problems.empty()) list.labels.clear();
  return list;
}

// Fills bytes on success alone; on a failure the caller's string is left as it was.
ListFileFailure readListFile(const std::string& path, std::string& bytes) {
  using Kind = ListFileFailure::Kind;
  const auto failed = [](int error) {
    if (error == ENOENT) return ListFileFailure{.kind = Kind::Missing};
    return ListFileFailure{.kind = Kind::System, .error = error};
  };
  // Not blocking on a named pipe or a device that is not a file.
  platform::files::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.isOpen()) return failed(errno);
  struct stat status {};
  // The status is taken from the open descriptor and not from the path, so it belongs to the very
  // file that is read below, even if the name is given to another meanwhile.
  if (::fstat(file.descriptor(), &status) != 0) return failed(errno);
  if (!S_ISREG(status.st_mode)) return {.kind = Kind::NotAFile};
  if (status.st_size > kLargestListFile) return {.kind = Kind::TooLarge};
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(file.descriptor(), buffer, sizeof buffer);
    // A signal may interrupt the read before any byte arrives; that is no failure, and the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read.
    if (content.size() > static_cast<std::size_t>(kLargestListFile)) return {.kind = Kind::TooLarge};
  }
  bytes = std::move(content);
  return {};
}

std::string listFileFailureText(const ListFileFailure& failure, Language language) {
  using Kind = ListFileFailure::Kind;
  const bool spanish = language == Language::Spanish;
  switch (failure.kind) {
    case Kind::None: return {};
    case Kind::Missing: return spanish ? "no existe ese archivo" : "there is no such file";
    case Kind::NotAFile: return spanish ? "no es un archivo" : "it is not a file";
    case Kind::TooLarge:
      return spanish ? "ocupa m\u00E1s de 16 MB, m\u00E1s de lo que puede ser una lista"
                     : "it is larger than 16 MB, more than a list can be";
    // Leaves the switch for the texts by error number below.
    case Kind::System: break;
  }
  if (spanish) {
    switch (failure.error) {
      case EACCES:
      case EPERM: return "no hay permiso para leerlo";
      case EIO: return "error de lectura del disco";
      case ENOTDIR: return "una parte del camino no es una carpeta";
      case ELOOP: return "demasiados enlaces simb\u00F3licos";
      case ENAMETOOLONG: return "el nombre es demasiado largo";
      default: break;
    }
  }
  // The system's own text, in English whatever the user's locale.
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // The text is copied into a string before the locale is freed, as it may belong to that locale.
  // If no locale could be made, the bare number is shown.
  std::string reason = c ? ::strerror_l(failure.error, c) : "error " + std::to_string(failure.error);
  if (c) ::freelocale(c);
  return spanish ? "error del sistema: " + reason : reason;
}

std::string shownFileName(const std::string& path) {
  // Bytes of the path that are not valid UTF-8 turn into replacement characters, so the result is
  // for showing and not for opening the file.
  return shownText(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), 4096);
}

namespace {

// Fragments that are joined around names and numbers, so their leading punctuation and blanks are
// part of the wording. Sentences whose word order differs between the languages are built in the
// functions below instead.
struct ListWording {
  const char* line;
  const char* column;
  std::array<const char*, 4> columnNames;  // by ListColumn
  const char* notText;
  const char* badUtf16;
  const char* mixed;
  const char* unclosed;
  const char* extraWithoutHeader;
  const char* extraWithHeader;
  const char* copiesBefore;
  const char* copiesAfter;
  const char* tooManyLabels;
  const char* more;  // "... and N more"
  const char* moreAfter;
  const char* oneRowWrong;
  const char* rowsWrong;
  const char* noLabel;
  const char* ignoredOne;
  const char* ignoredMany;
};

constexpr ListWording kEnglishList = {
    .line = ", line ",
    .column = ", column ",
    .columnNames = {"", "description", "code", "copies"},
    .notText = " is not a list: it is not a text file",
    .badUtf16 = ": it is UTF-16 with a broken character; save the list again (in UTF-8)",
    .mixed = ": UTF-8 is mixed with another encoding here; save the list in one encoding (UTF-8)",
    .unclosed = ": a quoted field is not closed",
    .extraWithoutHeader = " is a field too many: without a header that names the columns, a row has a "
                          "description, a code and the copies",
    .extraWithHeader = " is in no column of the header",
    .copiesBefore = "the copies ",
    .copiesAfter = " are not a whole number from 1 to ",
    .tooManyLabels = ": the list asks for more than ",
    .more = "... and ",
    .moreAfter = " more",
    .oneRowWrong = ": 1 row is wrong",
    .rowsWrong = " rows are wrong",
    .noLabel = ": there is no label in the list",
    .ignoredOne = ": the column ",
    .ignoredMany = ": the columns ",
};

constexpr ListWording kSpanishList = {
    .line = ", l\u00EDnea ",
    .column = ", columna ",
    .columnNames = {"", "descripci\u00F3n", "c\u00F3digo", "copias"},
    .notText = " no es una lista: no es un archivo de texto",
    .badUtf16 = ": est\u00E1 en UTF-16 con un car\u00E1cter roto; guarde de nuevo la lista (en UTF-8)",
    .mixed = ": aqu\u00ED se mezcla UTF-8 con otra codificaci\u00F3n; guarde la lista en una sola (UTF-8)",
    .unclosed = ": un campo entre comillas no se cierra",
    .extraWithoutHeader = " es un campo de m\u00E1s: sin una cabecera que nombre las columnas, una fila tiene "
                          "descripci\u00F3n, c\u00F3digo y copias",
    .extraWithHeader = " no est\u00E1 en ninguna columna de la cabecera",
    .copiesBefore = "las copias ",
    .copiesAfter = " no son un n\u00FAmero entero de 1 a ",
    .tooManyLabels = ": la lista pide m\u00E1s de ",
    .more = "... y ",
    .moreAfter = " m\u00E1s",
    .oneRowWrong = ": 1 fila es incorrecta",
    .rowsWrong = " filas son incorrectas",
    .noLabel = ": la lista no tiene ninguna etiqueta",
    .ignoredOne = ": no se lee la columna ",
    .ignoredMany = ": no se leen las columnas ",
};

const char* columnName(const ListWording& w, ListColumn column) { return w.columnNames[static_cast<int>(column)]; }

std::string problemLine(const ListProblem& p, const std::string& file, Language language) {
  const ListWording& w = language == Language::Spanish ? kSpanishList : kEnglishList;
  const bool spanish = language == Language::Spanish;
  std::string where = file;
  if (p.line > 0) where += w.line + std::to_string(p.line);
  if (p.column > 0) {
    where += w.column + std::to_string(p.column);
    if (p.field != ListColumn::None) where += std::string(" (") + columnName(w, p.field) + ")";
  }
  switch (p.fault) {
    case ListFault::NotText: return file + w.notText;
    case ListFault::BadUtf16: return where + w.badUtf16;
    case ListFault::MixedEncoding: return where + w.mixed;
    case ListFault::UnclosedQuote: return where + w.unclosed;
    case ListFault::HeaderWithoutColumn:
      // This fault has no column of its own, so the column comes from missing and not from field.
      return where + (spanish ? ": la cabecera no nombra ninguna columna de " + std::string(columnName(w, p.missing))
                              : ": the header names no " + std::string(columnName(w, p.missing)) + " column");
    case ListFault::ColumnTwice:
      return where + (spanish ? ": la cabecera nombra dos veces la columna de " + std::string(columnName(w, p.field)) +
                                    " (tambi\u00E9n en la columna "
                              : ": the header names the " + std::string(columnName(w, p.field)) +
                                    " column twice (also column ") +
             std::to_string(p.firstColumn) + ")";
    case ListFault::TooManyFields:
      return where + ": " + quotedText(p.written) + (p.beyondHeader ? w.extraWithHeader : w.extraWithoutHeader);
    case ListFault::Text:
      return where + ": " +
             textFaultMessage(p.text, p.field == ListColumn::Code ? TextKind::Code : TextKind::Description, language);
    case ListFault::Copies:
      return where + ": " + w.copiesBefore + quotedText(p.written) + w.copiesAfter + std::to_string(kMostCopies);
    case ListFault::TooManyLabels:
      return where + w.tooManyLabels + std::to_string(kMostLabels) + (spanish ? " etiquetas" : " labels");
  }
  // Reached by a fault without a case above, which is then told by its place alone.
  return where;
}

}  // namespace

// An empty result means that the list has labels and no problems. A list with neither gets a
// message of its own, so a caller need not test for that case separately.
std::string listProblemsText(const LabelList& list, const std::string& path, Language language) {
  const ListWording& w = language == Language::Spanish ? kSpanishList : kEnglishList;
  const std::string file = shownFileName(path);
  if (list.problems.empty()) return list.labels.empty() ? file + w.noLabel : "";
  std::string message;
  for (std::size_t i = 0; i < list.problems.size() && i < kShownProblems; ++i) {
    message += problemLine(list.problems[i], file, language) + "\n";
  }
  // The header's problems are stored without the limit that refuse() keeps, so there can be more
  // than are shown. Twelve stored and none left out give ten lines and "... and 2 more"; ten
  // stored and five left out give "... and 5 more".
  const std::size_t more = list.problems.size() - std::min(list.problems.size(), kShownProblems) +
                           static_cast<std::size_t>(list.problemsLeftOut);
  if (more > 0) message += w.more + std::to_string(more) + w.moreAfter + "\n";
  // These lines count rows and not problems: a row with a bad code and bad copies adds two
  // problems but one wrong row.
  if (list.wrongRows == 1) message += file + w.oneRowWrong + "\n";
  if (list.wrongRows > 1) message += file + ": " + std::to_string(list.wrongRows) + w.rowsWrong + "\n";
  // Takes off the last line break. There is at least one, because the list of problems is not
  // empty here.
  message.pop_back();
  return message;
}

std::string ignoredColumnsText(const LabelList& list, const std::string& path, Language language) {
  if (list.ignoredColumns.empty()) return {};
  const ListWording& w = language == Language::Spanish ? kSpanishList : kEnglishList;
  const bool spanish = language == Language::Spanish;
  std::string names;
  for (std::size_t i = 0; i < list.ignoredColumns.size(); ++i) {
    // The last name is joined by the word and the others by commas: of three names, the second
    // follows ", " and the third " and ".
    if (i > 0) names += i + 1 == list.ignoredColumns.size() ? (spanish ? " y " : " and ") : ", ";
    names += quotedText(list.ignoredColumns[i]);
  }
  const bool one = list.ignoredColumns.size() == 1;
  if (spanish) return shownFileName(path) + (one ? w.ignoredOne : w.ignoredMany) + names + " de la cabecera";
  return shownFileName(path) + (one ? w.ignoredOne : w.ignoredMany) + names + " of the header " +
         (one ? "is" : "are") + " ignored";
}

}  // namespace labels
