#pragma once
// The services of the machine and the user that the program relies on:
// message boxes, the beep, screen metrics, the clock, the temporary folder
// and the save dialog. Everything reaches them through services(), the one seam that a
// test replaces (ScopedServices) to answer or read them while the real code
// path runs.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class BoxIcon { None, Information, Question, Warning, Stop };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct MessageBoxRequest {
  std::string text;   // Windows-1252 (UTF-8 when utf8)
  std::string title;  // Windows-1252 (UTF-8 when utf8); "" for an empty title
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  bool systemModal = true;
  // The texts are UTF-8: they name files, whose names may be in any script.
  bool utf8 = false;
  // The same message for the command's standard error, in its English
  // (UTF-8, without a title); "": the title and the text are written.
  std::string commandText = {};
};

struct ScreenMetrics {
  int width = 0;           // SM_CXSCREEN
  int height = 0;          // SM_CYSCREEN
  int captionHeight = 0;   // SM_CYCAPTION
  int frameHeight = 0;     // SM_CYFRAME
  int hScrollHeight = 0;   // SM_CYHSCROLL
  // Where windows are centred: the primary screen's available area in
  // desktop coordinates (it need not start at 0, 0). Empty: the whole
  // screen, width x height at 0, 0.
  int workLeft = 0;
  int workTop = 0;
  int workWidth = 0;
  int workHeight = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The save dialog: the file types offered, where it starts and what it
// asks. Texts are Windows-1252.
struct SaveDialogRequest {
  std::vector<std::pair<std::string, std::string>> types;  // description, pattern ("*.pdf")
  std::string title;     // "": the system's own
  std::string folder;    // where it starts; "": the current folder
  std::string fileName;  // the name it starts with
  int typeIndex = 1;     // the type chosen at first, 1-based
  // An extension added to a name typed without one: "" the chosen type's,
  // none: nothing is added.
  std::optional<std::string> defaultExtension;
  bool confirmOverwrite = true;  // asks before replacing a file
  // A dialog asked again starts at the former choice, a name of the file
  // system (its folder may be named in any script): its folder and file
  // name stand for folder and fileName.
  std::string startAt;
};

// A long piece of work in steps (the pages of a save or a print), shown
// while it runs with a way to stop it.
struct ProgressRequest {
  std::string title;       // Windows-1252
  std::string cancelText;  // Windows-1252: the button that stops the work
  int steps = 0;
};

class Progress {
 public:
  virtual ~Progress() = default;
  // Step step of the request's steps begins, described by label
  // (Windows-1252). False when the user has asked to stop: the work stops
  // before this step, and the steps already done are its to undo.
  virtual bool advance(int step, const std::string& label) = 0;
};

class Services {
 public:
  virtual ~Services() = default;
  // Shows a modal box owned by the active window and waits for the answer.
  virtual BoxAnswer messageBox(const MessageBoxRequest& request) = 0;
  virtual void beep() = 0;
  virtual ScreenMetrics screenMetrics() = 0;
  virtual LocalTime now() = 0;
  // $TMPDIR, else /tmp; always ending with '/'. A folder whose name
  // Windows-1252 cannot hold is given by a name that it can, which names
  // the same folder (/proc/self/fd/N/).
  virtual std::string tempFolder() = 0;
  // Shows the save dialog and waits; the chosen path as a name of the file
  // system (its bytes as the disk takes them, not a Windows-1252 text: a
  // folder may be named in any script), "" when cancelled.
  virtual std::string saveFileName(const SaveDialogRequest& request) = 0;
  // Shows the progress of a long piece of work until the result is
  // destroyed. By default nothing is shown and nothing stops the work.
  virtual std::unique_ptr<Progress> progress(const ProgressRequest& request);
};

// The services in force: the machine's own unless a ScopedServices is alive.
Services& services();

// The real services of this machine (Qt for boxes, beep and screen).
Services& machineServices();

// The services of the program run as a command, without a window: a box is
// written to standard error as "PROGRAM: TITLE: TEXT" (UTF-8, one line per
// line of the text; its command text instead, when it has one) and
// answered at once, Ok or No; the save dialog is
// never shown (cancelled); there is no beep. Progress, when switched on
// (standard error is a terminal), is one line "PROGRAM: page N of M"
// rewritten in place and cleared at the end; nothing stops the work. The screen, the clock and
// the temporary folder are the machine's.
class StandardErrorServices final : public Services {
 public:
  explicit StandardErrorServices(std::string program);
  BoxAnswer messageBox(const MessageBoxRequest& request) override;
  void beep() override {}
  ScreenMetrics screenMetrics() override { return machineServices().screenMetrics(); }
  LocalTime now() override { return machineServices().now(); }
  std::string tempFolder() override { return machineServices().tempFolder(); }
  std::string saveFileName(const SaveDialogRequest&) override { return {}; }
  std::unique_ptr<Progress> progress(const ProgressRequest& request) override;

  // Whether progress is written; off unless switched on.
  void showProgress(bool shown) { progressShown_ = shown; }

 private:
  class Line;
  void endProgressLine();
  std::string program_;
  bool progressShown_ = false;
  bool lineOpen_ = false;  // a progress line waits for its end
};

// Puts other services in force for its lifetime (tests, the command line).
class ScopedServices {
 public:
  explicit ScopedServices(Services& replacement);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services* previous_;
};

// Convenience forms used all over the program.
BoxAnswer messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                     BoxButtons buttons = BoxButtons::Ok);
void beep();

}  // namespace platform
