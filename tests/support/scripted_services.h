#pragma once
// Services for tests: message boxes are recorded and answered from a script,
// beeps are counted, the clock and the temporary folder are fixed, and the
// save dialog is answered from a script; progress is recorded, and the
// user's Cancel comes when a test says. The
// screen metrics are those of a 1920 x 1080 screen unless a test sets others.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/services.h"

namespace testing_support {

class ScriptedServices : public platform::Services {
 public:
  // Installs itself for its lifetime.
  ScriptedServices();
  ~ScriptedServices() override;

  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
  void beep() override { ++beeps; }
  platform::ScreenMetrics screenMetrics() override { return screen; }
  platform::LocalTime now() override { return clock; }
  std::string tempFolder() override { return temp; }
  std::string saveFileName(const platform::SaveDialogRequest& request) override;
  std::unique_ptr<platform::Progress> progress(const platform::ProgressRequest& request) override;

  std::vector<platform::MessageBoxRequest> boxes;   // every box shown, in order
  std::deque<platform::BoxAnswer> answers;          // answers for YesNo boxes; No when empty
  int beeps = 0;
  platform::ScreenMetrics screen{1920, 1080, 23, 4, 17};
  platform::LocalTime clock{2026, 12, 15, 12, 34, 56, 78};
  std::string temp;  // a fresh private folder, removed at the end
  std::vector<platform::SaveDialogRequest> saveRequests;  // every save dialog shown
  std::deque<std::string> saveAnswers;                    // the names chosen; "" (cancelled) when empty
  std::vector<platform::ProgressRequest> progressRequests;  // every progress shown
  std::vector<std::string> progressLabels;                 // every step's label, in order
  int progressOpen = 0;                                    // progress shown and not yet ended
  // The user presses Cancel once this many steps are done: the next step
  // is refused. None: never.
  std::optional<int> cancelAfterSteps;

 private:
  platform::ScopedServices scope_;
};

}  // namespace testing_support
