#pragma once
// The Qt widgets behind the toolkit's windows and controls. They know
// nothing of the records: the toolkit hands them callbacks that look their
// window and control up by name, so a released window can never be reached
// through a stale pointer.

#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QSize>
#include <QValidator>
#include <QWidget>

#include <functional>

namespace toolkit::internal {

class WindowWidget : public QWidget {
 public:
  explicit WindowWidget(QWidget* owner);

  std::function<void()> onClose;  // the user closes the window
  std::function<void()> onPaint;  // after the background is drawn

  // The size of the outer rectangle, frame included. The client area is
  // this size less the frame that the window manager adds, which may only
  // be known once the window is shown; until then the client area has it.
  void setOuterSize(QSize outer);
  // Keeps the outer rectangle centred on the primary screen when the frame
  // arrives later.
  void setCentred(bool centred) { centred_ = centred; }
  void centre();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitFrame();
  QSize outer_;
  QMargins frame_;
  bool centred_ = false;
};

// Turns what is typed or pasted to upper case (Windows-1252 rules) and
// refuses a character that the code page cannot hold, so the box always
// holds exactly what the program reads from it.
class Cp1252Validator : public QValidator {
 public:
  Cp1252Validator(bool uppercase, QObject* parent) : QValidator(parent), uppercase_(uppercase) {}
  State validate(QString& input, int& pos) const override;

 private:
  bool uppercase_;
};

class TextBoxWidget : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A push button becomes its window's default button when it takes the focus,
// as in a dialog box.
class ButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace toolkit::internal
