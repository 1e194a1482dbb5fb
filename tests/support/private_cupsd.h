#pragma once
// A private CUPS scheduler for tests: its own configuration, spool, logs and
// queues in a temporary folder, listening on a free loopback port. Never the
// machine's own cupsd. While it lives, libcups in this process talks to it,
// and its lp/lpadmin/lpstat commands are given -h.

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Points libcups in this process at a server for its lifetime, and back at
// the one before afterwards. libcups reads CUPS_SERVER once and then keeps
// that server and its connection to it, so a test binary that starts one
// scheduler after another must name each one to libcups itself; the
// variable is set too, for the programs that the tests run.
class ScopedCupsServer {
 public:
  explicit ScopedCupsServer(const std::string& server);
  ~ScopedCupsServer();
  ScopedCupsServer(const ScopedCupsServer&) = delete;
  ScopedCupsServer& operator=(const ScopedCupsServer&) = delete;

 private:
  std::optional<std::string> previousVariable_;
};

class PrivateCupsd {
 public:
  PrivateCupsd();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool running() const { return pid_ > 0; }
  // "localhost:PORT"
  const std::string& server() const { return server_; }
  const std::string& root() const { return root_; }
  // The scheduler's process (to freeze it with SIGSTOP in tests).
  int pid() const { return pid_; }

  // Adds an enabled queue. ppd: a PPD file, or "" for a driverless raw
  // queue. Each job it prints is written as <root>/output/<queue>-<job>.pdf,
  // with its title in .title and the copies the backend is to make in .copies.
  // options: extra lpadmin -o options, e.g. "media-default=iso_a4_210x297mm".
  bool addQueue(const std::string& name, const std::string& ppd,
                const std::vector<std::string>& options = {});
  bool setDefault(const std::string& name);
  // The files the queues have printed so far, oldest first.
  std::vector<std::string> printedFiles() const;
  // Waits until every job is completed (or a few seconds have passed).
  bool waitForJobs() const;
  // Stops the scheduler now (a spooler that goes away).
  void stop();

 private:
  int run(const std::string& program, const std::vector<std::string>& args) const;

  std::string root_;
  std::string server_;
  std::optional<ScopedCupsServer> pointed_;
  int pid_ = -1;
};

// The path of an existing PPD that describes a generic PDF printer
// (600 dpi, margins).
std::string genericPdfPpd();

}  // namespace testing_support
