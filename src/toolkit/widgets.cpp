#include "toolkit/widgets.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "toolkit/registry.h"

namespace toolkit::internal {

WindowWidget::WindowWidget(QWidget* owner) : QWidget(owner, Qt::Window) {}

void WindowWidget::setOuterSize(QSize outer) {
  outer_ = outer;
  fitFrame();
}

void WindowWidget::fitFrame() {
  if (!outer_.isValid()) return;
  QRect inner = geometry();
  QRect whole = frameGeometry();
  frame_ = QMargins(inner.left() - whole.left(), inner.top() - whole.top(),
                    whole.right() - inner.right(), whole.bottom() - inner.bottom());
  QSize client(outer_.width() - frame_.left() - frame_.right(),
               outer_.height() - frame_.top() - frame_.bottom());
  if (size() != client) resize(client);
}

void WindowWidget::centre() {
  platform::ScreenMetrics screen = platform::services().screenMetrics();
  QRect whole = frameGeometry();
  move((screen.width - whole.width()) / 2, (screen.height - whole.height()) / 2);
}

void WindowWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  QRect inner = geometry();
  QRect whole = frameGeometry();
  QMargins frame(inner.left() - whole.left(), inner.top() - whole.top(),
                 whole.right() - inner.right(), whole.bottom() - inner.bottom());
  if (frame != frame_) {  // the window manager has framed the window
    fitFrame();
    if (centred_) centre();
  }
}

void WindowWidget::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The toolkit decides what closing means: the window is released (and
  // with the main window the program ends), so Qt must not hide it itself.
  event->ignore();
  if (onClose) onClose();
}

void WindowWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (onPaint) onPaint();
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  // Alt+F4 closes a window with a system menu, as the window manager does;
  // without one (as under a bare X server) this keeps the key working.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier &&
      (windowFlags() & Qt::WindowSystemMenuHint)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

QValidator::State Cp1252Validator::validate(QString& input, int& /*pos*/) const {
  for (QChar& c : input) {
    std::optional<unsigned char> byte = platform::text::fromUnicode(c.unicode());
    if (!byte) return Invalid;
    if (uppercase_) c = QChar(platform::text::toUnicode(platform::text::toUpper(*byte)));
  }
  return Acceptable;
}

void TextBoxWidget::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    QLineEdit::keyPressEvent(event);  // returnPressed, editingFinished
    if (onEnter) onEnter();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void ButtonWidget::focusInEvent(QFocusEvent* event) {
  QPushButton::focusInEvent(event);
  makeDefaultButton(this);
}

}  // namespace toolkit::internal
