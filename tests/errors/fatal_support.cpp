#include "fatal_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace errors_test {

namespace {
std::string visibleLineEnds(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else shown += c;
  }
  return shown;
}
}  // namespace

platform::BoxAnswer BoxToStderrServices::messageBox(const platform::MessageBoxRequest& request) {
  const bool stop = request.icon == platform::BoxIcon::Stop;
  const std::string echo =
      stop ? boxEcho(request.title, request.text) : "other box: " + request.title;
  std::fprintf(stderr, "%s\n", echo.c_str());
  // What the log holds while the box waits: it must be complete by then.
  std::fprintf(stderr, "log at box: %zu bytes\n", readFile("ErrorLog.Htm").size());
  std::fflush(stderr);
  return ScriptedServices::messageBox(request);
}

std::string boxEcho(const std::string& title, const std::string& text) {
  return "STOP BOX [" + title + "] [" + visibleLineEnds(text) + "]";
}

std::string quoteRegex(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

std::string expectBox(const std::string& text) {
  return quoteRegex(boxEcho("Program Error", text));
}

std::string readFile(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) {
  return readFile(std::filesystem::path(LABELSHEET_TEST_DATA) / "errors" / name);
}

void InFreshFolder::SetUp() {
  // The child must share this folder with the parent, which reads the log
  // after the child ended: a forked child does, a re-executed one would not.
  GTEST_FLAG_SET(death_test_style, "fast");
  previous_ = std::filesystem::current_path();
  std::string pattern =
      (std::filesystem::temp_directory_path() / "labelsheet-errors-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  std::filesystem::current_path(folder_);
}

void InFreshFolder::TearDown() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace errors_test
