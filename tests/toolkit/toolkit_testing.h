#pragma once
// Shared ground for tests of windows: a fresh toolkit per test with
// scripted services, every window gone afterwards, and death tests that can
// see the box a dying program showed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/scripted_services.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace toolkit_testing {

// Scripted services that also write every box to stderr, where a death
// test's matcher reads it: "box[TITLE] TEXT".
class EchoingServices : public testing_support::ScriptedServices {
 public:
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override {
    std::fprintf(stderr, "box[%s] %s\n", request.title.c_str(), request.text.c_str());
    std::fflush(stderr);
    return ScriptedServices::messageBox(request);
  }
};

class ToolkitTest : public ::testing::Test {
 protected:
  static constexpr const char* kDeathFolder = "LABELSHEET_TEST_DEATH_FOLDER";

  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) ::setenv(kDeathFolder, services.temp.c_str(), 1);
    toolkit::INIT();
  }
  void TearDown() override {
    toolkit::internal::releaseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // In a death test's child, before the program ends: it works in the
  // parent's temporary folder, which the parent removes, so neither the
  // error log nor a folder of the child's is left behind (the program may
  // end without running any clean-up of the child's).
  void dieQuietly() {
    const char* parentFolder = std::getenv(kDeathFolder);
    if (!parentFolder || services.temp == parentFolder) return;
    std::error_code ignored;
    std::filesystem::remove_all(services.temp, ignored);
    if (::chdir(parentFolder) != 0) std::perror("chdir");
  }

  // Shows and initialises windows without running their loop, and waits
  // until the last of them is the active window.
  static void show(const std::vector<std::string>& names) {
    toolkit::internal::ACTIVATEWINDOW(names, {.nowait = true});
    QWidget* last = toolkit::internal::windowWidget(names.back());
    ASSERT_TRUE(last);
    ASSERT_TRUE(waitActive(last));
  }

  // QWindow calls a window active while its owner is, so wait for the
  // application's own view of the active window.
  static bool waitActive(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; });
  }

  // Types text as the keyboard would, one key press per character,
  // whatever the character (QTest's own typing knows only ASCII).
  static void type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
      Qt::Key key = c.unicode() < 0x80 || c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
      if (c.unicode() > 0xFF) key = Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
  }

  static QWidget* control(const std::string& window, const std::string& name) {
    return toolkit::internal::controlWidget(window, name);
  }

  EchoingServices services;
};

}  // namespace toolkit_testing
