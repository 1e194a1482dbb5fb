#include "app/calibration_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
#include "platform/text/cp1252.h"
#include "print/calibration.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace app {

namespace {

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString keptText(const print::KeptCorrections& kept, const std::string& printer) {
  if (!kept.problem.empty()) {
    return QStringLiteral("El archivo de correcciones no se puede usar: %1. Se imprime sin corrección.")
        .arg(fromUtf8(kept.problem));
  }
  const auto found = kept.printers.find(printer);
  if (found == kept.printers.end()) {
    return QStringLiteral("Sin corrección guardada: se imprime tal como está diseñado.");
  }
  return QStringLiteral("Corrección guardada:\n") + fromUtf8(print::correctionTextSpanish(found->second));
}

// A label for a text that changes, with room for its longest (lines lines),
// so that the window keeps its size as the text changes.
QLabel* messageLabel(const char* name, int lines) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setMinimumHeight(label->fontMetrics().lineSpacing() * lines);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

CalibrationWindow::CalibrationWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Calibrar impresora"));
  setObjectName(QStringLiteral("calibration"));
  auto* layout = new QVBoxLayout(this);

  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(new QLabel(QStringLiteral("Impresora:")));
  printer_ = new QComboBox;
  printer_->setObjectName(QStringLiteral("printer"));
  for (const std::string& name : platform::spooler::printerNames()) {
    printer_->addItem(platform::text::toQString(name));
  }
  printerRow->addWidget(printer_, 1);
  auto* printSheet = new QPushButton(QStringLiteral("&Imprimir hoja de calibración"));
  printSheet->setObjectName(QStringLiteral("printSheet"));
  printerRow->addWidget(printSheet);
  layout->addLayout(printerRow);

  auto* instructions = new QLabel(QStringLiteral(
      "Mida con una regla, en milímetros, la distancia del centro de cada cruz de la hoja impresa al "
      "borde izquierdo del papel (X) y al borde superior del papel (Y). Se admite coma o punto decimal."));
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
    grid->addWidget(caption, i / 2, (i % 2) * 2);
    grid->addWidget(measured_[i], i / 2, (i % 2) * 2 + 1);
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

  connect(printer_, &QComboBox::currentIndexChanged, this, [this] {
    showKept();
    measure();
  });
  connect(printSheet, &QPushButton::clicked, this, [this] { this->printSheet(); });
  connect(keep_, &QPushButton::clicked, this, [this] { keep(); });
  connect(forget_, &QPushButton::clicked, this, [this] { forget(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  resize(560, sizeHint().height());
  showKept();
  measure();
  // After the sheet is printed, the numbers are what is typed.
  measured_[0]->setFocus();
}

std::string CalibrationWindow::printer() const { return printer_->currentText().toStdString(); }

void CalibrationWindow::showKept() {
  const print::KeptCorrections kept = print::readKeptCorrections();
  kept_->setText(keptText(kept, printer()));
  forget_->setEnabled(kept.problem.empty() && kept.printers.contains(printer()));
}

void CalibrationWindow::measure() {
  std::string text;
  bool empty = true;
  for (QLineEdit* box : measured_) {
    const QString value = box->text().trimmed();
    empty = empty && value.isEmpty();
    // A box left empty is a missing number, not a shorter list.
    text += (value.isEmpty() ? QStringLiteral("?") : value).toStdString() + ";";
  }
  keep_->setEnabled(false);
  if (empty) {
    outcome_->setText(QStringLiteral("Escriba las cuatro medidas de la hoja de calibración."));
    return;
  }
  const print::CorrectionOutcome outcome = print::correctionFromText(text);
  if (!outcome.correction) {
    outcome_->setText(outcome.detail == "?" ? QStringLiteral("Faltan medidas: escriba las cuatro.")
                                            : fromUtf8(print::problemTextSpanish(outcome)));
    return;
  }
  outcome_->setText(QStringLiteral("Corrección que se guardará para %1:\n").arg(printer_->currentText()) +
                    fromUtf8(print::correctionTextSpanish(*outcome.correction)));
  keep_->setEnabled(!printer().empty());
}

void CalibrationWindow::printSheet() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string failure = print::printCalibrationSheet(printer(), drawSheetFrame);
  QApplication::restoreOverrideCursor();
  if (failure.empty()) {
    QMessageBox::information(this, windowTitle(),
                             QStringLiteral("La hoja de calibración se ha enviado a %1.").arg(printer_->currentText()));
  } else {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("La hoja de calibración no se ha impreso en %1:\n%2")
                             .arg(printer_->currentText(), fromUtf8(failure)));
  }
}

void CalibrationWindow::keep() {
  std::string text;
  for (QLineEdit* box : measured_) text += box->text().trimmed().toStdString() + ";";
  const print::CorrectionOutcome outcome = print::correctionFromText(text);
  if (!outcome.correction) return;
  const std::string failure = print::keepCorrection(printer(), outcome.correction);
  if (!failure.empty()) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("La corrección no se ha guardado:\n%1").arg(fromUtf8(failure)));
  }
  showKept();
}

void CalibrationWindow::forget() {
  const std::string failure = print::keepCorrection(printer(), std::nullopt);
  if (!failure.empty()) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("La corrección no se ha olvidado:\n%1").arg(fromUtf8(failure)));
  }
  showKept();
}

int runCalibrationWindow(int argc, char** argv) {
  if (auto chosen = platform::chosenQtPlatform(platform::currentDisplayEnvironment())) {
    qputenv("QT_QPA_PLATFORM", chosen->c_str());
  }
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication qt(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("labelsheet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("labelsheet"));
  endOnSignals();
  graphics::setReleaseAllWindows(toolkit::internal::releaseAll);
  errors::ERRORINSTALL(toolkit::INIT);
  CalibrationWindow window;
  window.show();
  window.activateWindow();
  return QApplication::exec() == 0 ? kExitDone : kExitUnexpected;
}

}  // namespace app
