// The real program on a private Xvfb at 1920 x 1080 with a private 600-dpi
// A4 queue as its default printer:
//   time: from the key press that presses "IMPRIME" to the preview window
//         shown with its page painted (white in the middle of the screen);
//   rss_kib: the program's resident memory with the preview open.
// The keys reach the program as a keyboard's do (XTest). The program is not
// changed for this: its windows are found by their titles.

#include <benchmark/benchmark.h>

#include "support/process_memory.h"
#include "support/xvfb.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/private_cupsd.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = " IMPRIME C\xC3\x93" "DIGOS DE BARRA CODE 39";  // UTF-8
constexpr const char* kPreviewTitle = "P\xC3\xA1gina [1/1]";

void press(Display* x, KeySym key) {
  const KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XFlush(x);
}

void type(Display* x, const std::string& text) {
  for (char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (upper) XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), True, CurrentTime);
    press(x, static_cast<KeySym>(upper ? c - 'A' + 'a' : c));
    if (upper) XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), False, CurrentTime);
  }
  XFlush(x);
}

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(500us);
  }
  return true;
}

// The page of the preview shows: white across the page below its last row
// of labels (some 275 mm down the 287 mm page, in the middle of the screen).
bool pagePainted(const testing_support::Xvfb& xvfb) {
  const QImage strip = xvfb.grab(900, 843, 120, 1);
  for (int x = 0; x < strip.width(); ++x) {
    if (strip.pixel(x, 0) != qRgb(255, 255, 255)) return false;
  }
  return true;
}

void BM_ImprimeToPreviewPainted(benchmark::State& state) {
  testing_support::Xvfb xvfb;
  testing_support::PrivateCupsd cupsd;
  if (!xvfb.connection() || !cupsd.running() ||
      !cupsd.addQueue("A4Narrow600", LABELSHEET_SOURCE_DIR "/tests/data/preview/a4-203x287-600.ppd",
                      {"media-default=iso_a4_210x297mm"}) ||
      !cupsd.setDefault("A4Narrow600")) {
    state.SkipWithError("no Xvfb or no private cupsd");
    return;
  }
  char folder[] = "/tmp/labelsheet-bench-XXXXXX";
  if (!::mkdtemp(folder)) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("TMPDIR", folder, 1);
    if (::chdir(folder) != 0) ::_exit(126);
    ::execl(LABELSHEET_PROGRAM, LABELSHEET_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Display* x = xvfb.connection();
  double rssSum = 0;
  if (!waitFor([&] { return xvfb.viewableWindow(kMainTitle).has_value(); })) {
    state.SkipWithError("the main window did not appear");
  } else {
    std::this_thread::sleep_for(300ms);
    type(x, "CAJA DE TORNILLOS");
    press(x, XK_Tab);
    type(x, "AB-123");
    press(x, XK_Return);  // on to the button
    std::this_thread::sleep_for(200ms);
    for (auto _ : state) {
      const auto start = Clock::now();
      press(x, XK_Return);
      const bool shown = waitFor([&] { return xvfb.viewableWindow(kPreviewTitle) && pagePainted(xvfb); });
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      if (!shown) {
        state.SkipWithError("the preview did not show its page");
        break;
      }
      rssSum += static_cast<double>(bench_support::residentKib(pid));
      press(x, XK_Escape);
      waitFor([&] { return !xvfb.viewableWindow(kPreviewTitle).has_value(); });
      std::this_thread::sleep_for(100ms);  // the main window takes the keyboard again
    }
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(folder);
  state.counters["rss_kib"] = benchmark::Counter(rssSum, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImprimeToPreviewPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
