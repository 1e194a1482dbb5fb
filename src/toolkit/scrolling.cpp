// Window handles, the scroll bars of windows with a virtual size, and the
// pointer over a window: where it is, and which cursor it shows.

#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

#include "platform/text/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/widgets.h"

namespace toolkit {

namespace internal {

Window* windowOfHandle(Handle handle) {
  if (!handle) return nullptr;
  for (const auto& w : TK_SYSDATA.records.windows) {
    if (reinterpret_cast<Handle>(w->widget.get()) == handle) return w.get();
  }
  return nullptr;
}

namespace {

// The widget that shows a window's client area or a control.
QWidget* clientOfHandle(Handle handle) {
  if (Window* w = windowOfHandle(handle)) return w->client();
  for (const auto& w : TK_SYSDATA.records.windows) {
    for (const auto& c : w->controls) {
      if (reinterpret_cast<Handle>(c->widget) == handle) return c->widget;
    }
  }
  return nullptr;
}

QScrollBar* barOf(Handle window, int bar) {
  Window* w = windowOfHandle(window);
  return w ? w->frame()->scrollBar(bar) : nullptr;
}

QCursor cursorNamed(const std::string& name) {
  const QString resource = QStringLiteral(":/cursors/") + platform::text::toQString(name);
  QPixmap picture(QFile::exists(resource) ? resource : platform::text::toQString(name));
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(picture, 0, 0);
}

}  // namespace
}  // namespace internal

Handle windowHandle(const std::string& window) {
  Window* w = internal::findWindow(window);
  return w ? reinterpret_cast<Handle>(w->widget.get()) : 0;
}

Handle controlHandle(const std::string& window, const std::string& control) {
  QWidget* widget = internal::controlWidget(window, control);
  return reinterpret_cast<Handle>(widget);
}

bool SetScrollRange(Handle window, int bar, int min, int max) {
  QScrollBar* b = internal::barOf(window, bar);
  if (!b) return false;
  b->setRange(min, max);
  return true;
}

bool GetScrollRange(Handle window, int bar, int* min, int* max) {
  QScrollBar* b = internal::barOf(window, bar);
  if (!b) return false;
  if (min) *min = b->minimum();
  if (max) *max = b->maximum();
  return true;
}

int SetScrollPos(Handle window, int bar, int position) {
  QScrollBar* b = internal::barOf(window, bar);
  if (!b) return 0;
  const int previous = b->value();
  b->setValue(position);
  return previous;
}

int GetScrollPos(Handle window, int bar) {
  QScrollBar* b = internal::barOf(window, bar);
  return b ? b->value() : 0;
}

bool EnableScrollBar(Handle window, int bars, int arrows) {
  bool any = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (bars != SB_BOTH && bars != bar) continue;
    if (QScrollBar* b = internal::barOf(window, bar)) {
      b->setEnabled(arrows != ESB_DISABLE_BOTH);
      any = true;
    }
  }
  return any;
}

bool IsScrollBarEnabled(Handle window, int bar) {
  QScrollBar* b = internal::barOf(window, bar);
  return b && b->isEnabled();
}

void SendScrollMessage(Handle window, int bar, int code, int position) {
  Window* w = internal::windowOfHandle(window);
  QScrollBar* b = w ? w->frame()->scrollBar(bar) : nullptr;
  if (!b) return;
  const WindowOptions& o = w->options;
  int target = b->value();
  const Action* handler = nullptr;
  if (bar == SB_VERT) {
    switch (code) {
      case SB_LINEDOWN: target += 1; handler = &o.scrolldown; break;
      case SB_LINEUP: target -= 1; handler = &o.scrollup; break;
      case SB_PAGEUP: target -= w->frame()->verticalPage(); handler = &o.vscrollbox; break;
      case SB_PAGEDOWN: target += w->frame()->verticalPage(); handler = &o.vscrollbox; break;
      case SB_TOP: target = 0; handler = &o.vscrollbox; break;
      case SB_BOTTOM: target = b->maximum(); handler = &o.vscrollbox; break;
      case SB_THUMBPOSITION: target = position; handler = &o.vscrollbox; break;
      default: return;
    }
  } else {
    switch (code) {
      case SB_LINERIGHT: target += 1; handler = &o.scrollright; break;
      case SB_LINELEFT: target -= 1; handler = &o.scrollleft; break;
      case SB_PAGELEFT: target -= 20; handler = &o.hscrollbox; break;
      case SB_PAGERIGHT: target += 20; handler = &o.hscrollbox; break;
      case SB_THUMBPOSITION: target = position; handler = &o.hscrollbox; break;
      default: return;  // the ends of a horizontal bar, and dragging, change nothing
    }
  }
  b->setValue(std::clamp(target, b->minimum(), b->maximum()));
  for (const auto& c : w->controls) internal::placeControl(*w, *c);
  internal::runEvent(w->name, *handler);
}

bool InvalidateRect(Handle window) {
  QWidget* widget = internal::clientOfHandle(window);
  if (!widget) return false;
  widget->update();
  return true;
}

ClientPoint cursorClientPosition(Handle window) {
  QWidget* widget = internal::clientOfHandle(window);
  if (!widget) return {};
  const QPoint at = widget->mapFromGlobal(QCursor::pos());
  return {at.x(), at.y()};
}

void setWindowCursor(Handle window, const std::string& cursor) {
  QWidget* widget = internal::clientOfHandle(window);
  if (!widget) return;
  if (cursor.empty()) widget->unsetCursor();
  else widget->setCursor(internal::cursorNamed(cursor));
}

}  // namespace toolkit
