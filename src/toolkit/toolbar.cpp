// Split boxes and their toolbar bands: flat buttons with pictures, push or
// check style, separators and tooltips.

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "errors/errors.h"
#include "platform/images/images.h"
#include "platform/text/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/widgets.h"

namespace toolkit::internal {
namespace {

Window& openDefinition(const std::string& what) {
  auto& open = TK_SYSDATA.records.open_definitions;
  if (open.empty()) errors::MSGTKERROR(what + ": no window definition is open. Program terminated");
  return *open.back();
}

// A toolbar picture: the bitmap resource of that name as it is (with its
// transparency), else a picture file.
QIcon toolIcon(const std::string& picture) {
  if (picture.empty()) return {};
  const QString resource = QStringLiteral(":/bitmaps/") + platform::text::toQString(picture);
  if (QFile::exists(resource)) return QIcon(QPixmap::fromImage(platform::images::readPicture(resource)));
  const platform::gdi::Handle bitmap = platform::images::TK_LoadImage(picture);
  QIcon icon;
  if (const QImage* image = platform::gdi::bitmapImage(bitmap)) icon = QIcon(QPixmap::fromImage(*image));
  platform::gdi::DeleteObject(bitmap);
  return icon;
}

}  // namespace

void DEFINESPLITBOX(const SplitBoxOptions& o) {
  TK_PROCEDURE("_DEFINESPLITBOX");
  Window& w = o.window.empty() ? openDefinition("SplitBox") : getWindow(o.window);
  if (w.open_splitbox) errors::MSGTKERROR("SplitBox: already open in window " + w.name + ". Program terminated");
  auto* box = new SplitBoxWidget(w.client());
  auto control = std::make_unique<Control>("SPLITBOX_" + std::to_string(w.controls.size() + 1),
                                           ControlKind::SplitBox);
  control->widget = box;
  Control& added = addControl(w, std::move(control));
  w.open_splitbox = &added;
  box->fitToParent();
  box->show();
}

void ENDSPLITBOX() {
  TK_PROCEDURE("_ENDSPLITBOX");
  Window& w = openDefinition("SplitBox");
  if (!w.open_splitbox) errors::MSGTKERROR("SplitBox: none is open in window " + w.name + ". Program terminated");
  auto* box = static_cast<SplitBoxWidget*>(w.open_splitbox->widget);
  box->fitToParent();
  w.open_splitbox->place = box->geometry();
  w.open_splitbox = nullptr;
}

void DEFINETOOLBAR(const ToolBarOptions& o) {
  TK_PROCEDURE("_DEFINETOOLBAR");
  Window& w = o.window.empty() ? openDefinition("ToolBar") : getWindow(o.window);
  if (w.open_toolbar) errors::MSGTKERROR("ToolBar: already open in window " + w.name + ". Program terminated");
  auto* bar = new QToolBar(w.client());
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(o.imagewidth, o.imageheight));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setProperty("buttonSize", QSize(o.buttonwidth, o.buttonheight));
  bar->setProperty("flat", o.flat);
  bar->setMouseTracking(true);
  auto control = std::make_unique<Control>(o.name, ControlKind::ToolBar);
  control->widget = bar;
  Control& added = addControl(w, std::move(control));
  w.open_toolbar = &added;
  if (w.open_splitbox) {
    static_cast<SplitBoxWidget*>(w.open_splitbox->widget)->addBand(platform::text::toQString(o.caption), bar);
  } else {
    added.place = QRect(0, 0, w.client()->width(), o.buttonheight + 4);
    placeControl(w, added);
  }
}

void DEFINETOOLBUTTON(const ToolButtonOptions& o) {
  TK_PROCEDURE("_DEFINETOOLBUTTON");
  Window& w = openDefinition("ToolButton");
  if (!w.open_toolbar) {
    errors::MSGTKERROR("ToolButton: " + o.name + " has no toolbar (no toolbar definition is open). Program terminated");
  }
  auto* bar = static_cast<QToolBar*>(w.open_toolbar->widget);
  auto* button = new QToolButton(bar);
  button->setFixedSize(bar->property("buttonSize").toSize());
  button->setIconSize(bar->iconSize());
  button->setIcon(toolIcon(o.picture));
  button->setAutoRaise(bar->property("flat").toBool());
  button->setCheckable(o.check);
  button->setFocusPolicy(Qt::NoFocus);  // the toolbar's buttons never take the focus
  if (!o.tooltip.empty()) button->setToolTip(platform::text::toQString(o.tooltip));
  bar->addWidget(button);
  if (o.separator) bar->addSeparator();

  auto control = std::make_unique<Control>(o.name, ControlKind::ToolButton);
  control->widget = button;
  control->action = o.action;
  addControl(w, std::move(control));
  // A check button has changed its own state when its action runs.
  QObject::connect(button, &QToolButton::clicked, button,
                   [window = w.name, name = o.name] { runControlAction(window, name, &Control::action); });
  if (w.open_splitbox) static_cast<SplitBoxWidget*>(w.open_splitbox->widget)->fitToParent();
}

void ENDTOOLBAR() {
  TK_PROCEDURE("_ENDTOOLBAR");
  Window& w = openDefinition("ToolBar");
  if (!w.open_toolbar) errors::MSGTKERROR("ToolBar: none is open in window " + w.name + ". Program terminated");
  w.open_toolbar->place = w.open_toolbar->widget->geometry();
  w.open_toolbar = nullptr;
}

}  // namespace toolkit::internal
