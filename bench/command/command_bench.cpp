// The real program run as a command, without a display, with a private
// 600-dpi A4 queue as its default printer:
//   BM_CommandToPdfWritten: from the command's start to its end, the PDF
//                           of the sheet written;
//   BM_CommandToJobCompleted: from the command's start to its one job
//                             completed in the cupsd.

#include <benchmark/benchmark.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/private_cupsd.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kQueue = "A4Narrow600";

// A private cupsd whose queue is the default printer, and a folder that is
// the program's current and temporary folder, for the rig's lifetime.
struct Rig {
  testing_support::PrivateCupsd cupsd;
  std::string folder;
  std::optional<std::string> tmpdir;  // as it was before

  bool ready() {
    if (!cupsd.running() ||
        !cupsd.addQueue(kQueue, LABELSHEET_SOURCE_DIR "/tests/data/preview/a4-203x287-600.ppd",
                        {"media-default=iso_a4_210x297mm"}) ||
        !cupsd.setDefault(kQueue)) {
      return false;
    }
    folder = cupsd.root() + "/work";
    fs::create_directories(folder);
    if (const char* old = std::getenv("TMPDIR")) tmpdir = old;
    ::setenv("TMPDIR", (folder + "/").c_str(), 1);
    ::setenv("CUPS_SERVER", cupsd.server().c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
  }
  ~Rig() {
    if (tmpdir) {
      ::setenv("TMPDIR", tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
};

// Starts the program in the rig's folder; its process.
pid_t start(const Rig& rig, const std::vector<std::string>& output) {
  std::vector<std::string> arguments{LABELSHEET_PROGRAM, "--description", "CAJA DE TORNILLOS", "--code",
                                     "AB-123"};
  arguments.insert(arguments.end(), output.begin(), output.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The names of the files saved are no news here.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (::chdir(rig.folder.c_str()) != 0 || devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) ::_exit(127);
    ::execv(LABELSHEET_PROGRAM, argv.data());
    ::_exit(127);
  }
  return pid;
}

bool succeeded(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int completedJobs(const std::string& server) {
  http_t* http = httpConnect2(server.substr(0, server.rfind(':')).c_str(),
                              std::stoi(server.substr(server.rfind(':') + 1)), nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (!http) return -1;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return count;
}

void BM_CommandToPdfWritten(benchmark::State& state) {
  Rig rig;
  if (!rig.ready()) {
    state.SkipWithError("no private cupsd");
    return;
  }
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (!succeeded(start(rig, {"--pdf", "labels.pdf"}))) {
      state.SkipWithError("the command failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
  }
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(rig.folder + "/labels.PDF"));
}
BENCHMARK(BM_CommandToPdfWritten)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CommandToJobCompleted(benchmark::State& state) {
  Rig rig;
  if (!rig.ready()) {
    state.SkipWithError("no private cupsd");
    return;
  }
  for (auto _ : state) {
    const int before = completedJobs(rig.cupsd.server());
    const auto begin = Clock::now();
    if (!succeeded(start(rig, {"--print"}))) {
      state.SkipWithError("the command failed");
      return;
    }
    const auto deadline = begin + std::chrono::seconds(30);
    while (completedJobs(rig.cupsd.server()) <= before) {
      if (Clock::now() > deadline) {
        state.SkipWithError("the job did not complete");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
  }
}
BENCHMARK(BM_CommandToJobCompleted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
