// The machine's progress: Qt's progress dialog, in the program's words,
// whose Cancel the work hears at its next step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

#include "platform/system/services.h"

namespace {

QProgressDialog* shownProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QProgressDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

TEST(ProgressDialog, ShowsEachPageAndCancelStopsTheWorkAtItsNextStep) {
  std::unique_ptr<platform::Progress> progress =
      platform::machineServices().progress({"Guardando p\xE1ginas", "Cancelar", 5});
  ASSERT_TRUE(progress->advance(1, "P\xE1gina 1 de 5"));
  ASSERT_TRUE(progress->advance(2, "P\xE1gina 2 de 5"));
  QProgressDialog* dialog = shownProgressDialog();
  ASSERT_NE(dialog, nullptr) << "the dialog shows at once";
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Guardando p\xC3\xA1ginas"));
  EXPECT_EQ(dialog->labelText(), QString::fromUtf8("P\xC3\xA1gina 2 de 5"));
  EXPECT_EQ(dialog->maximum(), 5);
  EXPECT_EQ(dialog->value(), 1) << "one page done";
  EXPECT_TRUE(dialog->isModal());
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));

  cancel->click();
  EXPECT_FALSE(progress->advance(3, "P\xE1gina 3 de 5"));
  progress.reset();
  EXPECT_EQ(shownProgressDialog(), nullptr) << "the dialog goes with the work";
}

}  // namespace
