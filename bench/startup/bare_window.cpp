// The reference of the start-up benchmark: the least a Qt program shows, a
// window holding one line edit, made with Qt's defaults and nothing of
// labelsheet's. What labelsheet takes beyond this is its own start-up work.

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare Qt window"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLineEdit(&window));
  window.resize(600, 240);
  window.show();
  return QApplication::exec();
}
