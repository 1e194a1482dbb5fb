// The global event handlers: the mouse messages of the toolkit's windows in
// the platform's terms, and the last mouse position.

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

#include "toolkit/registry.h"
#include "toolkit/widgets.h"

namespace toolkit {

namespace internal {
namespace {

Message current;

Handle handleOf(const QWidget* widget) { return reinterpret_cast<Handle>(widget); }

// The widget whose client coordinates a handle's messages carry.
const QWidget* clientOf(Handle handle, const QWidget* fallback) {
  if (Window* w = windowOfHandle(handle)) return w->client();
  return handle ? reinterpret_cast<const QWidget*>(handle) : fallback;
}

std::intptr_t pointParameter(QPoint at) {
  return static_cast<std::intptr_t>((at.x() & 0xFFFF) | ((at.y() & 0xFFFF) << 16));
}

// A window's scroll bars lie outside its client area, as on the platform
// where they are the window's frame: pressing them scrolls, and no button
// or move message of the window's client area comes of it.
bool isScrollBar(const QWidget* widget) {
  const auto* frame = dynamic_cast<const WindowWidget*>(widget->parentWidget());
  return frame && (frame->scrollBar(SB_HORZ) == widget || frame->scrollBar(SB_VERT) == widget);
}

void dispatch(const Message& message) {
  auto& handlers = TK_SYSDATA.records.event_handlers;
  if (handlers.empty()) return;
  // A copy: a handler may remove itself or others.
  const auto running = handlers;
  const Message previous = current;
  for (const auto& handler : running) {
    current = message;
    if (handler.action) handler.action();
  }
  current = previous;
}

// One mouse message to the window or control that holds widget, at a global
// position.
void mouseMessage(unsigned code, const QWidget* widget, QPointF global, std::intptr_t wParam) {
  const Handle target = handleOfWidget(widget);
  if (!target) return;
  const QPoint at = clientOf(target, widget)->mapFromGlobal(global.toPoint());
  ToolkitSettings& settings = TK_SYSDATA.settings;
  settings.mouse_col = at.x();
  settings.mouse_row = at.y();
  dispatch({target, code, wParam, pointParameter(at)});
}

class EventFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
        // Moves are taken where every one of them arrives: at the window.
        if (watched->isWindowType()) moved(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType()) button(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static void moved(QWindow* window, QMouseEvent* event) {
    for (const auto& w : TK_SYSDATA.records.windows) {
      QWidget* top = w->widget.get();
      if (!top || !top->isWindow() || top->windowHandle() != window) continue;
      const QPoint inside = top->mapFromGlobal(event->globalPosition().toPoint());
      const QWidget* under = top->childAt(inside);
      if (!under) under = top;
      const Handle over = handleOfWidget(under);
      if (Window* holder = windowOfWidget(under)) {
        dispatch({handleOf(holder->widget.get()), WM_SETCURSOR, over, 0});
      }
      if (!isScrollBar(under)) mouseMessage(WM_MOUSEMOVE, under, event->globalPosition(), 0);
      return;
    }
  }

  void button(QWidget* widget, QMouseEvent* event) {
    // A press that the widget leaves goes on to its parents: one message.
    if (event->type() == last_type_ && event->timestamp() == last_time_ &&
        event->globalPosition() == last_at_) {
      return;
    }
    last_type_ = event->type();
    last_time_ = event->timestamp();
    last_at_ = event->globalPosition();
    // Remembered above, so that the press a disabled bar passes on to its
    // window is not taken as a press of the window either.
    if (isScrollBar(widget)) return;
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    unsigned code = 0;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (left) code = WM_LBUTTONDOWN;
        if (right) code = WM_RBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        if (left) code = WM_LBUTTONUP;
        if (right) code = WM_RBUTTONUP;
        break;
      default:
        if (left) code = WM_LBUTTONDBLCLK;
        break;
    }
    if (code) mouseMessage(code, widget, event->globalPosition(), left ? 1 : 2);
  }

  QEvent::Type last_type_ = QEvent::None;
  quint64 last_time_ = 0;
  QPointF last_at_;
};

}  // namespace

void installEventFilter() {
  static QPointer<EventFilter> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new EventFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

Window* windowOfWidget(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    for (const auto& w : TK_SYSDATA.records.windows) {
      if (w->widget.get() == at) return w.get();
    }
  }
  return nullptr;
}

Handle handleOfWidget(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    for (const auto& w : TK_SYSDATA.records.windows) {
      if (w->widget.get() == at || w->client() == at) return handleOf(w->widget.get());
      for (const auto& c : w->controls) {
        // A toolbar's buttons are parts of the toolbar.
        if (c->widget == at && c->kind != ControlKind::ToolButton) return handleOf(at);
      }
    }
  }
  return 0;
}

}  // namespace internal

int installEventHandler(Action handler) {
  internal::installEventFilter();
  ToolkitRecords& r = internal::TK_SYSDATA.records;
  const int id = r.next_handler_id++;
  r.event_handlers.push_back({id, std::move(handler)});
  return id;
}

bool removeEventHandler(int id) {
  auto& handlers = internal::TK_SYSDATA.records.event_handlers;
  return std::erase_if(handlers, [id](const auto& h) { return h.id == id; }) > 0;
}

const Message& currentMessage() { return internal::current; }

bool isToolkitHandle(Handle handle) {
  if (!handle) return false;
  for (const auto& w : internal::TK_SYSDATA.records.windows) {
    if (reinterpret_cast<Handle>(w->widget.get()) == handle) return true;
    for (const auto& c : w->controls) {
      if (reinterpret_cast<Handle>(c->widget) == handle) return true;
    }
  }
  return false;
}

}  // namespace toolkit
