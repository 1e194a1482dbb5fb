#pragma once
// The window "Calibrar impresora", for desktop users without a terminal:
// the printer (CUPS's list, the default first), the calibration sheet
// printed, the four measurements typed, the correction they give shown,
// and kept or forgotten. It runs the calibration command's own code.
//
// Controls by object name: printer, printSheet, x1, y1, x2, y2, outcome,
// kept, keep, forget, close.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class CalibrationWindow final : public QWidget {
 public:
  explicit CalibrationWindow(QWidget* parent = nullptr);

 private:
  std::string printer() const;  // UTF-8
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
};

}  // namespace app
