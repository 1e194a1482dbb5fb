#pragma once
// The toolkit's global state: one record of named records, created afresh by
// INIT. Later layers add their own plain records here (the print job, the
// preview and the print texts) so that everything global lives in one place.

#include <memory>
#include <string>
#include <vector>

namespace toolkit {

struct Window;
struct EventLoop;

// Toolkit-wide switches and the window whose event is running.
struct ToolkitSettings {
  std::string toolkit_language = "EN";
  bool browse_sync = false;
  bool enter_moves_focus = false;
  bool balloon_tooltips = false;
  bool scroll_to_focused_control = true;
  int interactive_close = 1;  // 1: a window closed by the user is released without asking
  std::string event_window;   // name of the window whose event runs; "" outside events
};

// Settings of the run-time that the program fixes at start-up.
struct RunTimeSettings {
  std::string code_page = "EN";
  std::string language = "EN";
  std::string date_format = "mm/dd/yy";
  bool century = false;   // four-digit years
  int epoch = 1900;       // two-digit years fall into [epoch, epoch + 99]
  int decimals = 2;
  bool console_escape = false;
};

// What the toolkit keeps about its windows, definitions and loops.
struct ToolkitRecords {
  std::vector<std::unique_ptr<Window>> windows;  // in order of definition
  std::vector<Window*> open_definitions;          // innermost last
  std::vector<EventLoop*> loops;                  // running loops, innermost last
  int next_hotkey_id = 1;
  int next_handler_id = 1;

  ToolkitRecords();
  ~ToolkitRecords();
  ToolkitRecords(ToolkitRecords&&) noexcept;
  ToolkitRecords& operator=(ToolkitRecords&&) noexcept;
};

struct SysData {
  ToolkitSettings settings;
  RunTimeSettings run_time;
  ToolkitRecords records;
};

namespace internal {
// The one instance. INIT gives it its initial values.
extern SysData TK_SYSDATA;
}  // namespace internal

// The toolkit's initialisation: fresh global state with its initial values
// (English messages, the switches' defaults) and the program's fonts
// registered. Needs the QApplication to exist.
void INIT();

}  // namespace toolkit
