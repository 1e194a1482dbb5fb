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
// The print dialog's caption names the printer it prints on.
constexpr const char* kPrintDialogTitle = "Imprimir \xE2\x80\x94 A4Narrow600";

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

// A way the program is ended.
struct End {
  const char* what;
  int signal;  // 0: the main window is closed
};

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

  // Ends the program that way (a signal, or the main window's close box
  // through the window manager) and checks that it ended so.
  void endAs(const End& end) {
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
  }

  // Makes a window the active one, as a click on it would.
  void activate(unsigned long window) { keyboard({"windowactivate", "--sync", std::to_string(window)}); }

  // Clicks at a point of a window's client area.
  void click(unsigned long window, int x, int y) {
    keyboard({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
  }
  // Turns the mouse wheel by notches towards the user, the pointer where it is.
  void wheelDown(int notches = 1) {
    for (int i = 0; i < notches; ++i) keyboard({"click", "5"});
  }

  // Where a window's client area lies on the screen.
  QRect clientArea(Window window) const {
    XWindowAttributes attributes;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(xvfb.connection(), window, &attributes) ||
        !XTranslateCoordinates(xvfb.connection(), window, DefaultRootWindow(xvfb.connection()), 0, 0, &x, &y,
                               &child)) {
      return {};
    }
    return QRect(x, y, attributes.width, attributes.height);
  }
  // The frame the window manager gives a window: left, right, top, bottom.
  std::vector<long> frameExtents(Window window) const {
    const Atom extents = XInternAtom(xvfb.connection(), "_NET_FRAME_EXTENTS", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* value = nullptr;
    std::vector<long> frame;
    if (XGetWindowProperty(xvfb.connection(), window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                           &after, &value) == Success && value) {
      if (items == 4) frame.assign(reinterpret_cast<long*>(value), reinterpret_cast<long*>(value) + 4);
      XFree(value);
    }
    return frame;
  }
  // The window the window manager has made the active one.
  std::optional<Window> activeWindow() const {
    const Atom active = XInternAtom(xvfb.connection(), "_NET_ACTIVE_WINDOW", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* value = nullptr;
    std::optional<Window> found;
    if (XGetWindowProperty(xvfb.connection(), DefaultRootWindow(xvfb.connection()), active, 0, 1, False,
                           XA_WINDOW, &type, &format, &items, &after, &value) == Success && value) {
      if (items == 1) found = *reinterpret_cast<Window*>(value);
      XFree(value);
    }
    return found;
  }

  // The functions a window asks the window manager for (_MOTIF_WM_HINTS),
  // all when it names none.
  static constexpr unsigned long kMwmMinimize = 8, kMwmMaximize = 16, kMwmClose = 32;
  unsigned long motifFunctions(Window window) const {
    const Atom hints = XInternAtom(xvfb.connection(), "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* value = nullptr;
    unsigned long functions = ~0ul;
    if (XGetWindowProperty(xvfb.connection(), window, hints, 0, 5, False, AnyPropertyType, &type, &format, &items,
                           &after, &value) == Success && value) {
      const auto* fields = reinterpret_cast<unsigned long*>(value);
      if (items >= 2 && (fields[0] & 1) && !(fields[1] & 1)) functions = fields[1];
      XFree(value);
    }
    return functions;
  }

  // The main window is 600 x 240 with its frame, centred on the screen,
  // whichever way the program started.
  void expectMainWindowAsDefined() {
    std::optional<Window> main;
    std::vector<long> frame;
    QRect client;
    const bool framed = waitFor([&] {
      main = xvfb.viewableWindow(kMainTitle);
      if (!main) return false;
      frame = frameExtents(*main);
      client = clientArea(*main);
      return frame.size() == 4 && client.width() == 600 - frame[0] - frame[1] &&
             client.height() == 240 - frame[2] - frame[3];
    });
    ASSERT_EQ(frame.size(), 4u) << "no frame";
    EXPECT_TRUE(framed) << "client area " << client.width() << " x " << client.height() << ", frame " << frame[0]
                        << " " << frame[1] << " " << frame[2] << " " << frame[3];
    EXPECT_EQ(client.x() - frame[0], (1920 - 600) / 2);
    EXPECT_EQ(client.y() - frame[2], (1080 - 240) / 2);
  }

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

TEST_F(ProgramOnADesktop, TheMainWindowIsFramedAsDefined) { expectMainWindowAsDefined(); }

TEST_F(ProgramOnADesktop, TheMainWindowMaximisedFillsTheScreenAndRestoredIsAsDefined) {
  const std::optional<Window> main = xvfb.viewableWindow(kMainTitle);
  ASSERT_TRUE(main.has_value());
  activate(*main);
  // As its maximise box asks the window manager: add, then remove, both states.
  const auto maximise = [&](bool on) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = *main;
    request.xclient.message_type = XInternAtom(xvfb.connection(), "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = on ? 1 : 0;
    const auto atom = [&](const char* name) { return static_cast<long>(XInternAtom(xvfb.connection(), name, False)); };
    request.xclient.data.l[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    request.xclient.data.l[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    request.xclient.data.l[3] = 1;
    XSendEvent(xvfb.connection(), DefaultRootWindow(xvfb.connection()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(xvfb.connection());
  };
  maximise(true);
  QRect client;
  EXPECT_TRUE(waitFor([&] { return (client = clientArea(*main)).width() == 1920 && client.height() > 1000; }))
      << "maximised to " << client.width() << " x " << client.height();
  std::this_thread::sleep_for(500ms);
  client = clientArea(*main);
  EXPECT_EQ(client.width(), 1920) << "it stays maximised";
  maximise(false);
  expectMainWindowAsDefined();
}

TEST_F(ProgramOnADesktop, TheWheelScrollsAZoomedPageAfterAToolbarButtonIsPressed) {
  ASSERT_TRUE(openPreview()) << "no preview";
  const std::optional<Window> preview = xvfb.viewableWindow(kPreviewTitle);
  ASSERT_TRUE(preview.has_value());
  const QRect area = clientArea(*preview);
  // A click on the page zooms in on its quarter and gives the page area the focus.
  click(*preview, area.width() / 2 - 100, area.height() / 2 - 100);
  const auto shown = [&] { return xvfb.grab(area.x(), area.y() + 100, area.width(), area.height() - 200); };
  QImage before;
  ASSERT_TRUE(waitFor([&] {
    before = shown();
    return before.pixelColor(area.width() / 2, area.height() / 2) == QColor(Qt::white);
  })) << "not zoomed in";
  // The pointer crosses the toolbar and presses a button ("Siguiente", on
  // the only page: a beep), then comes back over the page.
  click(*preview, 150, 45);
  keyboard({"mousemove", "--window", std::to_string(*preview), std::to_string(area.width() / 2),
            std::to_string(area.height() / 2)});
  std::this_thread::sleep_for(300ms);
  before = shown();
  wheelDown();
  EXPECT_TRUE(waitFor([&] { return shown() != before; })) << "the wheel did not scroll the page";
  shown().save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_wheel_after_toolbar.png"));
}

TEST_F(ProgramOnADesktop, ImprimeBringsTheOpenPreviewBackWhenItIsMinimisedAndMakesNoSecondOne) {
  ASSERT_TRUE(openPreview()) << "no preview";
  const std::optional<Window> preview = xvfb.viewableWindow(kPreviewTitle);
  ASSERT_TRUE(preview.has_value());
  keyboard({"windowminimize", "--sync", std::to_string(*preview)});
  ASSERT_TRUE(waitFor([&] { return !xvfb.viewableWindow(kPreviewTitle).has_value(); })) << "not minimised";
  const std::optional<Window> main = xvfb.viewableWindow(kMainTitle);
  ASSERT_TRUE(main.has_value());
  activate(*main);
  // The focus is back on IMPRIME: Enter presses it again.
  keyboard({"key", "Return"});
  std::optional<Window> shown;
  ASSERT_TRUE(waitFor([&] { return (shown = xvfb.viewableWindow(kPreviewTitle)).has_value(); }))
      << "the preview stayed minimised";
  EXPECT_EQ(*shown, *preview) << "the same preview";
  EXPECT_TRUE(waitFor([&] { return activeWindow() == preview; })) << "the preview is not the active window";
  EXPECT_TRUE(waitFor([&] { return pageFiles(folder).size() == 1; })) << "the refused job's page stayed";
  // It is drawn again: its grey ground beside the page, over the main window.
  const auto drawn = [&] {
    const QImage row = xvfb.grab(0, 540, 1920, 1);
    return row.pixelColor(200, 0) == QColor(128, 128, 128) && row.pixelColor(700, 0) == QColor(128, 128, 128);
  };
  EXPECT_TRUE(waitFor(drawn)) << "the preview is not drawn in front";
  xvfb.grab(0, 0, 1920, 1080).save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_preview_raised.png"));
}

TEST_F(ProgramOnADesktop, NoToReplacingAFileGoesBackToTheSaveDialogForAnotherName) {
  std::ofstream(folder + "labels.PDF") << "the user's own";
  ASSERT_TRUE(openPreview()) << "no preview";
  keyboard({"key", "ctrl+s"});
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Guardar como").has_value(); })) << "no save dialog";
  std::this_thread::sleep_for(500ms);
  keyboard({"key", "ctrl+a"});
  keyboard({"type", "--delay", "20", "labels.pdf"});
  keyboard({"key", "Return"});
  // "¿Desea reemplazarlo?" answered No by its key.
  std::this_thread::sleep_for(1s);
  xvfb.grab(0, 0, 1920, 1080).save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_replace_question.png"));
  keyboard({"key", "n"});
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow("Guardar como").has_value(); })) << "no save dialog again";
  std::this_thread::sleep_for(1s);
  xvfb.grab(0, 0, 1920, 1080).save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_save_again.png"));
  keyboard({"key", "ctrl+a"});
  keyboard({"type", "--delay", "20", "otro.pdf"});
  keyboard({"key", "Return"});
  EXPECT_TRUE(waitFor([&] { return fs::exists(folder + "otro.PDF"); })) << "the other name was not saved";
  std::ifstream kept(folder + "labels.PDF");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
}

TEST_F(ProgramOnADesktop, AFocusedButtonShowsItsFocusRectangle) {
  const std::optional<Window> main = xvfb.viewableWindow(kMainTitle);
  ASSERT_TRUE(main.has_value());
  activate(*main);
  std::this_thread::sleep_for(300ms);
  // IMPRIME (col 350, row 140, 100 x 40) with the focus in a text box, then
  // with the focus moved onto it by Enter.
  const auto button = [&] {
    const QRect client = clientArea(*main);
    return xvfb.grab(client.x() + 350, client.y() + 140, 100, 40);
  };
  const QImage unfocused = button();
  keyboard({"key", "Return"});
  keyboard({"key", "Return"});
  std::this_thread::sleep_for(300ms);
  const QImage focused = button();
  focused.save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_focused_button.png"));
  // The rectangle lies inside the button's edge, in a ring 2 to 5 pixels
  // in, in the style's highlight colour (a blue) over the grey button.
  const auto marked = [](const QImage& button) {
    int count = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 100; ++x) {
        const int in = std::min({x, y, 99 - x, 39 - y});
        const QColor pixel = button.pixelColor(x, y);
        count += in >= 2 && in <= 5 && pixel.blue() - pixel.red() >= 25;
      }
    }
    return count;
  };
  constexpr int kRing = 992;  // the pixels 2 to 5 in from the edge of 100 x 40
  EXPECT_LT(marked(unfocused), kRing / 20) << "a mark without the focus";
  EXPECT_GT(marked(focused), kRing / 3) << "no focus rectangle";
}

// Ways the program ends while its preview is open: each leaves no page file.
class ProgramEndsWithThePreviewOpen : public ProgramOnADesktop, public ::testing::WithParamInterface<End> {};

TEST_P(ProgramEndsWithThePreviewOpen, AndLeavesNoPageFile) {
  const End end = GetParam();
  ASSERT_TRUE(openPreview()) << "no preview";
  ASSERT_NO_FATAL_FAILURE(endAs(end));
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
  ASSERT_NO_FATAL_FAILURE(endAs(end));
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
  ASSERT_TRUE(waitFor([&] { return (dialog = xvfb.viewableWindow(kPrintDialogTitle)).has_value(); }))
      << "no print dialog naming its printer";
  // It asks the window manager for no caption buttons: no system menu, so
  // neither close nor minimise nor maximise.
  EXPECT_EQ(motifFunctions(*dialog) & (kMwmMinimize | kMwmMaximize | kMwmClose), 0ul);
  if (const auto main = xvfb.viewableWindow(kMainTitle)) {
    EXPECT_EQ(motifFunctions(*main) & (kMwmMinimize | kMwmMaximize | kMwmClose),
              kMwmMinimize | kMwmMaximize | kMwmClose);
  }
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

// The program opened on a list of twenty sheets, on a desktop.
class ProgramOnALongList : public Program {
 protected:
  bool onADesktop() const override { return true; }
  std::vector<std::string> arguments() override {
    std::string csv = "descripcion;codigo\r\n";
    for (int i = 1; i <= 20 * 14; ++i) csv += "Caja " + std::to_string(i) + ";L-" + std::to_string(i) + "\r\n";
    std::ofstream(services.temp + "list.csv", std::ios::binary) << csv;
    return {services.temp + "list.csv"};
  }
  static constexpr const char* kFirstOfTwenty = "P\xC3\xA1gina [1/20]";
};

TEST_F(ProgramOnALongList, TheMainWindowIsFramedAsWhenStartedWithoutOne) {
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kFirstOfTwenty).has_value(); })) << "no preview";
  expectMainWindowAsDefined();
}

TEST_F(ProgramOnALongList, TheThumbnailPaneScrollsByTheWheelAndAPageOfPicturesByItsTrough) {
  ASSERT_TRUE(waitFor([&] { return xvfb.viewableWindow(kFirstOfTwenty).has_value(); }, 30s)) << "no preview";
  keyboard({"key", "ctrl+t"});
  std::optional<Window> pane;
  ASSERT_TRUE(waitFor([&] { return (pane = xvfb.viewableWindow(kThumbnailTitle)).has_value(); })) << "no pane";
  std::this_thread::sleep_for(500ms);
  const QRect area = clientArea(*pane);
  // The top of the bar's thumb: the first dark edge below a run of the
  // trough, under the bar's upper arrow.
  const auto thumbTop = [&] {
    const QImage column = xvfb.grab(area.right() - 7, area.y(), 1, area.height());
    int run = 0;
    for (int y = 30; y < column.height(); ++y) {
      if (column.pixel(0, y) == column.pixel(0, y - 1)) {
        ++run;
      } else if (run >= 3 && qGray(column.pixel(0, y)) < qGray(column.pixel(0, y - 1)) - 40) {
        return y;
      } else {
        run = 0;
      }
    }
    return -1;
  };
  const auto movedFrom = [&](int top) {
    int now = -1;
    waitFor([&] { return (now = thumbTop()) != top && now > 0; }, 3s);
    return now;
  };
  // A click on the first picture shows its page; the wheel then scrolls the pane.
  click(*pane, 50, 60);
  std::this_thread::sleep_for(300ms);
  const QImage atTop = xvfb.grab(area.x(), area.y(), area.width(), area.height());
  const int first = thumbTop();
  wheelDown();
  const int oneRow = movedFrom(first);
  ASSERT_GT(oneRow, 0) << "the wheel did not scroll the pane";
  wheelDown();
  const int twoRows = movedFrom(oneRow);
  ASSERT_GT(twoRows, oneRow) << "a second notch did not scroll it further";
  // A press in the trough, below the thumb: a page of pictures, several rows.
  click(*pane, area.width() - 7, area.height() - 60);
  const int page = movedFrom(twoRows);
  xvfb.grab(area.x(), area.y(), area.width(), area.height())
      .save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/program_thumbnails_paged.png"));
  EXPECT_GE(page - twoRows, 5 * (twoRows - oneRow))
      << "a notch moved the thumb " << twoRows - oneRow << " pixels, a press in the trough " << page - twoRows;
  EXPECT_NE(atTop, xvfb.grab(area.x(), area.y(), area.width(), area.height()));
}

}  // namespace
