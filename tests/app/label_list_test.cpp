// Lists of labels as spreadsheets and stock programs write them, and the
// rows a list refuses, each with its line and column.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/label_list.h"

namespace {

using app::ListLabel;
using testing::HasSubstr;

// One row pairs the bytes of a whole file with what readLabelList must make of them: its labels in
// order, the separator it found, and whether the first line was taken as a header. labels holds
// one entry per copy, so a row asking for 2 copies appears twice. ListFiles runs the same test
// over each row of the table below, and name becomes part of the test's name, so it must be unique
// and keep to letters, digits and underscores.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<ListLabel> labels;
  char separator;
  bool header;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ListFiles : public testing::TestWithParam<ReadCase> {};

TEST_P(ListFiles, GiveTheirLabelsInTheFilesOrder) {
  const ReadCase& c = GetParam();
  const app::LabelList list = app::readLabelList(c.bytes);
  // The text of the problems is built only when the check fails, and then says why a good list was
  // refused.
  EXPECT_TRUE(list.problems.empty()) << app::listProblemsText(list, "list.csv");
  EXPECT_EQ(list.labels, c.labels);
  EXPECT_EQ(list.separator, c.separator);
  EXPECT_EQ(list.header, c.header);
}

// "CAJA ÑANDÚ" in Windows-1252, as the labels hold it.
const std::string kNanduCp1252 = "CAJA \xD1" "AND\xDA";

// In semicolon_crlf_spanish_header, the row with 2 copies gives two equal labels and the row with
// an empty copies field gives one, three in all. Descriptions and codes come out in upper case and
// in Windows-1252, whatever encoding went in. A hex escape takes in all the hex digits after it,
// so literals are split where a letter from a to f follows, as in "\x91" "and".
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
        // doubled quote and a line break.
        ReadCase{"quoted_separator_quote_and_line_break",
                 "\"Caja, grande\",A1\n\"Tubo 1\"\" \"\"x\"\"\",A2\n\"Dos\nl\xC3\xAD" "neas\",A3\n",
                 {{"CAJA, GRANDE", "A1"}, {"TUBO 1\" \"X\"", "A2"}, {"DOS\nL\xCD" "NEAS", "A3"}}, ',', false},
        ReadCase{"header_in_another_order_english_accents_case",
                 "Copies;CODE;Descripci\xC3\xB3n\n2;ab-1;Caja\n", {{"CAJA", "AB-1"}, {"CAJA", "AB-1"}}, ';',
                 true},
        ReadCase{"header_in_another_order", "C\xC3\xB3" "digo;Copias;DESCRIPCI\xC3\x93N\nAB-1;2;Caja\n",
                 {{"CAJA", "AB-1"}, {"CAJA", "AB-1"}}, ';', true},
        ReadCase{"empty_lines_and_blanks", "\n\nCaja ; AB-1 \n;;\n\r\n  Tuercas;AB-2\n\n",
                 {{"CAJA", "AB-1"}, {"TUERCAS", "AB-2"}}, ';', false},
        // A first line that names no columns, or is a label itself, is a label.
        ReadCase{"first_line_that_is_a_label", "DESCRIPTION,CODE\nCaja,A1\n",
                 {{"DESCRIPTION", "CODE"}, {"CAJA", "A1"}}, ',', false},
        ReadCase{"empty_description", ",AB-1\n", {{"", "AB-1"}}, ',', false},
        ReadCase{"one_column_more_is_ignored", "Caja;A1;1;nota\n", {{"CAJA", "A1"}}, ';', false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Lines and columns count from 1, and the column is the field's place in the file, not in the
// usual order. A column of 0 goes with a problem that belongs to no single field, such as a quote
// left open. said is a fragment of the expected reason, not the whole text.
struct RefusedCase {
  const char* name;
  std::string bytes;
  int line;
  int column;
  std::string said;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedLists : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLists, NameTheLineTheColumnAndWhyAndGiveNoLabel) {
  const RefusedCase& c = GetParam();
  const app::LabelList list = app::readLabelList(c.bytes);
  // One wrong row refuses the whole list: in code_outside_code_39 the good row "Caja;A1" yields no
  // label either.
  EXPECT_TRUE(list.labels.empty()) << "nothing of a refused list is printed";
  // This must stop the test, since the lines below index the first problem.
  ASSERT_FALSE(list.problems.empty());
  EXPECT_EQ(list.problems[0].line, c.line);
  EXPECT_EQ(list.problems[0].column, c.column);
  EXPECT_THAT(list.problems[0].what, HasSubstr(c.said));
  // The reason is checked twice: in the problem itself, and in the text for the user, which adds
  // the file's name and the line.
  const std::string message = app::listProblemsText(list, "stock.csv");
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

TEST(ListProblems, CountEveryWrongRowAndShowTheFirstTen) {
  std::string bytes;
  for (int i = 0; i < 12; ++i) bytes += "Caja;a*\n";
  // This row is wrong in its copies, not its code, and shows that both kinds go into one count: 12
  // + 1 = 13.
  bytes += "Caja;A1;x\n";
  const app::LabelList list = app::readLabelList(bytes);
  EXPECT_EQ(list.wrongRows, 13);
  const std::string message = app::listProblemsText(list, "stock.csv");
  // The comma after the number ends it, so the tenth row must be shown and the eleventh must not.
  // The 3 left of the 13 are only counted.
  EXPECT_THAT(message, HasSubstr("stock.csv, line 10,"));
  EXPECT_THAT(message, testing::Not(HasSubstr("stock.csv, line 11,")));
  EXPECT_THAT(message, HasSubstr("... and 3 more"));
  EXPECT_THAT(message, HasSubstr("stock.csv: 13 rows are wrong"));
}

TEST(ListProblems, AListWithoutLabelsIsRefused) {
  // Three ways to hold no label: no bytes at all, only blank lines and bare separators, and a
  // header with nothing under it.
  for (const std::string bytes : {"", "\n\r\n;;\n", "descripcion;codigo\n\n"}) {
    const app::LabelList list = app::readLabelList(bytes);
    EXPECT_TRUE(list.labels.empty());
    // The whole text is compared: it names the file but no line, as no row is at fault.
    EXPECT_EQ(app::listProblemsText(list, "empty.csv"), "empty.csv: there is no label in the list");
  }
}

}  // namespace
