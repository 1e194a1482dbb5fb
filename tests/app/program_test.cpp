// The real program on a real X display, used as a user uses it: typed into,
// its button pressed by the keyboard, its preview looked at and closed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "readers.h"
#include "support/private_cupsd.h"
#include "support/scripted_services.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = " IMPRIME C\xC3\x93" "DIGOS DE BARRA CODE 39";  // UTF-8
constexpr const char* kPreviewTitle = "P\xC3\xA1gina [1/1]";
constexpr const char* kThumbnailTitle = "Miniaturas";

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The page files of any job in a folder.
std::vector<fs::path> pageFiles(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find("_tk_print_preview_") != std::string::npos) {
      files.push_back(entry.path());
    }
  }
  return files;
}

class Program : public ::testing::Test {
 protected:
  // A desktop's window manager on the display, started before the program.
  virtual bool onADesktop() const { return false; }
  // What the program is started with, written into its folder first.
  virtual std::vector<std::string> arguments() { return {}; }

  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    if (onADesktop()) {
      ASSERT_TRUE(xvfb.startWindowManager()) << "openbox did not start";
    }
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue("A4Narrow600", LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.setDefault("A4Narrow600"));
    folder = services.temp;
    std::vector<std::string> args{LABELSHEET_PROGRAM};
    for (const std::string& a : arguments()) args.push_back(a);
    pid = ::fork();
    if (pid == 0) {
      ::setenv("DISPLAY", xvfb.display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("TMPDIR", folder.c_str(), 1);
      ::setenv("CUPS_SERVER", cupsd.server().c_str(), 1);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(LABELSHEET_PROGRAM, argv.data());
      ::_exit(127);
    }
    ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kMainTitle).has_value(); })) << "no main window";
  }
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Types and presses keys as a keyboard does, into the window with focus.
  void keyboard(const std::vector<std::string>& args) {
    ASSERT_TRUE(xvfb.xdotool(args)) << "xdotool " << args.front();
  }

  // Types a sheet's texts and presses IMPRIME by the keyboard; true once
  // its preview shows.
  bool openPreview() {
    if (onADesktop()) {
      if (const auto main = xvfb.viewableWindow(kMainTitle)) activate(*main);
    }
    keyboard({"type", "--delay", "20", "Caja de tornillos"});
    keyboard({"key", "Tab"});
    keyboard({"type", "--delay", "20", "ab-123"});
    keyboard({"key", "Return"});
    keyboard({"key", "Return"});
    return waitFor([&] { return xvfb.viewableWindow(kPreviewTitle).has_value(); }) && pageFiles(folder).size() == 1;
  }

  // Makes a window the active one, as a click on it would.
  void activate(unsigned long window) { keyboard({"windowactivate", "--sync", std::to_string(window)}); }

  // The program's end: its wait status, once it has ended.
  std::optional<int> ended(std::chrono::milliseconds limit = 20s) {
    int status = 0;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
    pid = -1;
    return status;
  }

  testing_support::ScriptedServices services;  // a private folder for the program
  testing_support::Xvfb xvfb;
  testing_support::PrivateCupsd cupsd;
  std::string folder;
  pid_t pid = -1;
};

TEST_F(Program, ImprimeOpensThePreviewOfTheSheetAndEscapeClosesItAndDeletesItsPage) {
  keyboard({"type", "--delay", "20", "Caja de tornillos"});
  keyboard({"key", "Tab"});
  keyboard({"type", "--delay", "20", "ab-123"});
  // Enter moves on to the button, and Enter presses it.
  keyboard({"key", "Return"});
  keyboard({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kPreviewTitle).has_value(); })) << "no preview";
  ASSERT_EQ(pageFiles(folder).size(), 1u);

  // The preview window is centred (col 51, row 33, no window manager to
  // frame it); its page: white, 481 x 680, with the sheet drawn on it.
  QImage screen;
  int left = -1, right = -1;
  const auto pageShown = [&] {
    screen = xvfb.grab(0, 0, 1920, 1080);
    left = right = -1;
    const int row = 500;
    for (int x = 60; x < 1860; ++x) {
      if (screen.pixelColor(x, row) == QColor(Qt::white)) {
        if (left < 0) left = x;
        right = x;
      }
    }
    return right - left + 1 == 481;
  };
  EXPECT_TRUE(waitFor(pageShown)) << "white across row 500: " << left << " to " << right;
  screen.save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_preview.png"));
  EXPECT_EQ(screen.pixelColor(left - 5, 500), QColor(128, 128, 128));
  int ink = 0;
  for (int y = 150; y < 900; ++y) {
    for (int x = left; x <= right; ++x) ink += qGray(screen.pixel(x, y)) < 100;
  }
  EXPECT_GT(ink, 5000) << "the frame, the texts and the bars";

  // The numeric keypad's * zooms in and out again (the main keyboard's * is
  // another key).
  const auto pageWidth = [&](int width) {
    return [&, width] {
      pageShown();
      return right - left + 1 == width;
    };
  };
  keyboard({"key", "KP_Multiply"});
  EXPECT_TRUE(waitFor(pageWidth(1021))) << "keypad * did not zoom in: " << right - left + 1;
  keyboard({"key", "KP_Multiply"});
  EXPECT_TRUE(waitFor(pageWidth(481))) << "keypad * did not zoom out: " << right - left + 1;

  keyboard({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return !xvfb.viewableWindow(kPreviewTitle).has_value(); })) << "still open";
  EXPECT_TRUE(waitFor([&] { return pageFiles(folder).empty(); })) << "the page file stayed";

  // The main window takes the keyboard again: Enter on its button makes a
  // second sheet, whose preview Ctrl+C closes.
  keyboard({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kPreviewTitle).has_value(); }))
      << "the main window did not take the key";
  keyboard({"key", "ctrl+c"});
  EXPECT_TRUE(waitFor([&] { return !xvfb.viewableWindow(kPreviewTitle).has_value(); }));
  EXPECT_TRUE(waitFor([&] { return pageFiles(folder).empty(); }));
  EXPECT_TRUE(xvfb.viewableWindow(kMainTitle).has_value());
}

// The program on a desktop whose window manager frames its windows and
// turns Alt+F4 into a request to close the active window.
class ProgramOnADesktop : public Program {
 protected:
  bool onADesktop() const override { return true; }
};

TEST_F(ProgramOnADesktop, AltF4InTheThumbnailPaneClosesThePreview) {
  ASSERT_TRUE(openPreview()) << "no preview";
  keyboard({"key", "ctrl+t"});
  std::optional<Window> pane;
  ASSERT_TRUE(waitFor([&] { return (pane = xvfb.viewableWindow(kThumbnailTitle)).has_value(); })) << "no thumbnails";
  activate(*pane);
  keyboard({"key", "alt+F4"});
  EXPECT_TRUE(waitFor([&] { return !xvfb.viewableWindow(kPreviewTitle).has_value(); })) << "the preview stayed";
  EXPECT_FALSE(xvfb.viewableWindow(kThumbnailTitle).has_value());
  EXPECT_TRUE(waitFor([&] { return pageFiles(folder).empty(); })) << "the page file stayed";
  EXPECT_TRUE(xvfb.viewableWindow(kMainTitle).has_value());
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended";
}

// Ways the program ends while its preview is open: each leaves no page file.
struct End {
  const char* what;
  int signal;  // 0: the main window is closed
};

class ProgramEndsWithThePreviewOpen : public ProgramOnADesktop, public ::testing::WithParamInterface<End> {};

TEST_P(ProgramEndsWithThePreviewOpen, AndLeavesNoPageFile) {
  const End end = GetParam();
  ASSERT_TRUE(openPreview()) << "no preview";
  if (end.signal) {
    ASSERT_EQ(::kill(pid, end.signal), 0);
  } else {
    // The main window's close box, through the window manager.
    const std::optional<Window> main = xvfb.viewableWindow(kMainTitle);
    ASSERT_TRUE(main.has_value());
    activate(*main);
    keyboard({"key", "alt+F4"});
  }
  const std::optional<int> status = ended();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  if (end.signal) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == end.signal) << "status " << *status;
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  }
  EXPECT_TRUE(pageFiles(folder).empty()) << "the page file outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndsWithThePreviewOpen,
                         ::testing::Values(End{"SIGTERM", SIGTERM}, End{"SIGHUP", SIGHUP}, End{"SIGINT", SIGINT},
                                           End{"closed", 0}),
                         [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.what); });

// The program opened on a list, as the desktop's "Open with" starts it.
class ProgramOnAList : public Program {
 protected:
  std::vector<std::string> arguments() override {
    std::string csv = "descripcion;codigo\r\n";
    for (int i = 1; i <= 30; ++i) csv += "Caja " + std::to_string(i) + ";L-" + std::to_string(i) + "\r\n";
    std::ofstream(services.temp + "list.csv", std::ios::binary) << csv;
    return {services.temp + "list.csv"};
  }
  // Clicks at a point of a window's client area.
  void click(unsigned long window, int x, int y) {
    keyboard({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
  }
};

// The program opened on a list ends each way with the list's sheets in
// its preview, on a desktop: neither the pages nor the folder of the
// list's pictures outlive it.
class ProgramOnAListEnds : public ProgramOnAList, public ::testing::WithParamInterface<End> {
 protected:
  bool onADesktop() const override { return true; }
  // What the program made in its temporary folder (the test's folder).
  std::vector<std::string> made() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("labelsheet-", 0) == 0 || name.find("_tk_print_preview_") != std::string::npos) {
        names.push_back(name);
      }
    }
    return names;
  }
};

TEST_P(ProgramOnAListEnds, AndLeavesNothingInTheTemporaryFolder) {
  const End end = GetParam();
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("P\xC3\xA1gina [1/3]").has_value(); })) << "no preview";
  ASSERT_EQ(pageFiles(folder).size(), 3u);
  if (end.signal) {
    ASSERT_EQ(::kill(pid, end.signal), 0);
  } else {
    const std::optional<Window> main = xvfb.viewableWindow(kMainTitle);
    ASSERT_TRUE(main.has_value());
    activate(*main);
    keyboard({"key", "alt+F4"});
  }
  const std::optional<int> status = ended();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  if (end.signal) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == end.signal) << "status " << *status;
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  }
  EXPECT_EQ(made(), std::vector<std::string>{}) << "left behind";
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramOnAListEnds,
                         ::testing::Values(End{"SIGTERM", SIGTERM}, End{"SIGHUP", SIGHUP}, End{"SIGINT", SIGINT},
                                           End{"closed", 0}),
                         [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.what); });

TEST_F(ProgramOnAList, ShowsItsSheetsAndPrintsARangeOfThem) {
  const std::string firstOfThree = "P\xC3\xA1gina [1/3]";
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(firstOfThree).has_value(); })) << "no preview of the list";
  EXPECT_EQ(pageFiles(folder).size(), 3u);

  // The thumbnails: three pictures of pages down the pane, each a white
  // page whose left margin a column of the screen crosses.
  keyboard({"key", "ctrl+t"});
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kThumbnailTitle).has_value(); })) << "no thumbnails";
  int pages = 0;
  ASSERT_TRUE(waitFor([&] {
    const QImage column = xvfb.grab(16, 0, 1, 1080);
    pages = 0;
    int run = 0;
    for (int y = 0; y <= column.height(); ++y) {
      if (y < column.height() && column.pixel(0, y) == qRgb(255, 255, 255)) {
        ++run;
        continue;
      }
      pages += run >= 100;
      run = 0;
    }
    return pages == 3;
  })) << pages << " pictures of pages in the pane";

  // Pages 2 to 3, chosen in the print dialog and printed by Enter.
  const std::size_t printed = cupsd.printedFiles().size();
  keyboard({"key", "ctrl+p"});
  std::optional<Window> dialog;
  ASSERT_TRUE(waitFor([&] { return (dialog = xvfb.viewableWindow("Imprimir")).has_value(); })) << "no print dialog";
  click(*dialog, 30, 58);  // the second option of the range: pages
  click(*dialog, 125, 91);  // From
  keyboard({"key", "ctrl+a"});
  keyboard({"type", "2"});
  click(*dialog, 220, 91);  // To
  keyboard({"key", "ctrl+a"});
  keyboard({"type", "3"});
  keyboard({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return cupsd.printedFiles().size() == printed + 1; }, 30s)) << "no job";
  ASSERT_TRUE(cupsd.waitForJobs());
  const std::string job = cupsd.printedFiles().back();
  const auto info = barcode_testing::runProgram("pdfinfo", {job});
  EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
  const std::string text = barcode_testing::runProgram("pdftotext", {job, "-"}).out;
  EXPECT_NE(text.find("CAJA 15"), std::string::npos) << "page 2 first";
  EXPECT_NE(text.find("CAJA 30"), std::string::npos);
  EXPECT_EQ(text.find("CAJA 14"), std::string::npos) << "page 1 is not printed";
}

}  // namespace
