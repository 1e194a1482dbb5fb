#include "support/scripted_services.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

ScriptedServices::ScriptedServices() : scope_(*this) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/labelsheet-test-XXXXXX";
  if (char* made = ::mkdtemp(pattern.data())) temp = std::string(made) + "/";
}

ScriptedServices::~ScriptedServices() {
  if (!temp.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
  }
}

platform::BoxAnswer ScriptedServices::messageBox(const platform::MessageBoxRequest& request) {
  boxes.push_back(request);
  if (request.buttons != platform::BoxButtons::YesNo) return platform::BoxAnswer::Ok;
  if (answers.empty()) return platform::BoxAnswer::No;
  platform::BoxAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string ScriptedServices::saveFileName(const platform::SaveDialogRequest& request) {
  saveRequests.push_back(request);
  if (saveAnswers.empty()) return {};
  std::string answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

}  // namespace testing_support
