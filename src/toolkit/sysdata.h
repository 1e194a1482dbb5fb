#pragma once
// The toolkit's global state: one record of named records, created afresh by
// INIT. Later layers add their own plain records here (the print job, the
// preview and the print texts) so that everything global lives in one place.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
  // The last mouse message: client coordinates of the window that received it.
  int mouse_row = 0;
  int mouse_col = 0;
  // A modal window is active, and its handle.
  bool modal_active = false;
  std::intptr_t modal_window = 0;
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
  struct EventHandler {
    int id = 0;
    std::function<void()> action;
  };
  std::vector<EventHandler> event_handlers;  // the global event handlers, in order
  bool ending = false;  // the program is on its way out (endProgram)

  ToolkitRecords();
  ~ToolkitRecords();
  ToolkitRecords(ToolkitRecords&&) noexcept;
  ToolkitRecords& operator=(ToolkitRecords&&) noexcept;
};

// Device contexts travel as integer handles; 0 means none.
using DeviceHandle = std::intptr_t;

// The print system's 29 texts (preview captions, prompts, yes and no).
using PrintMessages = std::array<std::string, 29>;

// Result of configuring a printer: its device context, its name, the copies
// and the collate setting it will use ({0, "", 0, 0} on failure).
struct PrinterSetup {
  DeviceHandle dc = 0;
  std::string name;  // UTF-8
  int copies = 0;
  int collate = 0;
};

// The one print job. A field that a job does not write keeps the value of
// the previous job; nullopt stands for a value never set.
struct PrintJobState {
  bool copies_fixed = false;
  bool collate_fixed = false;
  std::optional<std::string> job_name;
  PrintMessages print_messages{};
  DeviceHandle printer_dc = 0;
  PrinterSetup printer_setup;
  DeviceHandle current_dc = 0;
  std::string printer_name;  // UTF-8, as CUPS names printers
  std::optional<int> copies;
  std::optional<int> collate;
  std::optional<bool> preview_on;
  std::optional<std::string> job_stamp;
  std::optional<int> page_count;
  std::optional<bool> save_disabled;
  std::optional<std::string> save_default_name;
  std::optional<std::string> save_as_file;  // a name of the file system
  std::optional<int> job_started = 0;
  std::optional<std::string> print_to_file;  // with preview off: the file the document goes to (file system)
  std::optional<int> job_ended;               // with preview off: what ending the document gave
  std::string job_data_var;
};

// The one print preview; its values survive after it closes.
struct PreviewState {
  int zoom_adjust = 0;
  std::string page_file_prefix;
  int current_page = 1;
  double page_scale = 0;
  int x_offset = 0, y_offset = 0;
  int zoom = 0;
  int scroll_step = 10;
  int quadrant_shift = 0;
  bool thumbs_scrollable = false;
  int last_synced_page = 0;
  bool glass_cursor_on = false;
  int click_handler_id = 0;
  // The page rectangle of the last paint, client pixels of the page area.
  int Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
};

struct SysData {
  ToolkitSettings settings;
  RunTimeSettings run_time;
  ToolkitRecords records;
  PrintJobState print_job;
  PreviewState preview;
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
