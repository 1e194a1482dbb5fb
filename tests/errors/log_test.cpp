// The log file's writing functions on real files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/log.h"
#include "fatal_support.h"

namespace errors_test {
namespace {

class HtmlLog : public InFreshFolder {
 protected:
  // The head of a new log, as the expected first error's log begins.
  static std::string newLogHead() {
    const std::string first = fixture("first_error.htm");
    const std::string separator = "<HR>\r\n";
    return first.substr(0, first.find(separator) + separator.size());
  }
};

TEST_F(HtmlLog, TextLinesLoseTrailingBlanksOnlyAndEndWithBrCrLf) {
  {
    errors::HtmlLogFile log = errors::HTML_INI("plain.htm", "T");
    ASSERT_TRUE(log.isOpen());
    errors::HTML_LINETEXT(log, "kept  as is   ");
    errors::HTML_LINETEXT(log, "   ");
    errors::HTML_LINETEXT(log, "  leading\tand tab\t");
    errors::HTML_LINETEXT(log, "Called from MAIN(1)\r\n");
    errors::HTML_LINE(log);
  }
  const std::string head = "<HTML><HEAD><TITLE>T</TITLE></HEAD>";
  const std::string written = readFile("plain.htm");
  ASSERT_EQ(written.compare(0, head.size(), head), 0);
  const std::string afterHead = written.substr(written.find("<H1 Align=Center>T</H1><BR>\r\n"));
  EXPECT_EQ(afterHead,
            "<H1 Align=Center>T</H1><BR>\r\n"
            "kept  as is<BR>\r\n"
            "<BR>\r\n"
            "  leading\tand tab\t<BR>\r\n"
            "Called from MAIN(1)\r\n<BR>\r\n"
            "<HR>\r\n");
}

TEST_F(HtmlLog, ANewLogGetsItsHeadAndAnExistingOneIsOnlyAppendedTo) {
  {
    errors::HtmlLogFile log = errors::HTML_ERRORLOG();
    ASSERT_TRUE(log.isOpen());
  }
  EXPECT_EQ(log(), newLogHead());

  const std::string earlier = "written by an earlier run, without a line end";
  std::ofstream(folder() / "ErrorLog.Htm", std::ios::binary | std::ios::trunc) << earlier;
  {
    errors::HtmlLogFile log = errors::HTML_ERRORLOG();
    errors::HTML_LINETEXT(log, "next");
  }
  EXPECT_EQ(log(), earlier + "next<BR>\r\n");
}

TEST_F(HtmlLog, IniTruncatesAnExistingFile) {
  std::ofstream(folder() / "old.htm", std::ios::binary) << std::string(5000, 'x');
  { errors::HtmlLogFile log = errors::HTML_INI("old.htm", "TK Errorlog File"); }
  EXPECT_EQ(readFile(folder() / "old.htm") + "<HR>\r\n", newLogHead());
}

TEST_F(HtmlLog, AnUnopenableLogTakesWritesWithoutEffect) {
  std::filesystem::create_directory(folder() / "ErrorLog.Htm");
  errors::HtmlLogFile log = errors::HTML_ERRORLOG();
  EXPECT_FALSE(log.isOpen());
  errors::HTML_LINETEXT(log, "lost");
  errors::HTML_LINE(log);
  EXPECT_TRUE(std::filesystem::is_directory(folder() / "ErrorLog.Htm"));
  EXPECT_TRUE(std::filesystem::is_empty(folder() / "ErrorLog.Htm"));

  errors::HtmlLogFile ini = errors::HTML_INI("no/such/folder/x.htm", "T");
  EXPECT_FALSE(ini.isOpen());
  errors::HTML_LINE(ini);
}

TEST_F(HtmlLog, OwnershipMovesWithTheFile) {
  errors::HtmlLogFile moved;
  {
    errors::HtmlLogFile log = errors::HTML_INI("moved.htm", "T");
    moved = std::move(log);
    EXPECT_FALSE(log.isOpen());  // a moved-from log owns nothing
  }
  ASSERT_TRUE(moved.isOpen());
  errors::HTML_LINE(moved);
  moved.close();
  EXPECT_FALSE(moved.isOpen());
  const std::string written = readFile(folder() / "moved.htm");
  EXPECT_EQ(written.substr(written.size() - 6), "<HR>\r\n");
}

TEST(HtmlEscape, EscapesMarkupCharactersOnly) {
  EXPECT_EQ(errors::htmlEscape("<b>R&D</b> \"q\" 'a' \xE9"),
            "&lt;b&gt;R&amp;D&lt;/b&gt; \"q\" 'a' \xE9");
  EXPECT_EQ(errors::htmlEscape("&amp;"), "&amp;amp;");
  EXPECT_EQ(errors::htmlEscape(""), "");
}

}  // namespace
}  // namespace errors_test
