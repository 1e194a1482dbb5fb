// Reading and checking a list needs no widget code: a program linked with
// the label model alone reads a list, and needs no Qt library but Core.

#include <gmock/gmock.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// What a command writes on standard output, and its exit status.
std::pair<std::string, int> output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  if (!pipe) return {out, -1};
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, got);
  const int status = ::pclose(pipe.release());
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ListReaderAlone, ReadsAListAndLinksNoWidgetCode) {
  const auto [labels, status] =
      output(std::string("'") + LIST_READER_ALONE + "' '" + LABELSHEET_TEST_DATA "/lists/header_capitals.csv'");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(labels, "CAJA|AB-2\nTUBO|AB-3\n");

  const auto [dynamic, readelf] = output(std::string("readelf -d '") + LIST_READER_ALONE + "'");
  ASSERT_EQ(readelf, 0);
  EXPECT_THAT(dynamic, testing::HasSubstr("libQt6Core"));
  EXPECT_THAT(dynamic, testing::Not(testing::HasSubstr("libQt6Widgets")));
  EXPECT_THAT(dynamic, testing::Not(testing::HasSubstr("libQt6Gui")));
}

}  // namespace
