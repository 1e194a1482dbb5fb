// The machine's save dialog answers with the name the file system has,
// whatever script its folder is named in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system/services.h"

namespace {

namespace fs = std::filesystem;

// Types name into the open save dialog and presses its Save button.
void answerDialog(const QString& name) {
  QTimer::singleShot(0, [name] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      dialog->selectFile(name);
      QMetaObject::invokeMethod(dialog, "accept");  // as pressing Save
      return;
    }
    answerDialog(name);  // not shown yet
  });
}

TEST(SaveDialog, AnswersWithTheFileSystemsNameOfAFolderNamedInAnyScript) {
  const fs::path root = fs::temp_directory_path() / ("labelsheet-dialog-" + std::to_string(::getpid()));
  for (const char* folder : {"\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8",  // Этикетки
                             "\xC5\x81\xC3\xB3" "d\xC5\xBA",                                     // Łódź
                             "Caj\xC3\xB3n"}) {                                                  // Cajón
    const std::string where = (root / folder).string() + "/";
    SCOPED_TRACE(where);
    fs::create_directories(where);
    platform::SaveDialogRequest request;
    request.types = {{"PDF", "*.pdf"}, {"PNG", "*.png"}};
    request.confirmOverwrite = false;
    answerDialog(QFile::decodeName(QByteArray::fromStdString(where + "etykiety.png")));
    EXPECT_EQ(platform::machineServices().saveFileName(request), where + "etykiety.png");
  }
  fs::remove_all(root);
}

}  // namespace
