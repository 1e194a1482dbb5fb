// Controls: labels, text boxes and push buttons, and their properties.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <cstdlib>

#include "platform/images/images.h"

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

  auto* label = new QLabel(platform::text::toQString(o.caption), w.client());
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
  control->widget = label;
  control->place = QRect(o.col, o.row, width, height);
  placeControl(w, addControl(w, std::move(control)));
}

void DEFINETEXTBOX(const TextBoxOptions& o) {
  TK_PROCEDURE("_DEFINETEXTBOX");
  Window& w = parentForDefinition(o.window, o.name);
  auto control = std::make_unique<Control>();
  control->name = o.name;
  control->kind = ControlKind::TextBox;
  control->action = o.onenter;
  control->onchange = o.onchange;

  auto* box = new TextBoxWidget(w.client());
  box->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  if (o.maxlength > 0) box->setMaxLength(o.maxlength);
  box->setValidator(new Cp1252Validator(o.uppercase, box));
  std::string initial = o.uppercase ? platform::text::toUpper(o.value) : o.value;
  box->setText(platform::text::toQString(initial));
  box->setReadOnly(o.readonly);
  box->setFocusPolicy(o.notabstop ? Qt::ClickFocus : Qt::StrongFocus);
  if (!o.tooltip.empty()) box->setToolTip(platform::text::toQString(o.tooltip));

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
  control->place = QRect(o.col, o.row, o.width, o.height);
  placeControl(w, addControl(w, std::move(control)));
}

void DEFINEMIXEDBUTTON(const MixedButtonOptions& o) {
  TK_PROCEDURE("_DEFINEMIXEDBUTTON");
  Window& w = parentForDefinition(o.window, o.name);
  auto control = std::make_unique<Control>();
  control->name = o.name;
  control->kind = ControlKind::Button;
  control->action = o.action;

  auto* button = new ButtonWidget(platform::text::toQString(o.caption), w.client());
  button->setFont(controlFont(w, o.fontname, o.fontsize, o.bold, false));
  button->setFlat(o.flat);
  button->setAutoDefault(true);  // Enter presses the focused button, as in a dialog box
  button->setFocusPolicy(o.notabstop ? Qt::ClickFocus : Qt::StrongFocus);
  if (!o.tooltip.empty()) button->setToolTip(platform::text::toQString(o.tooltip));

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
  control->place = QRect(o.col, o.row, o.width, o.height);
  placeControl(w, addControl(w, std::move(control)));
}

void runControlAction(const std::string& window, const std::string& control, Action Control::*which) {
  Window* win = findWindow(window);
  Control* c = win ? findControl(*win, control) : nullptr;
  if (c) runEvent(win->name, (*c).*which);
}

void placeControl(const Window& window, Control& control) {
  QPoint scrolled;
  if (const WindowWidget* frame = window.frame()) {
    if (const QScrollBar* h = frame->scrollBar(SB_HORZ)) scrolled.setX(h->value());
    if (const QScrollBar* v = frame->scrollBar(SB_VERT)) scrolled.setY(v->value());
  }
  control.widget->setGeometry(control.place.translated(-scrolled));
}

namespace {

// Registers a control made on the window's client area and places it.
Control& adopt(Window& w, const std::string& name, ControlKind kind, QWidget* widget, QRect place) {
  auto control = std::make_unique<Control>(name, kind);
  control->widget = widget;
  control->place = place;
  Control& added = addControl(w, std::move(control));
  placeControl(w, added);
  return added;
}

// A signal handler that runs a control's change event, finding the control
// by name each time.
Action changeOf(const Window& w, const std::string& name) {
  return [window = w.name, name] { runControlAction(window, name, &Control::onchange); };
}

}  // namespace

void DEFINESPINNER(const SpinnerOptions& o) {
  TK_PROCEDURE("_DEFINESPINNER");
  Window& w = parentForDefinition(o.window, o.name);
  auto* spinner = new QSpinBox(w.client());
  spinner->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  spinner->setRange(o.rangemin, o.rangemax);
  spinner->setValue(o.value);
  spinner->setFocusPolicy(Qt::StrongFocus);
  if (!o.tooltip.empty()) spinner->setToolTip(platform::text::toQString(o.tooltip));
  Control& c = adopt(w, o.name, ControlKind::Spinner, spinner, QRect(o.col, o.row, o.width, o.height));
  c.onchange = o.onchange;
  QObject::connect(spinner, &QSpinBox::valueChanged, spinner, changeOf(w, o.name));
}

void DEFINERADIOGROUP(const RadioGroupOptions& o) {
  TK_PROCEDURE("_DEFINERADIOGROUP");
  Window& w = parentForDefinition(o.window, o.name);
  auto* panel = new QWidget(w.client());
  auto* group = new QButtonGroup(panel);
  const QFont font = controlFont(w, o.fontname, o.fontsize, false, false);
  const int count = static_cast<int>(o.options.size());
  for (int i = 0; i < count; ++i) {
    auto* option = new QRadioButton(platform::text::toQString(o.options[static_cast<std::size_t>(i)]), panel);
    option->setFont(font);
    option->setGeometry(0, i * o.spacing, o.width, std::min(o.spacing, 28));
    option->setChecked(i + 1 == o.value);
    group->addButton(option, i + 1);
  }
  Control& c = adopt(w, o.name, ControlKind::RadioGroup, panel,
                     QRect(o.col, o.row, o.width, std::max(1, count) * o.spacing));
  c.onchange = o.onchange;
  QObject::connect(group, &QButtonGroup::idToggled, panel,
                   [run = changeOf(w, o.name)](int, bool checked) {
                     if (checked) run();
                   });
}

void DEFINECOMBOBOX(const ComboBoxOptions& o) {
  TK_PROCEDURE("_DEFINECOMBOBOX");
  Window& w = parentForDefinition(o.window, o.name);
  auto* combo = new QComboBox(w.client());
  combo->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  for (const std::string& item : o.items) combo->addItem(platform::text::toQString(item));
  combo->setCurrentIndex(o.value - 1);
  Control& c = adopt(w, o.name, ControlKind::ComboBox, combo, QRect(o.col, o.row, o.width, o.height));
  c.onchange = o.onchange;
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, changeOf(w, o.name));
}

void DEFINEFRAME(const FrameOptions& o) {
  TK_PROCEDURE("_DEFINEFRAME");
  Window& w = parentForDefinition(o.window, o.name);
  auto* frame = new QGroupBox(platform::text::toQString(o.caption), w.client());
  frame->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  frame->setFocusPolicy(Qt::NoFocus);
  frame->lower();  // controls defined over it stay above it
  adopt(w, o.name, ControlKind::Frame, frame, QRect(o.col, o.row, o.width, o.height));
}

void DEFINECHECKBOX(const CheckBoxOptions& o) {
  TK_PROCEDURE("_DEFINECHECKBOX");
  Window& w = parentForDefinition(o.window, o.name);
  auto* box = new QCheckBox(platform::text::toQString(o.caption), w.client());
  box->setFont(controlFont(w, o.fontname, o.fontsize, false, false));
  box->setChecked(o.value);
  Control& c = adopt(w, o.name, ControlKind::CheckBox, box, QRect(o.col, o.row, o.width, o.height));
  c.onchange = o.onchange;
  QObject::connect(box, &QCheckBox::toggled, box, changeOf(w, o.name));
}

void DEFINEIMAGE(const ImageOptions& o) {
  TK_PROCEDURE("_DEFINEIMAGE");
  Window& w = parentForDefinition(o.window, o.name);
  auto* image = new ImageWidget(w.client());
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!o.tooltip.empty()) image->setToolTip(platform::text::toQString(o.tooltip));
  image->onClick = [window = w.name, name = o.name] { runControlAction(window, name, &Control::action); };
  Control& c = adopt(w, o.name, ControlKind::Image, image, QRect(o.col, o.row, o.width, o.height));
  c.action = o.action;
  if (!o.picture.empty()) {
    if (Handle bitmap = platform::images::TK_LoadImage(o.picture)) setImageBitmap(w.name, o.name, bitmap);
  }
}

void setImageBitmap(const std::string& window, const std::string& control, Handle bitmap, bool release) {
  Window& w = getWindow(window);
  Control& c = getControl(window, control);
  if (release && c.bitmap && c.bitmap != bitmap) platform::gdi::DeleteObject(c.bitmap);
  c.bitmap = bitmap;
  auto* image = static_cast<ImageWidget*>(c.widget);
  const QImage* picture = platform::gdi::bitmapImage(bitmap);
  if (!picture) {
    image->clear();
    return;
  }
  image->setPixmap(QPixmap::fromImage(*picture));
  c.place.setSize(picture->size());
  placeControl(w, c);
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
  if (p == "COL") return c.place.x();
  if (p == "ROW") return c.place.y();
  if (p == "WIDTH") return c.place.width();
  if (p == "HEIGHT") return c.place.height();
  if (p == "ENABLED") return c.widget->isEnabled();
  if (p == "TOOLTIP") return platform::text::fromQString(c.widget->toolTip());
  switch (c.kind) {
    case ControlKind::TextBox:
      if (p == "VALUE") {
        return platform::text::fromQString(static_cast<QLineEdit*>(c.widget)->text());
      }
      if (p == "MAXLENGTH") {
        constexpr int kNoLimit = 32767;  // what Qt gives a box without a limit
        const int length = static_cast<QLineEdit*>(c.widget)->maxLength();
        return length == kNoLimit ? 0 : length;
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
    case ControlKind::Spinner:
      if (p == "VALUE") return static_cast<QSpinBox*>(c.widget)->value();
      break;
    case ControlKind::RadioGroup:
      if (p == "VALUE") {
        auto* group = c.widget->findChild<QButtonGroup*>();
        return group && group->checkedId() > 0 ? group->checkedId() : 0;
      }
      break;
    case ControlKind::ComboBox:
      if (p == "VALUE") return static_cast<QComboBox*>(c.widget)->currentIndex() + 1;
      break;
    case ControlKind::CheckBox:
    case ControlKind::ToolButton:
      if (p == "VALUE") return static_cast<QAbstractButton*>(c.widget)->isChecked();
      break;
    case ControlKind::Frame:
      if (p == "CAPTION") return platform::text::fromQString(static_cast<QGroupBox*>(c.widget)->title());
      break;
    case ControlKind::Image:
    case ControlKind::SplitBox:
    case ControlKind::ToolBar:
      break;
  }
  return Value();
}

TextEntry enterText(const std::string& window, const std::string& control, const QString& text) {
  TK_PROCEDURE("enterText");
  Control& c = internal::getControl(window, control);
  if (c.kind != ControlKind::TextBox) errors::MSGTKERROR("Control: " + control + " is not a text box");
  auto* box = static_cast<QLineEdit*>(c.widget);
  QString typed = text;
  int position = 0;
  if (box->validator() && box->validator()->validate(typed, position) == QValidator::Invalid) {
    return TextEntry::NotInCodePage;
  }
  if (typed.size() > box->maxLength()) return TextEntry::TooLong;
  box->setText(typed);
  return TextEntry::Taken;
}

void SETPROPERTY(const std::string& window, const std::string& control, const std::string& property,
                 const Value& value) {
  TK_PROCEDURE("SETPROPERTY");
  Control& c = internal::getControl(window, control);
  std::string p = platform::text::toUpper(property);
  const QString text = platform::text::toQString(value.text());
  const int number = static_cast<int>(value.number());
  // Values set by the program do not run the control's change event.
  QSignalBlocker quiet(c.widget);
  if (p == "TOOLTIP") {
    c.widget->setToolTip(text);
    return;
  }
  switch (c.kind) {
    case ControlKind::TextBox:
      if (p == "VALUE") static_cast<QLineEdit*>(c.widget)->setText(text);
      break;
    case ControlKind::Label:
      if (p == "VALUE" || p == "CAPTION") static_cast<QLabel*>(c.widget)->setText(text);
      break;
    case ControlKind::Button:
      if (p == "CAPTION") static_cast<QPushButton*>(c.widget)->setText(text);
      break;
    case ControlKind::Spinner: {
      auto* spinner = static_cast<QSpinBox*>(c.widget);
      if (p == "VALUE") spinner->setValue(number);
      if (p == "RANGEMIN") spinner->setMinimum(number);
      if (p == "RANGEMAX") spinner->setMaximum(number);
      break;
    }
    case ControlKind::RadioGroup:
      if (p == "VALUE") {
        auto* group = c.widget->findChild<QButtonGroup*>();
        QSignalBlocker quietGroup(group);
        if (QAbstractButton* chosen = group->button(number)) {
          chosen->setChecked(true);
        } else if (QAbstractButton* current = group->checkedButton()) {
          group->setExclusive(false);
          current->setChecked(false);
          group->setExclusive(true);
        }
      }
      break;
    case ControlKind::ComboBox:
      if (p == "VALUE") static_cast<QComboBox*>(c.widget)->setCurrentIndex(number - 1);
      break;
    case ControlKind::CheckBox:
    case ControlKind::ToolButton:
      if (p == "VALUE") static_cast<QAbstractButton*>(c.widget)->setChecked(value.logical());
      break;
    case ControlKind::Frame:
      if (p == "CAPTION") static_cast<QGroupBox*>(c.widget)->setTitle(text);
      break;
    case ControlKind::Image:
    case ControlKind::SplitBox:
    case ControlKind::ToolBar:
      break;
  }
}

}  // namespace toolkit
