#pragma once
// The window "Calibrar impresora", for desktop users without a terminal:
// the printer (CUPS's list, the default first), the calibration sheet
// printed, the four measurements typed, the correction they give shown,
// and kept or forgotten. It runs the calibration command's own code.
//
// Escape closes it as "Cerrar" does. Measurements that give a correction
// not yet kept, and forgetting a kept correction, are asked about first
// (Sí/No); every box goes through the program's message services.
//
// Controls by object name: printer, printSheet, x1, y1, x2, y2, outcome,
// kept, keep, forget, close.

#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

#include "print/calibration.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class CalibrationWindow final : public QWidget {
 public:
  explicit CalibrationWindow(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string printer() const;  // UTF-8, the queue's own name
  QStringList typed() const;
  // The correction the boxes give; the outcome line says why not.
  std::optional<print::PlacementCorrection> measured();
  // Typed measurements that give a correction not kept yet.
  bool unsaved() const;
  void showKept();
  void measure();
  void printSheet();
  void keep();
  void forget();

  QComboBox* printer_;
  QLineEdit* measured_[4];
  QLabel* outcome_;
  QLabel* kept_;
  QPushButton* keep_;
  QPushButton* forget_;
  // What was last kept: the printer and the boxes as they were.
  QString keptPrinter_;
  QStringList keptTyped_;
};

}  // namespace app
