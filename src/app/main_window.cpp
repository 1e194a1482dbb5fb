/*
 * Builds the window Win_1 and runs it until it is released. MAIN applies the toolkit settings,
 * defines the window with its controls, sets up file drops and activates it, in that order,
 * because the later steps look the window up by name. A list given at start-up and one dropped on
 * the window take the same deferred route through showListSoon to showLabelList.
 */
#include "app/main_window.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/label_sheet_job.h"
#include "errors/errors.h"
#include "labels/label_text.h"
#include "platform/system/services.h"
#include "platform/system/translations.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace tk = toolkit;
namespace tki = toolkit::internal;

// Texts are Windows-1252 bytes; a hex escape is closed off by splitting the
// literal wherever a letter follows it.
namespace text {
constexpr const char* kTitle = " IMPRIME C\xD3" "DIGOS DE BARRA CODE 39";
constexpr const char* kQuitQuestion = "\xBF DESEA ABAMDONAR EL PROGRAMA ?";
// No split is needed here: n is not a hex digit, so the escape ends by itself. In "digo" the d is
// one and would be read into it.
constexpr const char* kDescription = "Descripci\xF3n";
constexpr const char* kCode = "C\xF3" "digo";
constexpr const char* kPrintTip = "Imprimir una p\xE1" "gina de c\xF3" "digos";
constexpr const char* kQuitTip = "Abandonar el trabajo";
}  // namespace text

void applyStartUpSettings() {
  TK_PROCEDURE("MAIN");
  tk::SysData& sys = tki::TK_SYSDATA;
  sys.run_time.code_page = "ES1252";
  sys.settings.toolkit_language = "  ";
  sys.run_time.language = "ES";
  tk::INITMESSAGES("ES");
  sys.run_time.date_format = sys.run_time.century ? "dd/mm/yyyy" : "dd/mm/yy";
  sys.run_time.century = true;
  if (sys.run_time.date_format == "dd/mm/yy") sys.run_time.date_format = "dd/mm/yyyy";
  sys.run_time.console_escape = true;
  sys.settings.browse_sync = true;
  sys.settings.enter_moves_focus = true;
  sys.run_time.date_format = "dd/mm/yyyy";
  // Follows the clock at start-up: a start in 2030 gives 1980.
  sys.run_time.epoch = platform::services().now().year - 50;
  sys.settings.balloon_tooltips = false;
  sys.settings.scroll_to_focused_control = true;
  sys.run_time.decimals = 2;
}

void defineMainWindow() {
  TK_PROCEDURE("MAIN");
  const tk::Color white{255, 255, 255};

  // The controls below name no window of their own; they are defined between this call and
  // ENDWINDOW.
  tki::DEFINEWINDOW({
      .name = "Win_1",
      .title = text::kTitle,
      .col = 0,
      .row = 0,
      .width = 600,
      .height = 240,
      .init = [] { tk::DOMETHOD("Win_1", "Center"); },
      .release = [] {},
      .backcolor = tk::Color{40, 145, 195},
      .paint = [] {},
      .main = true,
      .icon = "MA",
      .fontname = "Tahoma",
      .fontsize = 14,
  });

  // Escape asks before releasing the window, while the SALIR button releases it at once.
  tki::DEFINEHOTKEY("", tk::MOD_NONE, tk::VK_ESCAPE, [] {
    if (tk::MSGYESNO(text::kQuitQuestion, "")) tk::DOMETHOD(tk::event_window(), "Release");
  });

  for (const auto& [name, row, caption] : {std::tuple{"LABEL_1", 40, text::kDescription},
                                           std::tuple{"LABEL_2", 90, text::kCode}}) {
    tki::DEFINELABEL({
        .name = name,
        .col = 20,
        .row = row,
        .caption = caption,
        .fontname = "Tahoma",
        .fontsize = 12,
        .bold = true,
        .transparent = true,
        .fontcolor = white,
        .autosize = true,
        .centeralign = true,
    });
  }

  // IMPRIME reads this box back as "Win_1", "DESC", "Value" for each label it draws, so a new name
  // here must be changed there too.
  tki::DEFINETEXTBOX({.name = "DESC", .col = 130, .row = 40, .width = 440, .height = 24,
                      .value = "", .maxlength = labels::kDescriptionLength, .uppercase = true});
  tki::DEFINETEXTBOX({.name = "COD", .col = 130, .row = 90, .width = 440, .height = 24,
                      .value = "", .maxlength = labels::kCodeLength, .uppercase = true});

  // Default options lead to the preview on the default printer, with the picture in the current
  // folder. The outcome can be dropped because a step that fails has already told the user.
  tki::DEFINEMIXEDBUTTON({
      .name = "SI",
      .col = 350,
      .row = 140,
      .caption = "IMPRIME",
      .action = [] { IMPRIME(); },
      .width = 100,
      .height = 40,
      .fontname = "Tahoma",
      .fontsize = 12,
      .tooltip = text::kPrintTip,
      .flat = false,
      .bold = true,
  });
  tki::DEFINEMIXEDBUTTON({
      .name = "NO",
      .col = 470,
      .row = 140,
      .caption = "SALIR",
      .action = [] { tk::DOMETHOD(tk::event_window(), "Release"); },
      .width = 100,
      .height = 40,
      .fontname = "Tahoma",
      .fontsize = 12,
      .tooltip = text::kQuitTip,
      .flat = false,
      .bold = true,
  });

  tki::ENDWINDOW();
}

namespace {

// The one local CSV file a drag carries, if that is what it carries.
std::optional<QString> droppedList(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  // Only the name is tested: LIST.CSV passes, list.csv.txt and a web link do not. What the file
  // holds is checked later, by showLabelList.
  if (!url.isLocalFile() || !url.toLocalFile().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  return url.toLocalFile();
}

// Shows a list's sheets once the event that asked for them is over: the
// preview runs a loop of its own, which a drop or start-up must not wait on.
// The path is the file system's bytes.
void showListSoon(const std::string& path) {
  // The path is captured by value, since the caller's string may be gone when the timer fires.
  QTimer::singleShot(0, [path] { showLabelList(path); });
}

// Drops anywhere on the window, its text boxes too (which would take the
// file's name as text).
class ListDrops final : public QObject {
 public:
  explicit ListDrops(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sits on the application and sees the events of every object, so the type is
    // checked before the cast. A text box inside Win_1 has it as its window() and passes; widgets
    // of other windows do not.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_) {
      return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (droppedList(drag->mimeData())) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      if (const std::optional<QString> file = droppedList(drop->mimeData())) {
        drop->acceptProposedAction();
        showListSoon(QFile::encodeName(*file).toStdString());
        return true;
      }
    }
    // Other drags, such as plain text, go on to the widget under the pointer.
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
};

}  // namespace

void acceptDroppedLists() {
  QWidget* window = tki::windowWidget("Win_1");
  if (!window) return;
  window->window()->setAcceptDrops(true);
  // Owned by the window: the filter goes when the window does.
  QCoreApplication::instance()->installEventFilter(new ListDrops(window->window()));
}

void MAIN(const std::optional<std::string>& list) {
  TK_PROCEDURE("MAIN");
  applyStartUpSettings();
  defineMainWindow();
  acceptDroppedLists();
  // Queued before activation, which returns only when the program ends; the timer fires once the
  // event loop runs.
  if (list) showListSoon(*list);
  tki::ACTIVATEWINDOW({"Win_1"});
}

}  // namespace app
