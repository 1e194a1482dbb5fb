// Controls: labels, text boxes and push buttons, and their properties.

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <cstdlib>

#include "errors/errors.h"
#include "platform/text/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/widgets.h"

namespace toolkit {

int pointsToPixels(int points) {
  // MulDiv(points, 96, 72): rounded half away from zero.
  long long scaled = static_cast<long long>(points) * 96;
  long long half = 72 / 2;
  return static_cast<int>((scaled + (scaled >= 0 ? half : -half)) / 72);
}

namespace internal {

QFont controlFont(const Window& window, const std::string& fontname, int fontsize, bool bold,
                  bool italic) {
  const std::string& family = fontname.empty() ? window.options.fontname : fontname;
  int points = fontsize > 0 ? fontsize : window.options.fontsize;
  QFont font(platform::text::toQString(family));
  font.setPixelSize(std::max(1, pointsToPixels(points)));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

namespace {

QColor qtColor(const Color& c) { return QColor(c.red, c.green, c.blue); }

int fontPoints(const Window& window, int fontsize) {
  return fontsize > 0 ? fontsize : window.options.fontsize;
}

}  // namespace

void DEFINELABEL(const LabelOptions& o) {
  TK_PROCEDURE("_DEFINELABEL");
  Window& w = parentForDefinition(o.window, o.name);
  auto control = std::make_unique<Control>();
  control->name = o.name;
  control->kind = ControlKind::Label;

  auto* label = new QLabel(platform::text::toQString(o.caption), w.widget.get());
  QFont font = controlFont(w, o.fontname, o.fontsize, o.bold, o.italic);
  label->setFont(font);
  label->setFocusPolicy(Qt::NoFocus);
  label->setTextFormat(Qt::PlainText);
  Qt::Alignment horizontal = o.centeralign  ? Qt::AlignHCenter
                             : o.rightalign ? Qt::AlignRight
                                            : Qt::AlignLeft;
  label->setAlignment(horizontal | Qt::AlignTop);
  QPalette palette = label->palette();
  if (o.fontcolor) palette.setColor(QPalette::WindowText, qtColor(*o.fontcolor));
  if (o.backcolor && !o.transparent) {
    palette.setColor(QPalette::Window, qtColor(*o.backcolor));
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  if (!o.tooltip.empty()) label->setToolTip(platform::text::toQString(o.tooltip));

  int width = o.width;
  int height = o.height;
  if (o.autosize) {
    int points = fontPoints(w, o.fontsize);
    width = QFontMetrics(font).horizontalAdvance(label->text());
    height = points + (points < 12 ? 12 : 16);
  }
  label->setGeometry(o.col, o.row, width, height);
  control->widget = label;
  addControl(w, std::move(control));
}

void DEFINETEXTBOX(const TextBoxOptions& o) {
  TK_PROCEDURE("_DEFINETEXTBOX");
  Window& w = parentForDefinition(o.window, o.name);
  auto control = std::make_unique<Control>();
  control->name = o.name;
  control->kind = ControlKind::TextBox;
  control->action = o.onenter;
  control->onchange = o.onchange;

  auto* box = new TextBoxWidget(w.widget.get());
  box->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  if (o.maxlength > 0) box->setMaxLength(o.maxlength);
  box->setValidator(new Cp1252Validator(o.uppercase, box));
  std::string initial = o.uppercase ? platform::text::toUpper(o.value) : o.value;
  box->setText(platform::text::toQString(initial));
  box->setReadOnly(o.readonly);
  box->setFocusPolicy(o.notabstop ? Qt::ClickFocus : Qt::StrongFocus);
  if (!o.tooltip.empty()) box->setToolTip(platform::text::toQString(o.tooltip));
  box->setGeometry(o.col, o.row, o.width, o.height);

  std::string window = w.name;
  std::string name = o.name;
  box->onEnter = [window, name, box] {
    Window* win = findWindow(window);
    Control* c = win ? findControl(*win, name) : nullptr;
    if (!c) return;
    runEvent(win->name, c->action);
    if (TK_SYSDATA.settings.enter_moves_focus && box->hasFocus()) enterMovesFocus(box);
  };
  QObject::connect(box, &QLineEdit::textChanged, [window, name] {
    Window* win = findWindow(window);
    Control* c = win ? findControl(*win, name) : nullptr;
    if (c) runEvent(win->name, c->onchange);
  });
  control->widget = box;
  addControl(w, std::move(control));
}

void DEFINEMIXEDBUTTON(const MixedButtonOptions& o) {
  TK_PROCEDURE("_DEFINEMIXEDBUTTON");
  Window& w = parentForDefinition(o.window, o.name);
  auto control = std::make_unique<Control>();
  control->name = o.name;
  control->kind = ControlKind::Button;
  control->action = o.action;

  auto* button = new ButtonWidget(platform::text::toQString(o.caption), w.widget.get());
  button->setFont(controlFont(w, o.fontname, o.fontsize, o.bold, false));
  button->setFlat(o.flat);
  button->setAutoDefault(true);  // Enter presses the focused button, as in a dialog box
  button->setFocusPolicy(o.notabstop ? Qt::ClickFocus : Qt::StrongFocus);
  if (!o.tooltip.empty()) button->setToolTip(platform::text::toQString(o.tooltip));
  button->setGeometry(o.col, o.row, o.width, o.height);

  std::string window = w.name;
  std::string name = o.name;
  QObject::connect(button, &QPushButton::clicked, [window, name, button] {
    button->setFocus(Qt::OtherFocusReason);
    makeDefaultButton(button);
    Window* win = findWindow(window);
    Control* c = win ? findControl(*win, name) : nullptr;
    if (c) runEvent(win->name, c->action);
  });
  control->widget = button;
  addControl(w, std::move(control));
}

}  // namespace internal

void DOMETHOD(const std::string& window, const std::string& control, const std::string& method) {
  TK_PROCEDURE("DOMETHOD");
  Control& c = internal::getControl(window, control);
  std::string m = platform::text::toUpper(method);
  if (m == "SETFOCUS") {
    c.widget->setFocus(Qt::OtherFocusReason);
  } else if (m == "SHOW") {
    c.widget->show();
  } else if (m == "HIDE") {
    c.widget->hide();
  } else if (m == "ENABLE") {
    c.widget->setEnabled(true);
  } else if (m == "DISABLE") {
    c.widget->setEnabled(false);
  }
}

Value GETPROPERTY(const std::string& window, const std::string& control, const std::string& property) {
  TK_PROCEDURE("GETPROPERTY");
  Control& c = internal::getControl(window, control);
  std::string p = platform::text::toUpper(property);
  switch (c.kind) {
    case ControlKind::TextBox:
      if (p == "VALUE") {
        return platform::text::fromQString(static_cast<QLineEdit*>(c.widget)->text());
      }
      break;
    case ControlKind::Label:
      if (p == "VALUE" || p == "CAPTION") {
        return platform::text::fromQString(static_cast<QLabel*>(c.widget)->text());
      }
      break;
    case ControlKind::Button:
      if (p == "CAPTION") {
        return platform::text::fromQString(static_cast<QPushButton*>(c.widget)->text());
      }
      break;
  }
  return Value();
}

}  // namespace toolkit
