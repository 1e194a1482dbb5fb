#pragma once
// Services for tests: message boxes are recorded and answered from a script,
// beeps are counted, the clock and the temporary folder are fixed, and the
// save dialog is answered from a script. The
// screen metrics are those of a 1920 x 1080 screen unless a test sets others.

#include <deque>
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

  std::vector<platform::MessageBoxRequest> boxes;   // every box shown, in order
  std::deque<platform::BoxAnswer> answers;          // answers for YesNo boxes; No when empty
  int beeps = 0;
  platform::ScreenMetrics screen{1920, 1080, 23, 4, 17};
  platform::LocalTime clock{2026, 12, 15, 12, 34, 56, 78};
  std::string temp;  // a fresh private folder, removed at the end
  std::vector<platform::SaveDialogRequest> saveRequests;  // every save dialog shown
  std::deque<std::string> saveAnswers;                    // the names chosen; "" (cancelled) when empty

 private:
  platform::ScopedServices scope_;
};

}  // namespace testing_support
