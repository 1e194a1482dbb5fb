// Start-up of the real program, started as a process on a private Xvfb:
//   shown: from fork to the main window being viewable on the X server;
//   idle:  from fork to the first moment after that when the process has
//          used no CPU for a settle interval (its start-up work is done);
//   rss_kib: VmRSS from /proc/<pid>/status once idle.
// Each iteration starts a fresh process and ends it with SIGTERM. The
// program is not changed for this: the window is found by its title.

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPoll = 2ms;
constexpr auto kSettle = 100ms;  // no CPU used for this long: idle
constexpr const char* kTitle = " IMPRIME C\xC3\x93" "DIGOS DE BARRA CODE 39";  // UTF-8

// A private X server for the whole run.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number, then a newline, once it listens.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    for (int attempt = 0; attempt < 100 && !connection_; ++attempt) {
      connection_ = XOpenDisplay(display_.c_str());
      if (!connection_) std::this_thread::sleep_for(20ms);
    }
    if (!connection_) std::fprintf(stderr, "Xvfb: no connection to %s\n", display_.c_str());
  }
  ~Xvfb() {
    if (connection_) XCloseDisplay(connection_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }
  Display* connection() const { return connection_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  Display* connection_ = nullptr;
};

bool titledWindowViewable(Display* x) {
  Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  Window root = DefaultRootWindow(x), parent, *children = nullptr;
  unsigned int count = 0;
  bool found = false;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* name = nullptr;
    if (XGetWindowProperty(x, children[i], netName, 0, 256, False, utf8, &type, &format, &items,
                           &after, &name) == Success && name) {
      if (std::strcmp(reinterpret_cast<char*>(name), kTitle) == 0) {
        XWindowAttributes attributes;
        found = XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable;
      }
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// CPU time of a process in nanoseconds (the scheduler's own account).
std::optional<long long> cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return ns;
}

long residentKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void BM_StartupToIdleWindow(benchmark::State& state) {
  static Xvfb xvfb;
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
    while (!titledWindowViewable(xvfb.connection()) && Clock::now() < deadline) {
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
    long rss = residentKib(pid);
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
