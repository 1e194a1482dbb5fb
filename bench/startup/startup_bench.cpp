// Start-up of the real program against a bare Qt window (bare_window.cpp),
// each started as a process on a private Xvfb, alternately, and timed the
// same way:
//   shown: from fork to the main window being viewable on the X server;
//   idle:  from fork to the first moment after that when the process has
//          used no CPU for a settle interval (its start-up work is done);
//   rss_kib: VmRSS from /proc/<pid>/status once idle.
// The time is labelsheet's idle; idle_ratio is labelsheet's over the bare
// window's and idle_diff_ms their difference: labelsheet's own start-up
// work, whatever the machine's speed. font_families (as fontconfig lists
// them) is reported with it, since the fonts installed are what a start-up
// could grow with. Each iteration starts fresh processes and ends them with
// SIGTERM. The program is not changed for this: the windows are found by
// their titles.

#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/process_memory.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPoll = 2ms;
constexpr auto kSettle = 100ms;  // no CPU used for this long: idle
constexpr const char* kTitle = " IMPRIME C\xC3\x93" "DIGOS DE BARRA CODE 39";  // UTF-8
constexpr const char* kBareTitle = "bare Qt window";

// CPU time of a process in nanoseconds (the scheduler's own account).
std::optional<long long> cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return ns;
}

// The font families fontconfig offers on this machine, each counted once by
// its first name.
long installedFontFamilies() {
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> family(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                      FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, any.get(), family.get()),
                                                                 FcFontSetDestroy);
  std::set<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch) {
      names.insert(reinterpret_cast<const char*>(name));
    }
  }
  return static_cast<long>(names.size());
}

struct StartUp {
  double shownMs = 0;
  double idleMs = 0;
  long rssKib = 0;
};

// Starts program on the X server and watches it until its window titled
// title is shown and the process is idle; then ends it. Nothing when the
// window does not appear.
std::optional<StartUp> startUp(const testing_support::Xvfb& xvfb, const char* program, const std::string& title) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = start + 20s;
  while (!xvfb.viewableWindow(title) && Clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
  }
  const auto shown = Clock::now();
  // Idle: the CPU account stands still for the settle interval.
  long long last = cpuNanoseconds(pid).value_or(0);
  auto stillSince = Clock::now();
  auto idle = stillSince;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
    const long long now = cpuNanoseconds(pid).value_or(0);
    if (now != last) {
      last = now;
      stillSince = Clock::now();
    } else if (Clock::now() - stillSince >= kSettle) {
      idle = stillSince;
      break;
    }
  }
  const long rss = bench_support::residentKib(pid);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (shown >= deadline) return std::nullopt;
  using Ms = std::chrono::duration<double, std::milli>;
  return StartUp{Ms(shown - start).count(), Ms(idle - start).count(), rss};
}

void BM_StartupToIdleWindow(benchmark::State& state) {
  static testing_support::Xvfb xvfb;
  if (!xvfb.connection()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  StartUp sum, bareSum;
  bool bareFirst = true;
  for (auto _ : state) {
    // Alternately first, so that neither always finds the other's pages
    // in the caches.
    std::optional<StartUp> bare, program;
    if (bareFirst) bare = startUp(xvfb, BARE_WINDOW_PROGRAM, kBareTitle);
    program = startUp(xvfb, LABELSHEET_PROGRAM, kTitle);
    if (!bareFirst) bare = startUp(xvfb, BARE_WINDOW_PROGRAM, kBareTitle);
    bareFirst = !bareFirst;
    if (!program || !bare) {
      state.SkipWithError(program ? "the bare window did not appear" : "the main window did not appear");
      break;
    }
    state.SetIterationTime(program->idleMs / 1000);
    sum.shownMs += program->shownMs;
    sum.idleMs += program->idleMs;
    sum.rssKib += program->rssKib;
    bareSum.shownMs += bare->shownMs;
    bareSum.idleMs += bare->idleMs;
    bareSum.rssKib += bare->rssKib;
  }
  using benchmark::Counter;
  state.counters["shown_ms"] = Counter(sum.shownMs, Counter::kAvgIterations);
  state.counters["rss_kib"] = Counter(static_cast<double>(sum.rssKib), Counter::kAvgIterations);
  state.counters["bare_shown_ms"] = Counter(bareSum.shownMs, Counter::kAvgIterations);
  state.counters["bare_idle_ms"] = Counter(bareSum.idleMs, Counter::kAvgIterations);
  state.counters["bare_rss_kib"] = Counter(static_cast<double>(bareSum.rssKib), Counter::kAvgIterations);
  state.counters["idle_diff_ms"] = Counter(sum.idleMs - bareSum.idleMs, Counter::kAvgIterations);
  if (bareSum.idleMs > 0) state.counters["idle_ratio"] = sum.idleMs / bareSum.idleMs;
  state.counters["font_families"] = static_cast<double>(installedFontFamilies());
}

BENCHMARK(BM_StartupToIdleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
