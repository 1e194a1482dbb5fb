#pragma once
// The toolkit's records of windows and controls, and the lookups by name
// that every operation goes through. Internal to the toolkit and to the
// layers that build windows of their own kinds on it.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

class QEventLoop;
class QShortcut;

namespace toolkit {

enum class WindowKind { Main, Child };

enum class ControlKind { Label, TextBox, Button };

// Deletes a widget that Qt has not already deleted.
struct WidgetOwner {
  QPointer<QWidget> widget;
  WidgetOwner() = default;
  explicit WidgetOwner(QWidget* w) : widget(w) {}
  WidgetOwner(WidgetOwner&&) noexcept = default;
  WidgetOwner& operator=(WidgetOwner&& other) noexcept;
  ~WidgetOwner();
  QWidget* get() const { return widget.data(); }
};

struct Control {
  std::string name;
  ControlKind kind;
  QWidget* widget = nullptr;  // owned by its window's widget
  Action action;              // buttons: the press; text boxes: Enter
  Action onchange;
};

struct HotKey {
  int id = 0;
  int modifiers = 0;
  int key = 0;
  Action action;
  QShortcut* shortcut = nullptr;  // owned by the window's widget
};

struct Window {
  std::string name;
  WindowKind kind = WindowKind::Child;
  WindowOptions options;
  WidgetOwner widget;
  std::vector<std::unique_ptr<Control>> controls;  // in order of creation
  std::vector<HotKey> hotkeys;
  bool activated = false;
};

struct EventLoop {
  std::vector<std::string> windows;  // ends when none of them is defined
  QEventLoop* loop = nullptr;
};

namespace internal {

// Lookups without regard to case. The find forms answer nullptr; the get
// forms end the program through MSGTKERROR when the name is not defined.
Window* findWindow(const std::string& name);
Control* findControl(const Window& window, const std::string& name);
Window& getWindow(const std::string& name);
Control& getControl(const std::string& window, const std::string& name);

// The window a control definition belongs to: the named one, or the open
// definition when the name is empty.
Window& parentForDefinition(const std::string& window, const std::string& control);

// Adds a control after checking that its name is new in the window.
Control& addControl(Window& window, std::unique_ptr<Control> control);

// The widgets behind a window and a control (for tests and for layers
// that draw or scroll them).
QWidget* windowWidget(const std::string& window);
QWidget* controlWidget(const std::string& window, const std::string& control);

// Runs an action as the event of a window: event_window names it meanwhile.
void runEvent(const std::string& window, const Action& action);

// Runs the window's release action and releases it; releasing the main
// window ends the process with exit code 0.
void releaseWindow(const std::string& name);

// Releases every window without running actions (end of process, tests).
void releaseAll();

// The font of a control: its own name and size, else the window's.
QFont controlFont(const Window& window, const std::string& fontname, int fontsize, bool bold,
                  bool italic);

// Makes a push button the default button of its window.
void makeDefaultButton(QWidget* button);

// Moves the focus on from a control as Enter does when enter_moves_focus is
// on: to the next tab stop, which becomes the default button when it is a
// push button.
void enterMovesFocus(QWidget* from);

bool sameName(const std::string& a, const std::string& b);

}  // namespace internal
}  // namespace toolkit
