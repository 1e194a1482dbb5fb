#pragma once
// The toolkit's records of windows and controls, and the lookups by name
// that every operation goes through. Internal to the toolkit and to the
// layers that build windows of their own kinds on it.

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

class QEventLoop;
class QShortcut;

namespace toolkit {

enum class WindowKind { Main, Child, Modal, SplitChild };

enum class ControlKind {
  Label, TextBox, Button, Spinner, RadioGroup, ComboBox, Frame, CheckBox, Image,
  SplitBox, ToolBar, ToolButton,
};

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
  Action action;              // buttons: the press; text boxes: Enter; images: a click
  Action onchange;
  QRect place;                // col, row, width, height in the window's virtual area
  platform::gdi::Handle bitmap = 0;  // an image's bitmap, owned by the control

  Control() = default;
  Control(std::string n, ControlKind k) : name(std::move(n)), kind(k) {}
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
};

struct HotKey {
  int id = 0;
  int modifiers = 0;
  int key = 0;
  Action action;
  QShortcut* shortcut = nullptr;  // owned by the window's widget
};

namespace internal {
class WindowWidget;
}

struct Window {
  std::string name;
  WindowKind kind = WindowKind::Child;
  WindowOptions options;
  WidgetOwner widget;
  std::vector<std::unique_ptr<Control>> controls;  // in order of creation
  std::vector<HotKey> hotkeys;
  bool activated = false;
  std::string owner;          // a split child: the window whose split box holds it
  Control* open_splitbox = nullptr;  // while defining: the split box, the toolbar
  Control* open_toolbar = nullptr;
  std::vector<Window*> disabled_by_modal;  // a modal window: what it disabled

  internal::WindowWidget* frame() const;  // the widget as the toolkit's window widget
  QWidget* client() const;      // where controls live and painting happens
};

struct EventLoop {
  std::vector<std::string> windows;  // ends when none of them is defined
  QEventLoop* loop = nullptr;
};

namespace internal {

// Lookups without regard to case. The find forms answer nullptr; the get
// forms end the program through MSGTKERROR when the name is not defined.
Window* findWindow(const std::string& name);
// The icon of the resources under that name (Windows-1252): one picture
// ":/NAME", or a folder ":/NAME/" of one picture per size.
QIcon iconResource(const std::string& name);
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
// Runs the named action of a control (looked up again, so that a released
// control is never reached).
void runControlAction(const std::string& window, const std::string& control, Action Control::*which);

// The window or control behind a handle; nullptr when it is none.
Window* windowOfHandle(Handle handle);
// The toolkit window whose client area or frame holds a widget (the
// innermost, so a split child rather than its owner); nullptr when none.
Window* windowOfWidget(const QWidget* widget);
// The handle of the control or window that a widget belongs to: the
// innermost registered control or window containing it (a toolbar's button
// counts as its toolbar); 0 when none.
Handle handleOfWidget(const QWidget* widget);

// Places a control in its window's client area at its virtual place less
// the window's scroll positions.
void placeControl(const Window& window, Control& control);

// Installs the application event filter that feeds the global event
// handlers, the mouse position and the scroll wheel (once per application).
void installEventFilter();

// Runs the window's release action and releases it; releasing the main
// window ends the program (endProgram).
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
