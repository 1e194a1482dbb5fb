#pragma once
// The Qt widgets behind the toolkit's windows and controls. They know
// nothing of the records: the toolkit hands them callbacks that look their
// window and control up by name, so a released window can never be reached
// through a stale pointer.

#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QSize>
#include <QValidator>
#include <QWidget>

#include <array>
#include <functional>

class QScrollBar;
class QVBoxLayout;

namespace toolkit::internal {

// The client area of a window that has scroll bars: it lies beside them and
// holds the window's controls.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(QWidget* parent);
  std::function<void()> onPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool grounded_ = false;
};

// A window of the toolkit: a top-level window, or a split child inside its
// owner's split box. A virtual size larger than the window gives it scroll
// bars, whose actions it reports as the platform's scroll messages.
class WindowWidget : public QWidget {
 public:
  // owner: the main window for top-level windows; the band for a split child.
  WindowWidget(QWidget* owner, bool topLevel);

  std::function<void()> onClose;  // the user closes the window
  std::function<void()> onPaint;  // after the background is drawn
  // A scroll message from a bar or the wheel: bar SB_HORZ or SB_VERT, the
  // code, and for SB_THUMBPOSITION the position.
  std::function<void(int bar, int code, int position)> onScroll;

  // The size of the outer rectangle, frame included. The client area is
  // this size less the frame that the window manager adds, which may only
  // be known once the window is shown; until then the client area has it.
  void setOuterSize(QSize outer);
  QSize outerSize() const { return outer_; }
  // Keeps the outer rectangle centred on the primary screen when the frame
  // arrives later.
  void setCentred(bool centred) { centred_ = centred; }
  void centre();

  // Gives the window a scroll bar in each direction in which the virtual
  // size exceeds its size; the bars' range is the excess, position 0.
  void setVirtualSize(QSize virtualSize);
  QScrollBar* scrollBar(int bar) const;  // SB_HORZ, SB_VERT; nullptr when none
  // The pitch of the rows the window shows (0: none), and the page step of
  // its vertical bar that follows from it: the rows it shows whole, else
  // the platform's 20 positions.
  void setRowHeight(int height);
  int verticalPage() const;
  // Where controls live and painting happens: beside the bars, or the
  // window itself when it has none.
  QWidget* client() const { return client_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitFrame();
  void followFrame();  // fits the window to a frame the window manager gave it
  void layoutScrollBars();
  void wheel(QWheelEvent* event);
  QScrollBar* makeBar(int which);

  bool topLevel_;
  QSize outer_;
  QMargins frame_;
  bool centred_ = false;
  QWidget* client_ = this;
  std::array<QScrollBar*, 2> bars_{};
  int wheelRemainder_ = 0;
  int rowHeight_ = 0;
};

// A split box: bands one below the other along the top of a window, each
// with an optional caption before its contents.
class SplitBoxWidget : public QWidget {
 public:
  explicit SplitBoxWidget(QWidget* parent);
  void addBand(const QString& caption, QWidget* contents);
  // Lies along the top of its parent, as wide as it, as high as its bands.
  void fitToParent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QVBoxLayout* rows_;
};

// An image control: shows its picture from its top-left corner and reports
// a left click.
class ImageWidget : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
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

// Its text lies as in the platform's edit boxes: from the top of the box,
// the accents of capitals included, and what does not fit is cut off at the
// bottom. (Qt centres the line of the font's ascent and descent, which the
// accents of capitals exceed: a 14-point Tahoma in a 24-pixel box loses the
// tilde of an N.)
class TextBoxWidget : public QLineEdit {
 public:
  explicit TextBoxWidget(QWidget* parent);
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeTextFromTop();
};

// A push button becomes its window's default button when it takes the focus,
// as in a dialog box.
class ButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace toolkit::internal
