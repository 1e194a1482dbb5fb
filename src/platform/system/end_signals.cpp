#include "platform/system/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_received = 0;
int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kEndSignals.size()> g_before{};
std::array<bool, kEndSignals.size()> g_installed{};

void note(int signal) {
  const int saved = errno;
  if (g_received == 0) g_received = signal;
  const unsigned char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction noting {};
  noting.sa_handler = note;
  sigemptyset(&noting.sa_mask);
  // Interrupted reads and writes go on; blocking waits of Qt's own are
  // woken by the pipe.
  noting.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    g_installed[i] = false;
    if (::sigaction(kEndSignals[i], nullptr, &g_before[i]) != 0 || g_before[i].sa_handler == SIG_IGN) continue;
    g_installed[i] = ::sigaction(kEndSignals[i], &noting, nullptr) == 0;
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    if (g_installed[i]) ::sigaction(kEndSignals[i], &g_before[i], nullptr);
  }
  for (int& end : g_pipe) {
    if (end >= 0) ::close(std::exchange(end, -1));
  }
}

void EndSignals::whenReceived(std::function<void()> end) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || g_pipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, application);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, end = std::move(end)] {
    unsigned char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    // Once: a second signal while the program ends changes nothing.
    notifier->setEnabled(false);
    end();
  });
}

int EndSignals::received() { return g_received; }

int EndSignals::finish(int status) const {
  const int signal = g_received;
  if (signal == 0) return status;
  std::fflush(nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace platform
