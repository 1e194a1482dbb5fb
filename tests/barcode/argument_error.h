#pragma once
// Checks that a call raises the run-time argument error (BASE/3012) of an
// operation. The handler ends the process, so the call runs in a death-test
// child, inside a folder of its own where the handler's "ErrorLog.Htm" is
// read back afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scripted_services.h"

namespace barcode_testing {

// A folder named after the running test, empty; the same in the death-test
// child that re-runs the test, so the parent finds the child's log.
inline std::filesystem::path deathFolder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(LABELSHEET_BINARY_DIR) / "argument-errors" /
                              (std::string(info->test_suite_name()) + "." + info->name());
  return dir;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace barcode_testing

// Runs statement in a child that must end with exit code 0 through the
// handler, whose log must name BASE/3012 and operation.
#define EXPECT_ARGUMENT_ERROR(statement, operation)                                         \
  do {                                                                                     \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                        \
    const std::filesystem::path dir_ = ::barcode_testing::deathFolder();                   \
    std::filesystem::remove_all(dir_);                                                     \
    std::filesystem::create_directories(dir_);                                             \
    EXPECT_EXIT(                                                                           \
        {                                                                                  \
          ::testing_support::ScriptedServices services_;                                   \
          if (::chdir(dir_.c_str()) != 0) std::_Exit(99);                                  \
          statement;                                                                       \
          std::_Exit(98); /* came back: no error was raised */                             \
        },                                                                                 \
        ::testing::ExitedWithCode(0), "");                                                 \
    const std::string log_ = ::barcode_testing::readFile(dir_ / "ErrorLog.Htm");          \
    EXPECT_NE(log_.find("Error BASE/3012"), std::string::npos) << log_;                    \
    EXPECT_NE(log_.find(std::string(": ") + (operation) + "</p>"), std::string::npos)      \
        << log_;                                                                           \
    EXPECT_NE(log_.find(std::string("Called from ") + (operation) + "("), std::string::npos) \
        << log_;                                                                           \
  } while (0)
