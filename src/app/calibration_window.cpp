/*
 * Shows a window in which a printer is chosen, its calibration sheet printed, and the four
 * distances measured on it turned into a correction to keep or forget. Each edit and each change
 * of printer runs measure(), which has measured() check the boxes and explain the result, and
 * enables the keep button only when there is something to keep. showKept() reads the stored
 * correction again after each change of printer, save or removal. The printer and texts last saved
 * are remembered, so that closing asks only about complete, acceptable measurements that were not
 * kept.
 */
#include "app/calibration_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "app/calibration_command.h"
#include "app/start_up.h"
#include "app/command_line.h"
#include "app/label_sheet_job.h"
#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/spooler/spooler.h"
#include "platform/system/qt_platform.h"
#include "platform/system/services.h"
#include "platform/system/translations.h"
#include "platform/text/cp1252.h"
#include "print/calibration.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

const char* const kTitle = "Calibrar impresora";

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's boxes take texts of its code page.
// The window's boxes go through the program's message services in Unicode:
// they name printers, and CUPS names may be in any script.
std::string boxText(const QString& text) { return text.toStdString(); }
std::string boxTitle() { return kTitle; }
platform::BoxAnswer box(const std::string& utf8, const std::string& title, platform::BoxIcon icon,
                        platform::BoxButtons buttons = platform::BoxButtons::Ok) {
  return platform::services().messageBox(
      {.text = utf8, .title = title, .icon = icon, .buttons = buttons, .systemModal = true, .utf8 = true});
}
bool askYesNo(const std::string& utf8, const std::string& title) {
  // Only an explicit Yes counts. Any other answer reads as no, and so leaves the window open or
  // the correction in place.
  return box(utf8, title, platform::BoxIcon::Question, platform::BoxButtons::YesNo) == platform::BoxAnswer::Yes;
}
void tellInfo(const std::string& utf8, const std::string& title) { box(utf8, title, platform::BoxIcon::Information); }
void tellStop(const std::string& utf8, const std::string& title) { box(utf8, title, platform::BoxIcon::Stop); }

QString keptText(const print::QueueCorrection& found) {
  // The problem is tested before the correction, so that a file that cannot be used is not shown
  // as a printer that simply has no correction.
  if (!found.problem.empty()) {
    return QStringLiteral("El archivo de correcciones no se puede usar. %1. Se imprime sin corrección.")
        .arg(fromUtf8(found.problem_spanish));
  }
  if (!found.correction) return QStringLiteral("Sin corrección guardada: se imprime tal como está diseñado.");
  return QStringLiteral("Corrección guardada:\n") + fromUtf8(print::correctionTextSpanish(*found.correction));
}

// A label for a text that changes, with room for its longest (lines lines),
// so that the window keeps its size as the text changes.
QLabel* messageLabel(const char* name, int lines) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  // With 4 lines and a line spacing of 17 pixels, for example, the label reserves 68 pixels even
  // while its text is short.
  label->setMinimumHeight(label->fontMetrics().lineSpacing() * lines);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The order of the boxes in measured_, of the typed texts and of the values given to
// correctionFromMeasurements; all of them must change together.
const char* const kBoxNames[] = {"X1", "Y1", "X2", "Y2"};

}  // namespace

CalibrationWindow::CalibrationWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8(kTitle));
  setWindowIcon(toolkit::internal::iconResource("MA"));
  setObjectName(QStringLiteral("calibration"));
  // Widgets here are created without a parent. Adding them, or the row that holds them, to this
  // layout makes the window their owner, so nothing is deleted by hand.
  auto* layout = new QVBoxLayout(this);

  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(new QLabel(QStringLiteral("Impresora:")));
  printer_ = new QComboBox;
  printer_->setObjectName(QStringLiteral("printer"));
  // Filled before currentIndexChanged is connected: the first item added changes the index, and
  // the handler would then use labels and buttons that do not exist yet.
  for (const std::string& name : platform::spooler::printerNames()) printer_->addItem(fromUtf8(name));
  printerRow->addWidget(printer_, 1);
  auto* printSheet = new QPushButton(QStringLiteral("&Imprimir hoja de calibración"));
  printSheet->setObjectName(QStringLiteral("printSheet"));
  printerRow->addWidget(printSheet);
  layout->addLayout(printerRow);

  auto* instructions = new QLabel(QStringLiteral(
      "Mida con una regla, en milímetros, la distancia del centro de cada cruz de la hoja impresa al "
      "borde izquierdo del papel (X) y al borde superior del papel (Y), y escriba cada medida en su "
      "casilla. Se admite coma o punto decimal."));
  instructions->setWordWrap(true);
  layout->addWidget(instructions);

  auto* grid = new QGridLayout;
  const char* names[] = {"x1", "y1", "x2", "y2"};
  const char* captions[] = {"Cruz 1, X1:", "Y1:", "Cruz 2, X2:", "Y2:"};
  for (int i = 0; i < 4; ++i) {
    measured_[i] = new QLineEdit;
    measured_[i]->setObjectName(QString::fromLatin1(names[i]));
    measured_[i]->setPlaceholderText(QStringLiteral("mm"));
    measured_[i]->setMaxLength(12);
    auto* caption = new QLabel(QString::fromUtf8(captions[i]));
    caption->setBuddy(measured_[i]);
    // Two measurements per row, each taking a caption column and a box column: i = 3 (Y2) gives
    // row 1, caption in column 2, box in column 3.
    grid->addWidget(caption, i / 2, (i % 2) * 2);
    grid->addWidget(measured_[i], i / 2, (i % 2) * 2 + 1);
    // measure() uses outcome_ and keep_, which are created further down, so no box may be given a
    // text before they exist.
    connect(measured_[i], &QLineEdit::textChanged, this, [this] { measure(); });
  }
  layout->addLayout(grid);

  outcome_ = messageLabel("outcome", 4);
  layout->addWidget(outcome_);
  kept_ = messageLabel("kept", 3);
  layout->addWidget(kept_);

  auto* buttons = new QHBoxLayout;
  keep_ = new QPushButton(QStringLiteral("&Guardar corrección"));
  keep_->setObjectName(QStringLiteral("keep"));
  forget_ = new QPushButton(QStringLiteral("&Olvidar corrección"));
  forget_->setObjectName(QStringLiteral("forget"));
  auto* close = new QPushButton(QStringLiteral("&Cerrar"));
  close->setObjectName(QStringLiteral("close"));
  buttons->addWidget(keep_);
  buttons->addWidget(forget_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // Both texts depend on the printer: the kept correction is its own, and the outcome names it.
  // The typed numbers stay when the printer changes.
  connect(printer_, &QComboBox::currentIndexChanged, this, [this] {
    showKept();
    measure();
  });
  // this-> is needed because the local button printSheet hides the method of the same name.
  connect(printSheet, &QPushButton::clicked, this, [this] { this->printSheet(); });
  connect(keep_, &QPushButton::clicked, this, [this] { keep(); });
  connect(forget_, &QPushButton::clicked, this, [this] { forget(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  resize(560, sizeHint().height());
  // The list was filled before its signal was connected, so the first state of the texts and
  // buttons has to be set by hand.
  showKept();
  measure();
  // After the sheet is printed, the numbers are what is typed.
  measured_[0]->setFocus();
}

std::string CalibrationWindow::printer() const { return printer_->currentText().toStdString(); }

// Trimmed, so that a box holding only spaces counts as empty and added spaces do not make saved
// measurements look changed.
QStringList CalibrationWindow::typed() const {
  QStringList texts;
  for (const QLineEdit* box : measured_) texts << box->text().trimmed();
  return texts;
}

// An enabled keep button stands for four acceptable numbers and a printer, so half-typed or
// refused ones raise no question on closing. Texts are compared, not values: after saving "20",
// typing "20,0" counts as unsaved. So does choosing another printer with the same numbers, until
// the saved one is chosen again.
bool CalibrationWindow::unsaved() const {
  return keep_->isEnabled() && !(printer_->currentText() == keptPrinter_ && typed() == keptTyped_);
}

void CalibrationWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window as Cerrar does, question included; the boxes
  // leave it to the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CalibrationWindow::closeEvent(QCloseEvent* event) {
  // Cerrar, Escape and the title bar's close button all arrive here, so the question is asked in
  // one place. Ignoring the event keeps the window open with its numbers.
  if (unsaved() &&
      !askYesNo(
          boxText(QStringLiteral("Las medidas escritas no se han guardado como corrección de %1.\n\n"
                                 "¿Cerrar sin guardarlas?")
                      .arg(printer_->currentText())),
          boxTitle())) {
    event->ignore();
    return;
  }
  event->accept();
}

void CalibrationWindow::showKept() {
  // Read afresh each time and not held in the window, so a change made meanwhile by the command
  // line appears the next time this runs.
  const print::QueueCorrection found = print::correctionOf(print::readKeptCorrections(), printer());
  kept_->setText(keptText(found));
  forget_->setEnabled(found.kept);
}

// Besides returning the correction, this writes outcome_ on every path, so the text on screen
// always matches the answer just given.
std::optional<print::PlacementCorrection> CalibrationWindow::measured() {
  const QStringList texts = typed();
  QStringList missing;
  double values[4] = {};
  for (int i = 0; i < 4; ++i) {
    // An empty box is noted and the loop goes on, but a text that is no number ends it at once.
    // With "20", "", "abc", "" the message is about X2, not about the missing Y1 and Y2.
    if (texts[i].isEmpty()) {
      missing << QString::fromLatin1(kBoxNames[i]);
      continue;
    }
    const std::optional<double> value = print::measuredNumber(texts[i].toStdString());
    if (!value) {
      // correctionFromMeasurements takes numbers only, so a text that is none gets its refusal
      // built here, to be worded by the same function as the others.
      print::CorrectionOutcome refused;
      refused.problem = print::CorrectionProblem::NotANumber;
      refused.detail = texts[i].toStdString();
      refused.measurement = kBoxNames[i];
      outcome_->setText(fromUtf8(print::problemTextSpanish(refused)));
      return std::nullopt;
    }
    values[i] = *value;
  }
  // Four empty boxes are the starting state and get an invitation. With only Y1 filled, the next
  // test asks for "X1, X2, Y2" instead.
  if (missing.size() == 4) {
    outcome_->setText(QStringLiteral("Escriba las cuatro medidas de la hoja de calibración."));
    return std::nullopt;
  }
  if (!missing.isEmpty()) {
    outcome_->setText(QStringLiteral("Faltan medidas: escriba %1.").arg(missing.join(QStringLiteral(", "))));
    return std::nullopt;
  }
  // Four readable numbers can still be refused when taken together; the outcome then carries the
  // reason in place of a correction.
  const print::CorrectionOutcome outcome =
      print::correctionFromMeasurements({values[0], values[1], values[2], values[3]});
  if (!outcome.correction) {
    outcome_->setText(fromUtf8(print::problemTextSpanish(outcome)));
    return std::nullopt;
  }
  // arg() is applied to the first part only, before the correction's text is joined on, so a
  // percent sign in that text cannot be taken for a placeholder.
  outcome_->setText(QStringLiteral("Corrección que se guardará para %1:\n").arg(printer_->currentText()) +
                    fromUtf8(print::correctionTextSpanish(*outcome.correction)));
  return outcome.correction;
}

// measured() stands first on purpose: it also refreshes outcome_, and with the tests swapped an
// empty printer list would leave the old text standing.
void CalibrationWindow::measure() { keep_->setEnabled(measured().has_value() && !printer().empty()); }

void CalibrationWindow::printSheet() {
  const QString name = printer_->currentText();
  // The call below holds up the window until it returns. The cursor is restored before any box
  // opens, and each override needs exactly one restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string failure = print::printCalibrationSheet(printer(), drawSheetFrame);
  QApplication::restoreOverrideCursor();
  if (!failure.empty()) {
    // The returned failure serves only as a sign that printing failed; the reason shown comes from
    // documentError, and is left out when that is empty.
    const std::string why = platform::spooler::documentError();
    tellStop(boxText(QStringLiteral("La hoja de calibración no se ha impreso en %1.").arg(name) +
                             (why.empty() ? QString() : QStringLiteral("\n\n") + fromUtf8(why))),
                     boxTitle());
  } else if (printer() == platform::spooler::kBuiltinPrinterName &&
             platform::spooler::builtinPrinterActive()) {
    // The built-in printer writes a file: the user must know where.
    tellInfo(boxText(QStringLiteral("Este equipo no tiene impresora: la hoja de calibración se ha "
                                            "guardado como archivo PDF en la carpeta %1.")
                                 .arg(fromUtf8(platform::spooler::builtinPrinterFolder()))),
                     boxTitle());
  } else {
    tellInfo(boxText(QStringLiteral("La hoja de calibración se ha enviado a %1.").arg(name)),
                     boxTitle());
  }
}

void CalibrationWindow::keep() {
  // Worked out again from the boxes rather than remembered, so what is stored is what is typed at
  // this moment.
  const std::optional<print::PlacementCorrection> correction = measured();
  if (!correction) return;
  std::string why;
  if (print::keepCorrection(printer(), correction, &why).empty()) {
    // Remembered only after a successful save. When it fails, the measurements still count as
    // unsaved and closing the window asks about them.
    keptPrinter_ = printer_->currentText();
    keptTyped_ = typed();
  } else {
    tellStop(boxText(QStringLiteral("La corrección no se ha guardado.\n\n") + fromUtf8(why)),
                     boxTitle());
  }
  // Runs after a failure too, so the window shows what is really stored and not what was meant to
  // be.
  showKept();
}

void CalibrationWindow::forget() {
  if (!askYesNo(boxText(QStringLiteral("¿Olvidar la corrección guardada de %1?\n\n"
                                                "Desde entonces se imprimirá en ella tal como está diseñado.")
                                     .arg(printer_->currentText())),
                         boxTitle())) {
    return;
  }
  std::string why;
  if (!print::keepCorrection(printer(), std::nullopt, &why).empty()) {
    tellStop(boxText(QStringLiteral("La corrección no se ha olvidado.\n\n") + fromUtf8(why)),
                     boxTitle());
  }
  // With no printer remembered, acceptable measurements still in the boxes count as unsaved again,
  // and closing asks about them.
  keptPrinter_.clear();
  showKept();
}

int runCalibrationWindow() {
  // The QApplication must exist before this runs. The window lives on the stack, outlasts the
  // event loop, and is destroyed when the function returns.
  CalibrationWindow window;
  window.show();
  window.activateWindow();
  return QApplication::exec() == 0 ? kExitDone : kExitUnexpected;
}

}  // namespace app
