#include "support/private_cupsd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pwd.h>
#include <sys/prctl.h>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// Runs a program and returns its exit status; stdout goes to outPath when given.
int runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& outPath = {}) {
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    int out = outPath.empty() ? devnull : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(devnull, 0);
    ::dup2(out, 1);
    ::dup2(devnull, 2);
    ::close_range(3, ~0u, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ScopedCupsServer::ScopedCupsServer(const std::string& server) {
  if (const char* previous = std::getenv("CUPS_SERVER")) previousVariable_ = previous;
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  // Also closes the connection libcups keeps to the server before.
  cupsSetServer(server.c_str());
}

ScopedCupsServer::~ScopedCupsServer() {
  if (previousVariable_) {
    ::setenv("CUPS_SERVER", previousVariable_->c_str(), 1);
  } else {
    ::unsetenv("CUPS_SERVER");
  }
  // libcups takes its server from the environment again on its next request.
  cupsSetServer(nullptr);
}

std::string genericPdfPpd() { return "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"; }

PrivateCupsd::PrivateCupsd() {
  std::string pattern = (fs::temp_directory_path() / "labelsheet-cupsd-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  root_ = pattern;
  const fs::path root(root_);
  for (const char* dir : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "output", "serverbin",
                          "serverbin/backend"}) {
    fs::create_directories(root / dir);
  }
  // The scheduler's helpers come from the system; the test backend writes
  // one file per job so that every job's document can be examined.
  for (const char* dir : {"filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"}) {
    if (fs::exists(fs::path("/usr/lib/cups") / dir))
      fs::create_directory_symlink(fs::path("/usr/lib/cups") / dir, root / "serverbin" / dir);
  }
  writeFile(root / "serverbin/backend/labelsheet-test",
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'direct labelsheet-test \"Unknown\" \"labelsheet test output\"'; exit 0; fi\n"
            "out=\"" + (root / "output").string() + "/${PRINTER}-$1\"\n"
            "printf '%s' \"$3\" > \"$out.title\"\n"
            "printf '%s' \"$4\" > \"$out.copies\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.pdf\"; else cat > \"$out.pdf\"; fi\n",
            fs::perms::owner_all);

  const int port = freeLoopbackPort();
  server_ = "localhost:" + std::to_string(port);
  writeFile(root / "cupsd.conf",
            "Listen 127.0.0.1:" + std::to_string(port) + "\n"
            "Browsing No\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  writeFile(root / "cups-files.conf",
            "ServerRoot " + root.string() + "\nRequestRoot " + (root / "spool").string() +
                "\nTempDir " + (root / "spool/tmp").string() + "\nCacheDir " + (root / "cache").string() +
                "\nStateDir " + (root / "state").string() + "\nAccessLog " + (root / "log/access_log").string() +
                "\nErrorLog " + (root / "log/error_log").string() + "\nPageLog " +
                (root / "log/page_log").string() + "\nPrintcap " + (root / "printcap").string() +
                "\nServerBin " + (root / "serverbin").string() +
                "\nDataDir /usr/share/cups\nFileDevice Yes\nUser lp\nGroup lp\n",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // The scheduler's user writes the spool and the job output.
  if (passwd* lp = ::getpwnam("lp")) {
    for (const char* dir : {"spool", "spool/tmp", "cache", "state", "log", "output"})
      [[maybe_unused]] int ignored = ::chown((root / dir).c_str(), lp->pw_uid, lp->pw_gid);
  }
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);

  pid_t pid = ::fork();
  if (pid == 0) {
    // The scheduler ends with the test process, and holds none of its pipes
    // (a death test waits for those to close).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::close_range(3, ~0u, 0);
    ::execlp("cupsd", "cupsd", "-f", "-c", (root / "cupsd.conf").c_str(), "-s",
             (root / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;

  pointed_.emplace(server_);

  const fs::path status = root / "lpstat.out";
  for (int attempt = 0; attempt < 100; ++attempt) {
    runProgram("lpstat", {"-h", server_, "-r"}, status.string());
    if (readAll(status).find("scheduler is running") != std::string::npos &&
        readAll(status).find("not running") == std::string::npos)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop();
}

PrivateCupsd::~PrivateCupsd() {
  stop();
  pointed_.reset();
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

void PrivateCupsd::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

int PrivateCupsd::run(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> all{"-h", server_};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(program, all);
}

bool PrivateCupsd::addQueue(const std::string& name, const std::string& ppd,
                            const std::vector<std::string>& options) {
  std::vector<std::string> args{"-p", name, "-E", "-v", "labelsheet-test:/"};
  if (!ppd.empty()) {
    args.push_back("-P");
    args.push_back(ppd);
  }
  for (const auto& option : options) {
    args.push_back("-o");
    args.push_back(option);
  }
  return run("lpadmin", args) == 0;
}

bool PrivateCupsd::setDefault(const std::string& name) { return run("lpadmin", {"-d", name}) == 0; }

std::vector<std::string> PrivateCupsd::printedFiles() const {
  std::vector<std::pair<fs::file_time_type, std::string>> files;
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / "output")) {
    if (entry.path().extension() == ".pdf") files.emplace_back(entry.last_write_time(), entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (auto& f : files) out.push_back(f.second);
  return out;
}

bool PrivateCupsd::waitForJobs() const {
  const fs::path listing = fs::path(root_) / "jobs.out";
  for (int attempt = 0; attempt < 200; ++attempt) {
    runProgram("lpstat", {"-h", server_, "-o"}, listing.string());
    if (readAll(listing).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace testing_support
