#include "toolkit/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "toolkit/registry.h"

namespace toolkit::internal {

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {}

void ClientArea::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // An area that paints itself gets its window's ground once, before its
  // first paint, so that a paint that draws nothing shows the ground.
  if (!grounded_ && testAttribute(Qt::WA_OpaquePaintEvent)) {
    QPainter(this).fillRect(rect(), palette().window());
    grounded_ = true;
  }
  if (onPaint) onPaint();
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  grounded_ = false;
}

WindowWidget::WindowWidget(QWidget* owner, bool topLevel)
    : QWidget(owner, topLevel ? Qt::Window : Qt::Widget), topLevel_(topLevel) {}

void WindowWidget::setOuterSize(QSize outer) {
  outer_ = outer;
  if (!topLevel_) {
    // A split child keeps its height; its band gives it its width.
    setFixedHeight(outer.height());
    resize(outer);
    return;
  }
  fitFrame();
}

void WindowWidget::setVirtualSize(QSize virtualSize) {
  const QSize size = outer_.isValid() ? outer_ : this->size();
  const bool horizontal = virtualSize.width() > size.width();
  const bool vertical = virtualSize.height() > size.height();
  if (!horizontal && !vertical) return;
  if (client_ == this) {
    auto* area = new ClientArea(this);
    area->setAutoFillBackground(false);
    area->onPaint = [this] {
      if (onPaint) onPaint();
    };
    area->setMouseTracking(true);
    area->installEventFilter(this);  // for the wheel
    client_ = area;
  }
  if (horizontal && !bars_[SB_HORZ]) bars_[SB_HORZ] = makeBar(SB_HORZ);
  if (vertical && !bars_[SB_VERT]) bars_[SB_VERT] = makeBar(SB_VERT);
  if (bars_[SB_HORZ]) bars_[SB_HORZ]->setRange(0, std::max(0, virtualSize.width() - size.width()));
  if (bars_[SB_VERT]) bars_[SB_VERT]->setRange(0, std::max(0, virtualSize.height() - size.height()));
  layoutScrollBars();
}

QScrollBar* WindowWidget::makeBar(int which) {
  auto* bar = new QScrollBar(which == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setContextMenuPolicy(Qt::NoContextMenu);
  // The position counts when the thumb is released, not while it is dragged.
  bar->setTracking(false);
  bar->setSingleStep(1);
  bar->setPageStep(20);
  bar->installEventFilter(this);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, which, bar](int action) {
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      default: return;  // the thumb is being dragged
    }
    // The toolkit moves the bar itself, by the message's own rule.
    bar->setSliderPosition(bar->value());
    if (onScroll) onScroll(which, code, 0);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, which, bar] {
    if (onScroll) onScroll(which, SB_THUMBPOSITION, bar->sliderPosition());
  });
  bar->show();
  return bar;
}

void WindowWidget::setRowHeight(int height) {
  rowHeight_ = std::max(0, height);
  layoutScrollBars();
}

int WindowWidget::verticalPage() const {
  if (rowHeight_ <= 0) return 20;
  return std::max(rowHeight_, client_->height() / rowHeight_ * rowHeight_);
}

QScrollBar* WindowWidget::scrollBar(int bar) const {
  return bar == SB_HORZ || bar == SB_VERT ? bars_[static_cast<std::size_t>(bar)] : nullptr;
}

void WindowWidget::layoutScrollBars() {
  if (client_ == this) return;
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int right = bars_[SB_VERT] ? extent : 0;
  const int bottom = bars_[SB_HORZ] ? extent : 0;
  client_->setGeometry(0, 0, std::max(0, width() - right), std::max(0, height() - bottom));
  if (bars_[SB_VERT]) bars_[SB_VERT]->setGeometry(width() - right, 0, right, height() - bottom);
  if (bars_[SB_HORZ]) bars_[SB_HORZ]->setGeometry(0, height() - bottom, width() - right, bottom);
  // The thumb's length shows how much of the rows is in view.
  if (bars_[SB_VERT] && rowHeight_ > 0) bars_[SB_VERT]->setPageStep(verticalPage());
}

void WindowWidget::wheelEvent(QWheelEvent* event) { wheel(event); }

bool WindowWidget::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over a bar scrolls the window as anywhere else in it.
  if (event->type() == QEvent::Wheel && watched != this) {
    wheel(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void WindowWidget::wheel(QWheelEvent* event) {
  QScrollBar* bar = bars_[SB_VERT];
  // The wheel reaches a window that has the keyboard focus: it or a
  // control of it has, or it is the active top-level window (which holds
  // the focus itself when no control of it has, as on the platform). Only
  // a bar that is enabled moves.
  const bool focused = hasFocus() || isAncestorOf(QApplication::focusWidget()) || (topLevel_ && isActiveWindow());
  if (!bar || !bar->isEnabled() || !focused) {
    event->ignore();
    return;
  }
  event->accept();
  // Notches of the wheel (fine-grained wheels send parts of one): one
  // away from the user scrolls up, one towards the user down.
  wheelRemainder_ += event->angleDelta().y();
  while (wheelRemainder_ >= 120 || wheelRemainder_ <= -120) {
    const bool up = wheelRemainder_ > 0;
    wheelRemainder_ += up ? -120 : 120;
    if (rowHeight_ > 0) {
      // A row a notch.
      const int to = std::clamp(bar->value() + (up ? -rowHeight_ : rowHeight_), bar->minimum(), bar->maximum());
      if (onScroll && to != bar->value()) onScroll(SB_VERT, SB_THUMBPOSITION, to);
      continue;
    }
    const int code = up ? (bar->value() < 25 ? SB_TOP : SB_PAGEUP)
                        : (bar->value() >= bar->maximum() - 10 ? SB_BOTTOM : SB_PAGEDOWN);
    if (onScroll) onScroll(SB_VERT, code, 0);
  }
}

void WindowWidget::fitFrame() {
  if (!outer_.isValid()) return;
  QRect inner = geometry();
  QRect whole = frameGeometry();
  frame_ = QMargins(inner.left() - whole.left(), inner.top() - whole.top(),
                    whole.right() - inner.right(), whole.bottom() - inner.bottom());
  QSize client(outer_.width() - frame_.left() - frame_.right(),
               outer_.height() - frame_.top() - frame_.bottom());
  if (size() == client) return;
  // A window that cannot be sized by the user keeps a fixed size.
  if (minimumSize() == maximumSize()) setFixedSize(client);
  else resize(client);
}

void WindowWidget::centre() {
  const platform::ScreenMetrics screen = platform::services().screenMetrics();
  const QRect area = screen.workWidth > 0 && screen.workHeight > 0
                         ? QRect(screen.workLeft, screen.workTop, screen.workWidth, screen.workHeight)
                         : QRect(0, 0, screen.width, screen.height);
  const QRect whole = frameGeometry();
  move(area.left() + (area.width() - whole.width()) / 2, area.top() + (area.height() - whole.height()) / 2);
}

void WindowWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  followFrame();
}

void WindowWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A window manager may frame a window around it where it lies, without
  // moving it (as when the program is busy at its start, opening a list):
  // the frame is known by the time a window is activated or deactivated.
  if (event->type() == QEvent::ActivationChange) followFrame();
}

void WindowWidget::followFrame() {
  // Only the first frame is fitted. Later frames come with the window
  // manager's own states, which size the window themselves: a maximised
  // window's frame arrives before its state does, and fitting it shrank the
  // window back from the maximise box.
  if (!topLevel_ || !frame_.isNull() || isMaximized() || isFullScreen()) return;
  QRect inner = geometry();
  QRect whole = frameGeometry();
  QMargins frame(inner.left() - whole.left(), inner.top() - whole.top(),
                 whole.right() - inner.right(), whole.bottom() - inner.bottom());
  if (!frame.isNull()) {  // the window manager has framed the window
    fitFrame();
    if (centred_) centre();
  }
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutScrollBars();
}

SplitBoxWidget::SplitBoxWidget(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(2);
  rows_->setSizeConstraint(QLayout::SetMinimumSize);
  if (parent) parent->installEventFilter(this);  // it follows its parent's width
}

bool SplitBoxWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitToParent();
  return QWidget::eventFilter(watched, event);
}

void SplitBoxWidget::addBand(const QString& caption, QWidget* contents) {
  auto* band = new QWidget(this);
  // A toolbar's band has the look of the desktop's bars, whatever the
  // window's own colour.
  if (!dynamic_cast<WindowWidget*>(contents)) {
    QPalette desktop = band->palette();
    desktop.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    desktop.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    band->setPalette(desktop);
    band->setAutoFillBackground(true);
  }
  auto* row = new QHBoxLayout(band);
  // A band without a caption gives its contents the whole width.
  if (caption.isEmpty()) row->setContentsMargins(0, 0, 0, 0);
  else row->setContentsMargins(4, 1, 0, 1);
  row->setSpacing(6);
  if (!caption.isEmpty()) {
    auto* label = new QLabel(caption, band);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
  }
  contents->setParent(band);
  if (dynamic_cast<WindowWidget*>(contents)) {
    // A split child fills its band's width.
    row->addWidget(contents, 1);
  } else {
    row->addWidget(contents, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
  }
  rows_->addWidget(band);
  contents->show();
  fitToParent();
}

void SplitBoxWidget::fitToParent() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  rows_->activate();
  setGeometry(0, 0, parent->width(), sizeHint().height());
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
    onClick();
  }
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The toolkit decides what closing means: the window is released (and
  // with the main window the program ends), so Qt must not hide it itself.
  event->ignore();
  if (onClose) onClose();
}

void WindowWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // With scroll bars the client area paints itself.
  if (client_ == this && onPaint) onPaint();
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

TextBoxWidget::TextBoxWidget(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TextBoxWidget::placeTextFromTop);
  placeTextFromTop();
}

void TextBoxWidget::placeTextFromTop() {
  const QFontMetrics metrics(font());
  // How far the accents of capitals rise above the font's ascent.
  static const QString kAccentedCapitals = QStringLiteral(
      "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf"
      "\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6\u00d9\u00da\u00db\u00dc\u00dd\u0160\u017d\u0178");
  const int accents = std::max(0, -metrics.tightBoundingRect(kAccentedCapitals).top() - metrics.ascent());
  // Qt centres a line as high as the text's glyphs (at least the font's
  // line) in the room the text margins leave, and clips the text to that
  // room: the room's height is chosen so that the line's top lies the
  // accents' height below the box's top, whatever the text. The room may
  // end below the box; what falls there is cut off, as in a short edit box.
  const int line = std::max(metrics.boundingRect(text()).height(), metrics.height());
  QStyleOptionFrame option;
  initStyleOption(&option);
  const int box = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).height();
  const int room = line + 2 * accents;
  if (textMargins().bottom() != box - room) setTextMargins(0, 0, 0, box - room);
}

void TextBoxWidget::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  // What falls below the box onto its frame is cut off: the frame again.
  QStyleOptionFrame option;
  initStyleOption(&option);
  QPainter painter(this);
  painter.setClipRegion(QRegion(rect()) - style()->subElementRect(QStyle::SE_LineEditContents, &option, this));
  style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
}

void TextBoxWidget::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeTextFromTop();
}

void TextBoxWidget::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) placeTextFromTop();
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

void ButtonWidget::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  // The style's focus rectangle inside the button, as dialog buttons show
  // it, so that a keyboard user sees where Enter and the space bar go; the
  // desktop's style alone marks it with a shade that is hard to see.
  QStyleOptionButton button;
  initStyleOption(&button);
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(button);
  // Shown however the focus came (Enter moves it too), not only after Tab.
  focus.state |= QStyle::State_KeyboardFocusChange;
  focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
  focus.backgroundColor = palette().color(QPalette::Button);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void ButtonWidget::focusInEvent(QFocusEvent* event) {
  QPushButton::focusInEvent(event);
  makeDefaultButton(this);
}

}  // namespace toolkit::internal
