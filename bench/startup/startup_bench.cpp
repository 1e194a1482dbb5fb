// Start-up of the real program, started as a process on a private Xvfb:
//   shown: from fork to the main window being viewable on the X server;
//   idle:  from fork to the first moment after that when the process has
//          used no CPU for a settle interval (its start-up work is done);
//   rss_kib: VmRSS from /proc/<pid>/status once idle.
// Each iteration starts a fresh process and ends it with SIGTERM. The
// program is not changed for this: the window is found by its title.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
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

// CPU time of a process in nanoseconds (the scheduler's own account).
std::optional<long long> cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return ns;
}

void BM_StartupToIdleWindow(benchmark::State& state) {
  static testing_support::Xvfb xvfb;
  if (!xvfb.connection()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  double shownSum = 0, rssSum = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("DISPLAY", xvfb.display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::execl(LABELSHEET_PROGRAM, LABELSHEET_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto deadline = start + 20s;
    while (!xvfb.viewableWindow(kTitle) && Clock::now() < deadline) {
      std::this_thread::sleep_for(kPoll);
    }
    auto shown = Clock::now();
    // Idle: the CPU account stands still for the settle interval.
    long long last = cpuNanoseconds(pid).value_or(0);
    auto stillSince = Clock::now();
    auto idle = stillSince;
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(kPoll);
      long long now = cpuNanoseconds(pid).value_or(0);
      if (now != last) {
        last = now;
        stillSince = Clock::now();
      } else if (Clock::now() - stillSince >= kSettle) {
        idle = stillSince;
        break;
      }
    }
    long rss = bench_support::residentKib(pid);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (shown >= deadline) {
      state.SkipWithError("the main window did not appear");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(idle - start).count());
    shownSum += std::chrono::duration<double, std::milli>(shown - start).count();
    rssSum += static_cast<double>(rss);
  }
  state.counters["shown_ms"] = benchmark::Counter(shownSum, benchmark::Counter::kAvgIterations);
  state.counters["rss_kib"] = benchmark::Counter(rssSum, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_StartupToIdleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
