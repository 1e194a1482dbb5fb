// Windows: the registry, definitions, activation with its event loops,
// hot keys, methods and the end of the program.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QDialog>
#include <QShortcut>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "errors/errors.h"
#include "platform/images/images.h"
#include "platform/system/end_signals.h"
#include "platform/text/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/widgets.h"

namespace toolkit {

using internal::TK_SYSDATA;

WidgetOwner& WidgetOwner::operator=(WidgetOwner&& other) noexcept {
  if (this != &other) {
    delete widget.data();
    widget = other.widget;
    other.widget = nullptr;
  }
  return *this;
}

WidgetOwner::~WidgetOwner() { delete widget.data(); }

Control::~Control() {
  if (bitmap) platform::gdi::DeleteObject(bitmap);
}

internal::WindowWidget* Window::frame() const {
  return static_cast<internal::WindowWidget*>(widget.get());
}

QWidget* Window::client() const {
  internal::WindowWidget* w = frame();
  return w ? w->client() : nullptr;
}

namespace internal {
namespace {

ToolkitRecords& records() { return TK_SYSDATA.records; }

// Each picture is read in the format its bytes name. Left to find the
// format itself, Qt's image reader loads every image plugin installed (TIFF,
// WebP, MNG... and their libraries) to ask each one, which cost the first
// window more start-up time than all the rest of it.
void addPicture(QIcon& icon, const QString& file) {
  const QImage picture = platform::images::readPicture(file);
  if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
}

}  // namespace

QIcon iconResource(const std::string& name) {
  // A resource is either one picture ":/NAME" or a folder ":/NAME/" holding
  // one picture per size.
  QString path = QStringLiteral(":/") + platform::text::toQString(name);
  QDir folder(path);
  QIcon icon;
  if (folder.exists()) {
    for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
      addPicture(icon, folder.filePath(file));
    }
  } else {
    addPicture(icon, path);
  }
  return icon;
}

namespace {

Qt::WindowFlags windowFlags(const WindowOptions& o) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (o.nocaption) return flags | Qt::FramelessWindowHint;
  flags |= Qt::WindowTitleHint;
  if (o.topmost) flags |= Qt::WindowStaysOnTopHint;
  // A caption's buttons come with its system menu, as on the platform:
  // without one a window has none, whatever it says of each.
  if (o.nosysmenu) return flags;
  flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!o.nominimize) flags |= Qt::WindowMinimizeButtonHint;
  if (!o.nomaximize && !o.nosize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

std::optional<QKeyCombination> qtKey(int modifiers, int key) {
  Qt::KeyboardModifiers mods;
  if (modifiers & MOD_ALT) mods |= Qt::AltModifier;
  if (modifiers & MOD_CONTROL) mods |= Qt::ControlModifier;
  if (modifiers & MOD_SHIFT) mods |= Qt::ShiftModifier;
  Qt::Key k;
  if (key >= 'A' && key <= 'Z') {
    k = static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
  } else if (key >= '0' && key <= '9') {
    k = static_cast<Qt::Key>(Qt::Key_0 + (key - '0'));
  } else if (key >= VK_F1 && key <= VK_F1 + 23) {
    k = static_cast<Qt::Key>(Qt::Key_F1 + (key - VK_F1));
  } else {
    switch (key) {
      case VK_BACK: k = Qt::Key_Backspace; break;
      case VK_TAB: k = Qt::Key_Tab; break;
      case VK_RETURN: k = Qt::Key_Return; break;
      case VK_ESCAPE: k = Qt::Key_Escape; break;
      case VK_SPACE: k = Qt::Key_Space; break;
      case VK_PRIOR: k = Qt::Key_PageUp; break;
      case VK_NEXT: k = Qt::Key_PageDown; break;
      case VK_END: k = Qt::Key_End; break;
      case VK_HOME: k = Qt::Key_Home; break;
      case VK_LEFT: k = Qt::Key_Left; break;
      case VK_UP: k = Qt::Key_Up; break;
      case VK_RIGHT: k = Qt::Key_Right; break;
      case VK_DOWN: k = Qt::Key_Down; break;
      case VK_INSERT: k = Qt::Key_Insert; break;
      case VK_DELETE: k = Qt::Key_Delete; break;
      case VK_MULTIPLY: k = Qt::Key_Asterisk; mods |= Qt::KeypadModifier; break;
      case VK_ADD: k = Qt::Key_Plus; mods |= Qt::KeypadModifier; break;
      case VK_SUBTRACT: k = Qt::Key_Minus; mods |= Qt::KeypadModifier; break;
      default: return std::nullopt;
    }
  }
  return QKeyCombination(mods, k);
}

Handle handleOf(const Window& w) { return reinterpret_cast<Handle>(w.widget.get()); }

// A key bound both in a window and in a split child inside it: the binding
// of the innermost window holding the keyboard focus wins.
// Runs the hot key that matches from the window holding the focus outwards
// through its owners, within the active window; false when none matches.
template <typename Matches>
bool runInnermost(Matches matches) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) focus = QApplication::activeWindow();
  if (!focus) return false;
  const QWidget* active = focus->window();
  for (Window* w = windowOfWidget(focus); w && w->widget.get()->window() == active;
       w = w->owner.empty() ? nullptr : findWindow(w->owner)) {
    for (const HotKey& h : w->hotkeys) {
      if (matches(h)) {
        runEvent(w->name, h.action);
        return true;
      }
    }
  }
  return false;
}

void runInnermostHotKey(int modifiers, int key) {
  runInnermost([modifiers, key](const HotKey& h) { return h.modifiers == modifiers && h.key == key; });
}

// Hot keys of the numeric keypad, and its Enter as Return, are taken from
// the key presses: Qt's shortcuts on X11 and Wayland see a keypad key
// without its keypad modifier, so a shortcut for it never fires there, and
// one for the plain key would take the main keyboard's key as well.
class KeypadHotKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* press = static_cast<const QKeyEvent*>(event);
    if (!(press->modifiers() & Qt::KeypadModifier)) return false;
    const QKeyCombination pressed = press->key() == Qt::Key_Enter
                                        ? QKeyCombination(press->modifiers() & ~Qt::KeypadModifier, Qt::Key_Return)
                                        : QKeyCombination(press->modifiers(), Qt::Key(press->key()));
    return runInnermost([pressed](const HotKey& h) { return qtKey(h.modifiers, h.key) == pressed; });
  }
};

void watchKeypadHotKeys() {
  static QPointer<KeypadHotKeys> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new KeypadHotKeys(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

void restoreAfterModal(Window& modal) {
  ToolkitSettings& s = TK_SYSDATA.settings;
  for (Window* w : modal.disabled_by_modal) {
    if (std::any_of(records().windows.begin(), records().windows.end(),
                    [w](const auto& other) { return other.get() == w; })) {
      w->widget.get()->setEnabled(true);
    }
  }
  modal.disabled_by_modal.clear();
  if (s.modal_window == handleOf(modal)) {
    s.modal_active = false;
    s.modal_window = 0;
  }
}

void checkLoops() {
  for (EventLoop* loop : records().loops) {
    bool anyLeft = std::any_of(loop->windows.begin(), loop->windows.end(),
                               [](const std::string& name) { return findWindow(name) != nullptr; });
    if (!anyLeft && loop->loop) loop->loop->quit();
  }
}

// Answers the modal dialogs that are waiting for the user (a message box,
// the save dialog, the progress of a save) as their Cancel does, so that
// the loops under them can end.
void answerModalDialogs() {
  QWidget* last = nullptr;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || modal == last) break;
    last = modal;
    dialog->reject();
  }
}

}  // namespace

void endProgram() {
  ToolkitRecords& r = records();
  if (r.ending) return;
  r.ending = true;
  // Release actions first, while every window still exists; each runs
  // once: the windows are released without them as their loops end.
  std::vector<std::pair<std::string, Action>> releases;
  for (const auto& w : r.windows) {
    if (w->activated && w->options.release) releases.emplace_back(w->name, w->options.release);
    w->activated = false;
  }
  for (const auto& [name, action] : releases) runEvent(name, action);
  for (const auto& w : r.windows) {
    if (QWidget* widget = w->widget.get(); widget && widget->isWindow()) widget->hide();
  }
  answerModalDialogs();
  for (EventLoop* loop : r.loops) {
    if (loop->loop) loop->loop->quit();
  }
}

bool programEnding() { return records().ending; }

void releaseWindow(const std::string& name) {
  Window& window = getWindow(name);
  // The main window goes last, once the loops it runs under have ended.
  if (window.kind == WindowKind::Main && !records().ending) {
    endProgram();
    return;
  }
  std::string realName = window.name;
  if (window.activated && window.options.release) runEvent(realName, window.options.release);

  // Split children go with the window whose split box holds them.
  std::vector<std::string> children;
  for (const auto& w : records().windows) {
    if (w->kind == WindowKind::SplitChild && sameName(w->owner, realName)) children.push_back(w->name);
  }
  for (const std::string& child : children) {
    if (findWindow(child)) releaseWindow(child);
  }
  if (Window* still = findWindow(realName); still && still->kind == WindowKind::Modal) {
    restoreAfterModal(*still);
  }

  auto& list = records().windows;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& w) { return sameName(w->name, realName); });
  if (it == list.end()) return;  // the release action released it already
  std::unique_ptr<Window> gone = std::move(*it);
  list.erase(it);
  std::erase(records().open_definitions, gone.get());
  // The widget may be inside one of its own events (a button that releases
  // its window): it goes when control is back in the event loop.
  if (QWidget* w = gone->widget.get()) {
    gone->widget.widget = nullptr;
    w->hide();
    w->deleteLater();
  }
  checkLoops();
}

Handle suspendModal() {
  ToolkitSettings& settings = TK_SYSDATA.settings;
  if (!settings.modal_active) return 0;
  const Handle modal = settings.modal_window;
  settings.modal_active = false;
  settings.modal_window = 0;
  if (Window* w = windowOfHandle(modal)) w->widget.get()->setEnabled(false);
  return modal;
}

void resumeModal(Handle modal) {
  Window* m = windowOfHandle(modal);
  if (!m) return;
  for (const auto& w : records().windows) {
    if (w.get() == m || w->kind == WindowKind::SplitChild) continue;
    QWidget* widget = w->widget.get();
    if (widget->isEnabled()) {
      widget->setEnabled(false);
      if (std::find(m->disabled_by_modal.begin(), m->disabled_by_modal.end(), w.get()) ==
          m->disabled_by_modal.end()) {
        m->disabled_by_modal.push_back(w.get());
      }
    }
  }
  QWidget* widget = m->widget.get();
  widget->setEnabled(true);
  widget->activateWindow();
  widget->setFocus(Qt::OtherFocusReason);
  ToolkitSettings& settings = TK_SYSDATA.settings;
  settings.modal_active = true;
  settings.modal_window = modal;
}

bool sameName(const std::string& a, const std::string& b) {
  return platform::text::toUpper(a) == platform::text::toUpper(b);
}

Window* findWindow(const std::string& name) {
  for (const auto& w : records().windows) {
    if (sameName(w->name, name)) return w.get();
  }
  return nullptr;
}

Control* findControl(const Window& window, const std::string& name) {
  for (const auto& c : window.controls) {
    if (sameName(c->name, name)) return c.get();
  }
  return nullptr;
}

Window& getWindow(const std::string& name) {
  Window* w = findWindow(name);
  if (!w) errors::MSGTKERROR("Window: " + name + " is not defined. Program terminated");
  return *w;
}

Control& getControl(const std::string& window, const std::string& name) {
  Window& w = getWindow(window);
  Control* c = findControl(w, name);
  if (!c) {
    errors::MSGTKERROR("Control: " + name + " Of " + window + " is not defined. Program terminated");
  }
  return *c;
}

Window& parentForDefinition(const std::string& window, const std::string& control) {
  if (!window.empty()) return getWindow(window);
  if (records().open_definitions.empty()) {
    errors::MSGTKERROR("Control: " + control +
                       " has no window (no window definition is open). Program terminated");
  }
  return *records().open_definitions.back();
}

Control& addControl(Window& window, std::unique_ptr<Control> control) {
  if (findControl(window, control->name)) {
    errors::MSGTKERROR("Control: " + control->name + " Of " + window.name +
                       " is already defined. Program terminated");
  }
  window.controls.push_back(std::move(control));
  return *window.controls.back();
}

QWidget* windowWidget(const std::string& window) {
  Window* w = findWindow(window);
  return w ? w->widget.get() : nullptr;
}

QWidget* controlWidget(const std::string& window, const std::string& control) {
  Window* w = findWindow(window);
  if (!w) return nullptr;
  Control* c = findControl(*w, control);
  return c ? c->widget : nullptr;
}

void runEvent(const std::string& window, const Action& action) {
  if (!action) return;
  // A copy: the action may release the window whose record holds it.
  Action running = action;
  std::string previous = TK_SYSDATA.settings.event_window;
  TK_SYSDATA.settings.event_window = window;
  running();
  TK_SYSDATA.settings.event_window = previous;
}

void releaseAll() {
  auto& r = records();
  r.open_definitions.clear();
  for (EventLoop* loop : r.loops) {
    if (loop->loop) loop->loop->quit();
  }
  // Children before their owners; each owner deletes what Qt parents to it.
  while (!r.windows.empty()) r.windows.pop_back();
}

void makeDefaultButton(QWidget* button) {
  auto* push = qobject_cast<QPushButton*>(button);
  if (!push) return;
  for (QPushButton* other : push->window()->findChildren<QPushButton*>()) {
    if (other != push && other->isDefault()) other->setDefault(false);
  }
  push->setDefault(true);
}

void enterMovesFocus(QWidget* from) {
  QWidget* next = from->nextInFocusChain();
  while (next && next != from) {
    if (next->window() == from->window() && (next->focusPolicy() & Qt::TabFocus) &&
        next->isEnabled() && next->isVisible()) {
      break;
    }
    next = next->nextInFocusChain();
  }
  if (!next || next == from) return;
  if (qobject_cast<QPushButton*>(next)) {
    next->setFocus(Qt::OtherFocusReason);
    makeDefaultButton(next);
  } else {
    next->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->selectAll();  // as Tab does
  }
}

void DEFINEWINDOW(const WindowOptions& o) {
  TK_PROCEDURE("_DEFINEWINDOW");
  if (findWindow(o.name)) {
    errors::MSGTKERROR("Window: " + o.name + " is already defined. Program terminated");
  }
  Window* main = nullptr;
  for (const auto& w : records().windows) {
    if (w->kind == WindowKind::Main) main = w.get();
  }
  if (o.main && main) {
    errors::MSGTKERROR("Main Window: " + o.name + ": a main window is already defined (" +
                       main->name + "). Program terminated");
  }
  if (!o.main && !main) {
    errors::MSGTKERROR("Window: " + o.name +
                       ": the main window must be defined first. Program terminated");
  }
  Window* owner = nullptr;
  if (o.splitchild) {
    owner = records().open_definitions.empty() ? nullptr : records().open_definitions.back();
    if (!owner || !owner->open_splitbox) {
      errors::MSGTKERROR("Window: " + o.name +
                         ": a split child needs an open split box. Program terminated");
    }
  }

  auto window = std::make_unique<Window>();
  window->name = o.name;
  window->kind = o.main ? WindowKind::Main
                 : o.splitchild ? WindowKind::SplitChild
                 : o.modal ? WindowKind::Modal
                           : WindowKind::Child;
  window->options = o;

  auto* widget = new WindowWidget(o.splitchild ? nullptr : main ? main->widget.get() : nullptr,
                                  !o.splitchild);
  window->widget = WidgetOwner(widget);
  if (!o.splitchild) {
    widget->setWindowFlags(windowFlags(o));
    widget->setWindowTitle(platform::text::toQString(o.title));
  }
  widget->setAttribute(Qt::WA_AlwaysShowToolTips, !TK_SYSDATA.settings.balloon_tooltips);
  widget->setMouseTracking(true);
  if (o.backcolor) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(o.backcolor->red, o.backcolor->green, o.backcolor->blue));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  }
  if (!o.icon.empty()) widget->setWindowIcon(iconResource(o.icon));
  if (!o.splitchild) widget->move(o.col, o.row);
  widget->setOuterSize(QSize(o.width, o.height));
  if (o.nosize && !o.splitchild) widget->setFixedSize(widget->size());
  widget->setVirtualSize(QSize(o.virtual_width, o.virtual_height));
  widget->setRowHeight(o.row_height);
  if (o.splitchild) {
    // A split child's paint covers its whole client area: what a paint
    // leaves undrawn keeps the picture of the paint before.
    if (o.paint) widget->client()->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setFocusPolicy(Qt::ClickFocus);
    window->owner = owner->name;
  }

  std::string name = o.name;
  widget->onClose = [name] {
    Window* w = findWindow(name);
    if (!w) return;
    if (w->options.onclose) {
      runEvent(w->name, w->options.onclose);
    } else if (TK_SYSDATA.settings.interactive_close >= 1) {
      DOMETHOD(name, "Release");
    }
  };
  widget->onPaint = [name] {
    if (Window* w = findWindow(name)) runEvent(w->name, w->options.paint);
  };
  widget->onScroll = [name](int bar, int code, int position) {
    if (Window* w = findWindow(name)) SendScrollMessage(handleOf(*w), bar, code, position);
  };

  Window* made = window.get();
  records().open_definitions.push_back(made);
  records().windows.push_back(std::move(window));
  if (o.splitchild) {
    auto* box = static_cast<SplitBoxWidget*>(owner->open_splitbox->widget);
    box->addBand(QString(), widget);
  }
  installEventFilter();
}

void ENDWINDOW() {
  TK_PROCEDURE("_ENDWINDOW");
  if (records().open_definitions.empty()) {
    errors::MSGTKERROR("Window: no window definition is open. Program terminated");
  }
  records().open_definitions.pop_back();
}

void DEFINEHOTKEY(const std::string& window, int modifiers, int key, Action action) {
  TK_PROCEDURE("_DEFINEHOTKEY");
  Window& w = parentForDefinition(window, "HotKey");
  std::optional<QKeyCombination> combination = qtKey(modifiers, key);
  if (!combination) return;  // a key this platform has no name for
  for (const HotKey& h : w.hotkeys) {
    if (h.modifiers == modifiers && h.key == key) {
      errors::MSGTKERROR("HotKey: already defined in window " + w.name + ". Program terminated");
    }
  }
  HotKey hotkey;
  hotkey.id = records().next_hotkey_id++;
  hotkey.modifiers = modifiers;
  hotkey.key = key;
  hotkey.action = std::move(action);
  // A window shortcut is live only while its window is the active one, so
  // the key keeps its own meaning in every other window; a split child's
  // only while it holds the focus.
  const bool keypad = (combination->keyboardModifiers() & Qt::KeypadModifier) != 0;
  if (keypad || key == VK_RETURN) watchKeypadHotKeys();
  if (!keypad) {
    std::string name = w.name;
    int id = hotkey.id;
    auto* shortcut = new QShortcut(QKeySequence(*combination), w.widget.get());
    shortcut->setContext(w.kind == WindowKind::SplitChild ? Qt::WidgetWithChildrenShortcut
                                                          : Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [name, id] {
      Window* win = findWindow(name);
      if (!win) return;
      const auto found = std::find_if(win->hotkeys.begin(), win->hotkeys.end(),
                                      [id](const HotKey& h) { return h.id == id; });
      // The action may release the window, and its hot keys with it.
      if (found != win->hotkeys.end()) runEvent(win->name, found->action);
    });
    QObject::connect(shortcut, &QShortcut::activatedAmbiguously,
                     [modifiers, key] { runInnermostHotKey(modifiers, key); });
    hotkey.shortcut = shortcut;
  }
  w.hotkeys.push_back(std::move(hotkey));
}

void ACTIVATEWINDOW(const std::vector<std::string>& names, ActivateOptions options) {
  TK_PROCEDURE("_ACTIVATEWINDOW");
  std::vector<std::string> set;
  bool withMain = false;
  for (const std::string& n : names) {
    Window& w = getWindow(n);
    if (w.activated) errors::MSGTKERROR("Window: " + w.name + " already active. Program terminated");
    set.push_back(w.name);
    withMain = withMain || w.kind == WindowKind::Main;
  }
  const QPointer<QWidget> caller = QApplication::activeWindow();
  for (const std::string& n : set) {
    Window& w = getWindow(n);
    w.activated = true;
    WindowWidget* widget = w.frame();
    if (w.kind == WindowKind::Modal) {
      ToolkitSettings& settings = TK_SYSDATA.settings;
      for (const auto& other : records().windows) {
        if (other.get() == &w || other->kind == WindowKind::SplitChild) continue;
        if (other->widget.get()->isEnabled()) {
          other->widget.get()->setEnabled(false);
          w.disabled_by_modal.push_back(other.get());
        }
      }
      settings.modal_active = true;
      settings.modal_window = handleOf(w);
    }
    if (!w.options.visible) continue;
    widget->show();
    widget->setOuterSize(QSize(w.options.width, w.options.height));
    widget->activateWindow();
  }
  for (const std::string& n : set) {
    if (Window* w = findWindow(n)) runEvent(w->name, w->options.init);
  }
  for (const std::string& n : set) {
    Window* w = findWindow(n);
    if (!w || !w->options.visible) continue;
    for (const auto& c : w->controls) {
      QWidget* cw = c->widget;
      if ((cw->focusPolicy() & Qt::TabFocus) && cw->isEnabled() && cw->isVisibleTo(w->widget.get())) {
        cw->setFocus(Qt::TabFocusReason);
        makeDefaultButton(cw);
        break;
      }
    }
  }
  if (options.nowait) return;

  QEventLoop loop;
  EventLoop record{set, &loop};
  records().loops.push_back(&record);
  bool anyLeft = std::any_of(set.begin(), set.end(),
                             [](const std::string& n) { return findWindow(n) != nullptr; });
  // A program on its way out starts no loop: the windows of this set go
  // with the others.
  if (platform::EndSignals::received() != 0) endProgram();
  if (anyLeft && !records().ending) loop.exec();
  std::erase(records().loops, &record);
  if (records().ending) {
    // Out of every loop under it, the main window's set releases every
    // window: the caller of the outermost loop ends the program.
    if (withMain) releaseAll();
    return;
  }
  // The window that was active before the set takes the input again, as an
  // owner does when the windows over it go.
  if (caller && caller->isVisible() && caller->isEnabled()) caller->activateWindow();
}

}  // namespace internal

void DOMETHOD(const std::string& window, const std::string& method) {
  TK_PROCEDURE("DOMETHOD");
  Window& w = internal::getWindow(window);
  auto* widget = static_cast<internal::WindowWidget*>(w.widget.get());
  std::string m = platform::text::toUpper(method);
  if (m == "CENTER") {
    widget->centre();
    widget->setCentred(true);
  } else if (m == "RELEASE") {
    internal::releaseWindow(w.name);
  } else if (m == "SHOW") {
    widget->show();
    if (widget->isWindow()) {
      widget->setOuterSize(widget->outerSize());
      widget->activateWindow();
    }
  } else if (m == "TOFRONT") {
    // A shown window that the user minimised or put behind another comes
    // back in front of the others, active, as its button on a task bar
    // brings it.
    if (!widget->isWindow() || !widget->isVisible()) return;
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->raise();
    widget->activateWindow();
  } else if (m == "HIDE") {
    widget->hide();
  } else if (m == "ENABLE") {
    widget->setEnabled(true);
  } else if (m == "DISABLE") {
    widget->setEnabled(false);
  } else if (m == "SETFOCUS") {
    // The window itself takes the keyboard focus, in its activated window;
    // a disabled window takes neither.
    if (!widget->isEnabled()) return;
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
  }
}

bool ISWINDOWDEFINED(const std::string& window) { return internal::findWindow(window) != nullptr; }

bool ISCONTROLDEFINED(const std::string& window, const std::string& control) {
  Window* w = internal::findWindow(window);
  return w && internal::findControl(*w, control);
}

Value GETPROPERTY(const std::string& window, const std::string& property) {
  TK_PROCEDURE("GETPROPERTY");
  Window& w = internal::getWindow(window);
  QWidget* widget = w.widget.get();
  std::string p = platform::text::toUpper(property);
  if (p == "TITLE") return platform::text::fromQString(widget->windowTitle());
  if (p == "COL") return widget->frameGeometry().x();
  if (p == "ROW") return widget->frameGeometry().y();
  if (p == "WIDTH") return widget->frameGeometry().width();
  if (p == "HEIGHT") return widget->frameGeometry().height();
  if (p == "ENABLED") return widget->isEnabled();
  if (p == "VISIBLE") return widget->isVisible();
  if (p == "FOCUSED") {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
  }
  return Value();
}

void SETPROPERTY(const std::string& window, const std::string& property, const Value& value) {
  TK_PROCEDURE("SETPROPERTY");
  Window& w = internal::getWindow(window);
  internal::WindowWidget* widget = w.frame();
  std::string p = platform::text::toUpper(property);
  const int number = static_cast<int>(value.number());
  if (p == "TITLE") {
    widget->setWindowTitle(platform::text::toQString(value.text()));
  } else if (p == "COL") {
    widget->setCentred(false);
    widget->move(number, widget->frameGeometry().y());
  } else if (p == "ROW") {
    widget->setCentred(false);
    widget->move(widget->frameGeometry().x(), number);
  } else if (p == "WIDTH") {
    widget->setOuterSize(QSize(number, widget->frameGeometry().height()));
  } else if (p == "HEIGHT") {
    widget->setOuterSize(QSize(widget->frameGeometry().width(), number));
  }
}

void setWindowTitle(const std::string& window, const QString& title) {
  TK_PROCEDURE("SETPROPERTY");
  internal::getWindow(window).widget.get()->setWindowTitle(title);
}

const std::string& event_window() { return internal::TK_SYSDATA.settings.event_window; }

}  // namespace toolkit
