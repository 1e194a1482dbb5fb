#pragma once
// Support for the tests of the fatal path: every such test runs in a fresh
// working directory of its own (where "ErrorLog.Htm" is written), and the
// "Program Error" box, shown in the death test's child, is echoed to stderr
// with the size of the log at that moment, so that the parent can check them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scripted_services.h"

namespace errors_test {

class BoxToStderrServices : public testing_support::ScriptedServices {
 public:
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
};

// What BoxToStderrServices writes for a stop box, with CR and LF spelled
// \r and \n so that a regular expression can match the text exactly.
std::string boxEcho(const std::string& title, const std::string& text);

// An extended regular expression that matches exactly the text.
std::string quoteRegex(const std::string& text);

// The regular expression that a death test expects on stderr for the box.
std::string expectBox(const std::string& text);

// The bytes of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// A fixture file of tests/data/errors.
std::string fixture(const std::string& name);

class InFreshFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string log() const { return readFile(folder_ / "ErrorLog.Htm"); }
  const std::filesystem::path& folder() const { return folder_; }

  BoxToStderrServices services_;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

}  // namespace errors_test
