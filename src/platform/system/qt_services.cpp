#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/services.h"
#include "platform/text/cp1252.h"

namespace platform {
namespace {

// The program's texts are Windows-1252, and so are the names of the files
// it makes in the temporary folder (its pages, its pictures). A temporary
// folder whose name that code page cannot hold (Cyrillic, Chinese, bytes
// that are no UTF-8) is reached through a name of its own that any text
// holds: the process's open handle of it, /proc/self/fd/N/. The handle
// lives as long as the services, or until the folder asked for changes.
class TempFolderAlias {
 public:
  TempFolderAlias() = default;
  TempFolderAlias(const TempFolderAlias&) = delete;
  TempFolderAlias& operator=(const TempFolderAlias&) = delete;
  ~TempFolderAlias() { close(); }

  // folder itself when a Windows-1252 text can hold it, else its alias (or
  // folder when it cannot be opened, so that its failure is told as ever).
  std::string of(const std::string& folder) {
    if (text::toFileName(text::fromFileName(folder)) == folder) return folder;
    if (folder != folder_) {
      close();
      folder_ = folder;
      fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return fd_ >= 0 ? "/proc/self/fd/" + std::to_string(fd_) + "/" : folder;
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folder_.clear();
  }
  std::string folder_;
  int fd_ = -1;
};

QMessageBox::Icon qtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Stop: return QMessageBox::Critical;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Boxes, the beep and the style's metrics need widgets: a QApplication, not
// just a QGuiApplication.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt's progress dialog, modal over the active window, shown at once; Cancel
// is noticed at the next step.
class ProgressDialog final : public Progress {
 public:
  explicit ProgressDialog(const ProgressRequest& request)
      : dialog_(QString(), text::toQString(request.cancelText), 0, request.steps, QApplication::activeWindow()) {
    dialog_.setWindowTitle(text::toQString(request.title));
    // Wide enough for its title beside the frame's buttons.
    dialog_.setMinimumWidth(dialog_.fontMetrics().horizontalAdvance(dialog_.windowTitle()) + 200);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(0);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
  }
  bool advance(int step, const std::string& label) override {
    dialog_.setLabelText(text::toQString(label));
    dialog_.setValue(step - 1);  // the steps done; a modal dialog takes its events here
    QCoreApplication::processEvents();
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

class MachineServices final : public Services {
 public:
  BoxAnswer messageBox(const MessageBoxRequest& request) override {
    if (!haveWidgets()) return request.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    const auto shown = [&](const std::string& s) {
      return request.utf8 ? QString::fromStdString(s) : text::toQString(s);
    };
    QMessageBox box(qtIcon(request.icon), shown(request.title), shown(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(request.systemModal ? Qt::ApplicationModal : Qt::WindowModal);
    if (request.buttons == BoxButtons::YesNo) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
    } else {
      box.setStandardButtons(QMessageBox::Ok);
    }
    int answer = box.exec();
    if (request.buttons == BoxButtons::YesNo) {
      return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    return BoxAnswer::Ok;
  }

  void beep() override {
    if (haveWidgets()) QApplication::beep();
  }

  ScreenMetrics screenMetrics() override {
    ScreenMetrics m;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      m.width = screen->geometry().width();
      m.height = screen->geometry().height();
      const QRect work = screen->availableGeometry();
      m.workLeft = work.x();
      m.workTop = work.y();
      m.workWidth = work.width();
      m.workHeight = work.height();
    }
    if (haveWidgets()) {
      QStyle* style = QApplication::style();
      m.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
      m.frameHeight = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
      m.hScrollHeight = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    return m;
  }

  LocalTime now() override {
    QDateTime t = QDateTime::currentDateTime();
    QDate d = t.date();
    QTime c = t.time();
    return LocalTime{d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec() / 10};
  }

  std::unique_ptr<Progress> progress(const ProgressRequest& request) override {
    if (!haveWidgets()) return Services::progress(request);
    return std::make_unique<ProgressDialog>(request);
  }

  std::string saveFileName(const SaveDialogRequest& request) override {
    if (!haveWidgets()) return {};
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog everywhere: the default extension follows the type
    // chosen, which the desktop's dialogs do not all do.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.title.empty()) dialog.setWindowTitle(text::toQString(request.title));
    QStringList filters;
    QStringList extensions;
    for (const auto& [description, pattern] : request.types) {
      filters << text::toQString(description + " (" + pattern + ")");
      const std::size_t dot = pattern.rfind('.');
      extensions << (dot == std::string::npos ? QString() : text::toQString(pattern.substr(dot + 1)));
    }
    dialog.setNameFilters(filters);
    if (request.typeIndex >= 1 && request.typeIndex <= filters.size()) {
      dialog.selectNameFilter(filters[request.typeIndex - 1]);
    }
    if (request.defaultExtension) {
      if (request.defaultExtension->empty()) {
        const auto follow = [&dialog, filters, extensions](const QString& filter) {
          const qsizetype index = filters.indexOf(filter);
          dialog.setDefaultSuffix(index >= 0 ? extensions[index] : QString());
        };
        follow(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
      } else {
        dialog.setDefaultSuffix(text::toQString(*request.defaultExtension));
      }
    }
    if (!request.startAt.empty()) {
      const QFileInfo former(QFile::decodeName(QByteArray::fromStdString(request.startAt)));
      dialog.setDirectory(former.absolutePath());
      dialog.selectFile(former.fileName());
    } else {
      if (!request.folder.empty()) dialog.setDirectory(text::toQString(request.folder));
      dialog.selectFile(text::toQString(request.fileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The name as the file system has it: file names are not the program's
    // texts, and a folder named in Cyrillic is saved into as any other.
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  }

  std::string tempFolder() override {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    if (folder.back() != '/') folder.push_back('/');
    return tempAlias_.of(folder);
  }

 private:
  TempFolderAlias tempAlias_;
};

}  // namespace

Services& machineServices() {
  static MachineServices instance;
  return instance;
}

}  // namespace platform
