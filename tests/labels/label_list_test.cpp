// Lists of labels as spreadsheets and stock programs write them, and the
// rows a list refuses, each with its line and column.

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "labels/label_list.h"

namespace {

using labels::Language;
using labels::ListColumn;
using labels::ListFault;
using labels::ListLabel;
using testing::HasSubstr;

// The text is compared in some tests and printed as the failure output in others, so a list
// refused by surprise shows the reader's own reasons. The default name stands for lists written as
// strings in the tests, where no such file need exist.
std::string english(const labels::LabelList& list, const std::string& file = "list.csv") {
  return labels::listProblemsText(list, file, Language::English);
}

// A list that must be taken. `labels` holds one entry for each copy, so a row asking for 2 copies
// appears twice in a row. `separator` and `header` are what the reader has to work out from the
// bytes alone, as nothing tells it either.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<ListLabel> labels;
  char separator;
  bool header;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ListFiles : public testing::TestWithParam<ReadCase> {};

// The checks are EXPECT, not ASSERT, so a refused list still shows how its labels, separator and
// header differ, beside the reasons it was refused for.
TEST_P(ListFiles, GiveTheirLabelsInTheFilesOrder) {
  const ReadCase& c = GetParam();
  const labels::LabelList list = labels::readLabelList(c.bytes);
  EXPECT_TRUE(list.problems.empty()) << english(list);
  // Compares whole vectors: a label missing, one copy too many or two rows swapped all fail here.
  EXPECT_EQ(list.labels, c.labels);
  EXPECT_EQ(list.separator, c.separator);
  EXPECT_EQ(list.header, c.header);
}

// "CAJA ÑANDÚ" in Windows-1252, as the labels hold it.
const std::string kNanduCp1252 = "CAJA \xD1" "AND\xDA";

// Literals are cut in two after some escapes because a hex escape takes every hex digit that
// follows: "\x91and" would swallow the "a". Copies at work: "Tornillos;ab-1;2" gives two labels
// and "Tuercas;AB-2;", with its copies empty, gives one. The same accented name comes from UTF-8
// and from Windows-1252 and must end as the same Windows-1252 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListFiles,
    testing::Values(
        ReadCase{"comma_lf", "Tornillos,AB-1\nTuercas,AB-2\n",
                 {{"TORNILLOS", "AB-1"}, {"TUERCAS", "AB-2"}}, ',', false},
        ReadCase{"semicolon_crlf_spanish_header",
                 "descripcion;codigo;copias\r\nTornillos;ab-1;2\r\nTuercas;AB-2;\r\n",
                 {{"TORNILLOS", "AB-1"}, {"TORNILLOS", "AB-1"}, {"TUERCAS", "AB-2"}}, ';', true},
        ReadCase{"tab_without_last_line_break", "Tornillos\tAB-1\t1\nTuercas\tAB-2\t3",
                 {{"TORNILLOS", "AB-1"}, {"TUERCAS", "AB-2"}, {"TUERCAS", "AB-2"}, {"TUERCAS", "AB-2"}}, '\t',
                 false},
        ReadCase{"utf8_with_byte_order_mark", "\xEF\xBB\xBF" "Caja \xC3\x91" "and\xC3\xBA;X1\r\n",
                 {{kNanduCp1252, "X1"}}, ';', false},
        ReadCase{"utf8_without_byte_order_mark", "Caja \xC3\x91" "and\xC3\xBA,X1\n", {{kNanduCp1252, "X1"}}, ',',
                 false},
        ReadCase{"windows_1252", "Caja \xD1" "and\xFA;X1\r\n", {{kNanduCp1252, "X1"}}, ';', false},
        // A comma inside quotes is the text's, not a separator; so are a
        // doubled quote and a line break, which becomes one space.
        ReadCase{"quoted_separator_quote_and_line_break",
                 "\"Caja, grande\",A1\n\"Tubo 1\"\" \"\"x\"\"\",A2\n\"Dos\nl\xC3\xAD" "neas\",A3\n",
                 {{"CAJA, GRANDE", "A1"}, {"TUBO 1\" \"X\"", "A2"}, {"DOS L\xCD" "NEAS", "A3"}}, ',', false},
        ReadCase{"header_in_another_order_english_accents_case",
                 "Copies;CODE;Descripci\xC3\xB3n\n2;ab-1;Caja\n", {{"CAJA", "AB-1"}, {"CAJA", "AB-1"}}, ';',
                 true},
        ReadCase{"header_in_another_order", "C\xC3\xB3" "digo;Copias;DESCRIPCI\xC3\x93N\nAB-1;2;Caja\n",
                 {{"CAJA", "AB-1"}, {"CAJA", "AB-1"}}, ';', true},
        ReadCase{"empty_lines_and_blanks", "\n\nCaja ; AB-1 \n;;\n\r\n  Tuercas;AB-2\n\n",
                 {{"CAJA", "AB-1"}, {"TUERCAS", "AB-2"}}, ';', false},
        // A first line that names no column is a label.
        ReadCase{"first_line_that_names_no_column", "Caja grande,CODE-1\nCaja,A1\n",
                 {{"CAJA GRANDE", "CODE-1"}, {"CAJA", "A1"}}, ',', false},
        // Header words in a row that is not the first are a label's texts.
        ReadCase{"column_names_after_the_first_line", "Caja;A1\nCodigo;DESCRIPCION\n",
                 {{"CAJA", "A1"}, {"CODIGO", "DESCRIPCION"}}, ';', false},
        ReadCase{"empty_description", ",AB-1\n", {{"", "AB-1"}}, ',', false},
        ReadCase{"empty_fields_after_the_copies", "Caja;A1;1;;\n", {{"CAJA", "A1"}}, ';', false},
        ReadCase{"a_lone_carriage_return_ends_a_line", "Caja;A1\rTubo;A2\r", {{"CAJA", "A1"}, {"TUBO", "A2"}}, ';',
                 false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// ---- the files of tests/data/lists ---------------------------------------------

std::string fixture(const std::string& name) {
  // LABELSHEET_TEST_DATA must be a string literal, since it is joined to "/lists/" by adjacency.
  // Binary mode keeps line ends and control bytes as they are in the file, which the cases depend
  // on.
  std::ifstream in(std::string(LABELSHEET_TEST_DATA "/lists/") + name, std::ios::binary);
  // ASSERT cannot be used in a function that returns a value. A missing file is therefore reported
  // here and the test goes on with an empty string.
  EXPECT_TRUE(in) << name;
  // The empty braces make the end-of-stream iterator. istreambuf_iterator reads raw bytes, where
  // istream_iterator would skip the blanks and line breaks.
  return {std::istreambuf_iterator<char>(in), {}};
}

// A case has two forms, told apart by `labels` alone: if it has entries, the list must be taken
// and the other members are not looked at; if it is empty, the list must be refused as they say.
struct FileCase {
  const char* file;
  std::vector<ListLabel> labels;  // what the reader gives; or
  int line = 0;                   // where it refuses the list
  int column = 0;
  ListFault fault = ListFault::NotText;
  std::string said{};  // in the English message
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class ListFixtures : public testing::TestWithParam<FileCase> {};

// Only the first problem is compared, so a file with several faults must be described by the one
// the reader reports first.
TEST_P(ListFixtures, GiveExactlyTheirLabelsOrNameTheLineAndColumn) {
  const FileCase& c = GetParam();
  const labels::LabelList list = labels::readLabelList(fixture(c.file));
  const std::string message = english(list, "stock.csv");
  // An accepted file ends the test inside this branch; what follows is for refused lists only.
  if (!c.labels.empty()) {
    EXPECT_TRUE(list.problems.empty()) << message;
    EXPECT_EQ(list.labels, c.labels);
    return;
  }
  EXPECT_TRUE(list.labels.empty()) << "nothing of a refused list is printed";
  // Has to be an ASSERT, because the next lines read problems[0], which does not exist in an empty
  // vector.
  ASSERT_FALSE(list.problems.empty());
  EXPECT_EQ(list.problems[0].line, c.line);
  EXPECT_EQ(list.problems[0].column, c.column);
  EXPECT_EQ(list.problems[0].fault, c.fault);
  EXPECT_THAT(message, HasSubstr(c.said));
  const std::string where = c.line == 0    ? "stock.csv"
                            : c.column == 0 ? "stock.csv, line " + std::to_string(c.line) + ":"
                                            : "stock.csv, line " + std::to_string(c.line) + ", column " +
                                                  std::to_string(c.column);
  EXPECT_THAT(message, HasSubstr(where));
  // Bytes of the file must reach the message escaped, or they could act on the terminal that shows
  // it; '\n' is let through because it parts the lines of the message. The cast matters where char
  // is signed: the UTF-8 bytes from 0x80 up would be negative there and count as below 0x20.
  for (const char c : message) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "a control character in " << message;
  }
  // U+0081 and U+0085 are control characters too, but in UTF-8 they are two bytes above 0x7F,
  // which the loop before cannot catch.
  EXPECT_EQ(message.find("\xC2\x81"), std::string::npos);
  EXPECT_EQ(message.find("\xC2\x85"), std::string::npos);
}

// The fault shared by the rows whose field fails the check of its text. It does not say what is
// wrong with the text, so those rows rely on `said` to tell one control character from another.
const ListFault kText = ListFault::Text;

// The doubled backslashes are text the message itself holds: "A\\x012" is an A, the escape \x01
// and then the character 2. Positions count from 1 and take a control character as one, so in
// "Ca\x00ja" it is at character 3, however long its escape is. Rows with labels must be taken, the
// others refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ListFixtures,
    testing::Values(
        FileCase{"header_capitals.csv", {{"CAJA", "AB-2"}, {"TUBO", "AB-3"}}},
        FileCase{"header_english_capitals.csv", {{"CAJA", "AB-2"}}},
        FileCase{"header_accents_copies.csv", {{"TUBO", "AB-3"}, {"TUBO", "AB-3"}}},
        FileCase{"header_extra_columns.csv", {{"CAJA", "AB-4"}, {"TUBO", "AB-5"}}},
        FileCase{"inch_mark_first.csv",
                 {{"TUBO 1/2\"", "AB-7"}, {"TUBO 1/2\"", "AB-7"}, {"TUBO 1/2\"", "AB-7"}, {"CODO", "AB-8"}}},
        FileCase{"quoted_line_break_lf.csv", {{"DOS LINEAS", "B-2"}, {"CAJA", "B-3"}}},
        FileCase{"utf16le_bom.csv", {{kNanduCp1252, "U-1"}}},
        FileCase{"semicolon_header.csv",
                 {{"CAJA DE TORNILLOS", "AB-123"}, {"CAJA DE TORNILLOS", "AB-123"}, {"TUERCAS; 8 MM", "AB-124"}}},
        // The line of a row after a quoted line break is where it begins.
        FileCase{"quoted_line_break_crlf.csv", {}, 3, 3, ListFault::Copies, "the copies \"x\""},
        FileCase{"header_without_code.csv", {}, 1, 0, ListFault::HeaderWithoutColumn, "names no code column"},
        FileCase{"header_without_description.csv", {}, 1, 0, ListFault::HeaderWithoutColumn,
                 "names no description column"},
        FileCase{"fields_too_many.csv", {}, 2, 4, ListFault::TooManyFields, "\"nota\" is a field too many"},
        FileCase{"mixed_encoding.csv", {}, 2, 0, ListFault::MixedEncoding, "UTF-8 is mixed with another encoding"},
        FileCase{"control_nul.csv", {}, 2, 1, kText, "\"Ca\\x00ja\" has a control character (\\x00) at character 3"},
        FileCase{"control_escape.csv", {}, 2, 1, kText, "\"\\x1B[2JCaja\" has a control character (\\x1B)"},
        FileCase{"control_soh_in_code.csv", {}, 2, 2, kText, "the code \"A\\x012\" has a control character"},
        FileCase{"control_delete.csv", {}, 2, 1, kText, "(\\x7F) at character 5"},
        FileCase{"control_undefined_1252.csv", {}, 2, 1, kText, "(\\x81) at character 4"},
        FileCase{"control_c1_utf8.csv", {}, 2, 1, kText, "(\\x85) at character 5"},
        FileCase{"control_tab_in_quotes.csv", {}, 2, 1, kText, "(\\x09) at character 3"},
        FileCase{"binary.csv", {}, 0, 0, ListFault::NotText, "stock.csv is not a list: it is not a text file"},
        FileCase{"utf16_broken.csv", {}, 0, 0, ListFault::BadUtf16, "UTF-16 with a broken character"}),
    [](const testing::TestParamInfo<FileCase>& info) {
      // googletest allows only letters, digits and underscores in these names, so the name is cut
      // at the dot: "binary.csv" becomes "binary". Two files that differ only after the dot would
      // clash.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// Unknown columns are no problem to the reader: the same file is taken with its labels in the
// cases before. They are told in a text of their own, which is empty when the header holds only
// known columns.
TEST(ListHeader, NamesTheColumnsItIgnoresOnce) {
  const labels::LabelList list = labels::readLabelList(fixture("header_extra_columns.csv"));
  ASSERT_EQ(list.ignoredColumns.size(), 2u);
  EXPECT_EQ(labels::ignoredColumnsText(list, "stock.csv", Language::English),
            "stock.csv: the columns \"precio\" and \"stock\" of the header are ignored");
  EXPECT_EQ(labels::ignoredColumnsText(labels::readLabelList("codigo;descripcion\nA;B\n"), "s.csv", Language::English),
            "");
}

// "codigo" and "code" name the same column in two languages. The problem sits at the second of
// them, column 3, and the message points back to column 1. As the whole message is compared, the
// row below the header must add nothing to it.
TEST(ListHeader, NamingAColumnTwiceIsRefused) {
  const labels::LabelList list = labels::readLabelList("codigo;descripcion;code\nA1;Caja;A2\n");
  ASSERT_EQ(list.problems.size(), 1u);
  EXPECT_EQ(english(list), "list.csv, line 1, column 3 (code): the header names the code column twice (also column 1)");
}

// ---- rows refused ------------------------------------------------------------

struct RefusedCase {
  const char* name;
  std::string bytes;
  // The first problem's place, with column 0 when no single column is at fault.
  int line;
  int column;
  std::string said;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedLists : public testing::TestWithParam<RefusedCase> {};

// Works on bytes written in the case, not on a file, and tells the reason by the words of the
// message instead of the fault's kind. The column is checked in the problem itself; in the message
// only the line is.
TEST_P(RefusedLists, NameTheLineTheColumnAndWhyAndGiveNoLabel) {
  const RefusedCase& c = GetParam();
  const labels::LabelList list = labels::readLabelList(c.bytes);
  EXPECT_TRUE(list.labels.empty()) << "nothing of a refused list is printed";
  ASSERT_FALSE(list.problems.empty());
  EXPECT_EQ(list.problems[0].line, c.line);
  EXPECT_EQ(list.problems[0].column, c.column);
  const std::string message = english(list, "stock.csv");
  EXPECT_THAT(message, HasSubstr("stock.csv, line " + std::to_string(c.line)));
  EXPECT_THAT(message, HasSubstr(c.said));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLists,
    testing::Values(
        RefusedCase{"code_outside_code_39", "Caja;A1\nTubo;ab*1\n", 2, 2, "\"AB*1\" cannot be drawn in Code 39"},
        RefusedCase{"code_too_long", "Caja;1234567890123\n", 1, 2, "has 13 characters; the labels take at most 12"},
        RefusedCase{"description_too_long", std::string(36, 'D') + ";A1\n", 1, 1,
                    "has 36 characters; the labels take at most 35"},
        RefusedCase{"description_outside_windows_1252", "\xE6\xBC\xA2;A1\n", 1, 1, "outside Windows-1252"},
        RefusedCase{"no_code", "Caja\n", 1, 2, "there is no code"},
        RefusedCase{"copies_not_a_number", "Caja;A1;dos\n", 1, 3, "\"dos\" are not a whole number from 1 to 1000"},
        RefusedCase{"copies_zero", "Caja;A1;0\n", 1, 3, "not a whole number"},
        RefusedCase{"copies_too_many", "Caja;A1;1001\n", 1, 3, "not a whole number"},
        RefusedCase{"one_field_more_without_header", "Caja;A1;1;nota\n", 1, 4, "\"nota\" is a field too many"},
        RefusedCase{"one_field_beyond_the_header", "descripcion;codigo\nCaja;A1;x\n", 2, 3,
                    "\"x\" is in no column of the header"},
        // The line where the row begins, after a quoted line break.
        RefusedCase{"line_after_a_quoted_line_break", "\"Dos\nl\xC3\xAD" "neas\";A1\nCaja;a#\n", 3, 2,
                    "cannot be drawn"},
        RefusedCase{"column_of_a_header_in_another_order", "codigo;descripcion\nA*;Caja\n", 2, 1,
                    "cannot be drawn"},
        RefusedCase{"unclosed_quote", "Caja;A1\n\"Tubo;A2\nTuerca;A3\n", 2, 0, "a quoted field is not closed"},
        RefusedCase{"too_many_labels", "Caja;A1;1000\n" + [] {
          std::string more;
          for (int i = 0; i < 100; ++i) more += "Caja;A1;1000\n";
          return more;
        }(), 101, 0, "more than 100000 labels"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Twelve bad codes and one bad number of copies give 13 rows with one problem each. Ten are shown,
// which leaves "3 more", while the total still says 13.
TEST(ListProblems, CountEveryWrongRowAndShowTheFirstTen) {
  std::string bytes;
  for (int i = 0; i < 12; ++i) bytes += "Caja;a*\n";
  bytes += "Caja;A1;x\n";
  const labels::LabelList list = labels::readLabelList(bytes);
  EXPECT_EQ(list.wrongRows, 13);
  const std::string message = english(list, "stock.csv");
  EXPECT_THAT(message, HasSubstr("stock.csv, line 10,"));
  EXPECT_THAT(message, testing::Not(HasSubstr("stock.csv, line 11,")));
  EXPECT_THAT(message, HasSubstr("... and 3 more"));
  EXPECT_THAT(message, HasSubstr("stock.csv: 13 rows are wrong"));
}

// A long list of wrong rows, two problems a row: the list keeps what the
// message names, and counts the rest into the message.
TEST(ListProblems, KeepOnlyWhatTheMessageNamesAndCountTheRest) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "Caja;a*;0\n";
  const labels::LabelList list = labels::readLabelList(bytes);
  EXPECT_TRUE(list.labels.empty());
  EXPECT_EQ(list.problems.size(), 10u);
  EXPECT_EQ(list.problemsLeftOut, 9990);
  EXPECT_EQ(list.wrongRows, 5000);
  const std::string message = english(list, "stock.csv");
  EXPECT_THAT(message, HasSubstr("stock.csv, line 5, column 3 (copies)"));
  EXPECT_THAT(message, testing::Not(HasSubstr("line 6,")));
  EXPECT_THAT(message, HasSubstr("... and 9990 more"));
  EXPECT_THAT(message, HasSubstr("stock.csv: 5000 rows are wrong"));
}

// Rows refused beside a list too long: each counted, the length told once.
TEST(ListProblems, CountTheWrongRowsBesideTooManyLabels) {
  std::string bytes = "Caja;a*\nCaja;b*\n";
  for (int i = 0; i < 101; ++i) bytes += "Caja;A1;1000\n";
  bytes += "Caja;c*\n";
  const labels::LabelList list = labels::readLabelList(bytes);
  EXPECT_TRUE(list.labels.empty());
  EXPECT_EQ(list.wrongRows, 3);
  const std::string message = english(list, "stock.csv");
  EXPECT_THAT(message, HasSubstr("stock.csv, line 103: the list asks for more than 100000 labels"));
  EXPECT_THAT(message, HasSubstr("stock.csv: 3 rows are wrong"));
}

// Three ways to hold no label: no bytes, only empty rows, and a header with nothing below it. The
// message names no line, since none is at fault.
TEST(ListProblems, AListWithoutLabelsIsRefused) {
  for (const std::string bytes : {"", "\n\r\n;;\n", "descripcion;codigo\n\n"}) {
    const labels::LabelList list = labels::readLabelList(bytes);
    EXPECT_TRUE(list.labels.empty());
    EXPECT_EQ(english(list, "empty.csv"), "empty.csv: there is no label in the list");
  }
}

// A long field, a long list of problems, a file name in any script: each
// message line stays short and shows the name as it is.
TEST(ListProblems, QuoteLongFieldsShortAndFileNamesAsTheyAre) {
  const labels::LabelList list = labels::readLabelList(std::string(10000, 'x') + ";A1\n");
  const std::string name = "\xE5\x9C\xA8\xE5\xBA\x93.csv";  // 在库.csv
  const std::string message = english(list, name);
  EXPECT_LT(message.size(), 200u) << message;
  // Forty characters are quoted and an ellipsis stands for the rest, but the length told is the
  // real one, 10000.
  EXPECT_THAT(message, HasSubstr(name + ", line 1, column 1 (description): the description \"" + std::string(40, 'x') +
                                 "\xE2\x80\xA6\" has 10000 characters"));
  // Names are shown in any script, yet a control character in one is still escaped.
  EXPECT_EQ(labels::shownFileName("a\x1B[2Jb.csv"), "a\\x1B[2Jb.csv");
}

// Compares the whole text, so it also fixes the layout: one problem a line in the order of the
// rows, then the count, with no line break at the end. The column names in brackets are translated
// too.
TEST(ListProblems, SpeakSpanishForTheWindow) {
  const labels::LabelList list = labels::readLabelList("Caja;a*\nTubo;A1;0\n");
  EXPECT_EQ(labels::listProblemsText(list, "stock.csv", Language::Spanish),
            "stock.csv, l\xC3\xADnea 1, columna 2 (c\xC3\xB3" "digo): el c\xC3\xB3" "digo \"A*\" no se puede dibujar "
            "en Code 39, que admite 0-9, A-Z, espacio y - . $ / + %\n"
            "stock.csv, l\xC3\xADnea 2, columna 3 (copias): las copias \"0\" no son un n\xC3\xBAmero entero de 1 a 1000\n"
            "stock.csv: 2 filas son incorrectas");
}

// The first two failures come from real paths, a missing one and a folder. The permission failure
// is built by hand, as file permissions would not stop a test run as root.
TEST(ListFile, SaysWhyItCannotBeReadInEnglishWhateverTheLocale) {
  std::string bytes;
  const labels::ListFileFailure missing = labels::readListFile("/nonexistent/list.csv", bytes);
  EXPECT_EQ(missing.kind, labels::ListFileFailure::Kind::Missing);
  const labels::ListFileFailure folder = labels::readListFile(LABELSHEET_TEST_DATA "/lists", bytes);
  EXPECT_EQ(folder.kind, labels::ListFileFailure::Kind::NotAFile);
  EXPECT_EQ(labels::listFileFailureText({.kind = labels::ListFileFailure::Kind::System, .error = EACCES},
                                        Language::English),
            "Permission denied");
  EXPECT_EQ(labels::listFileFailureText({.kind = labels::ListFileFailure::Kind::System, .error = EACCES},
                                        Language::Spanish),
            "no hay permiso para leerlo");
  EXPECT_EQ(labels::readListFile(LABELSHEET_TEST_DATA "/lists/header_capitals.csv", bytes).kind,
            labels::ListFileFailure::Kind::None);
  // The string already served the two failed reads, so this also shows that a good read leaves
  // exactly the file's bytes in it.
  EXPECT_EQ(bytes, fixture("header_capitals.csv"));
}

}  // namespace
