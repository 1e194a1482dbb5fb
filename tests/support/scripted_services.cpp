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

namespace {

class ScriptedProgress final : public platform::Progress {
 public:
  explicit ScriptedProgress(ScriptedServices& services) : services_(services) { ++services_.progressOpen; }
  ScriptedProgress(const ScriptedProgress&) = delete;
  ScriptedProgress& operator=(const ScriptedProgress&) = delete;
  ~ScriptedProgress() override { --services_.progressOpen; }
  bool advance(int step, const std::string& label) override {
    if (services_.cancelAfterSteps && step > *services_.cancelAfterSteps) return false;
    services_.progressLabels.push_back(label);
    return true;
  }

 private:
  ScriptedServices& services_;
};

}  // namespace

std::unique_ptr<platform::Progress> ScriptedServices::progress(const platform::ProgressRequest& request) {
  progressRequests.push_back(request);
  return std::make_unique<ScriptedProgress>(*this);
}

}  // namespace testing_support
