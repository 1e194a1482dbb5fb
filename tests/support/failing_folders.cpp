#include "support/failing_folders.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Mounts made by the tests go into a mount namespace of the calling thread
// when one can be made: nobody else sees them, and they go with the process
// even when it dies before unmounting.
void enterPrivateMountNamespace() {
  static thread_local bool tried = false;
  if (tried) return;
  tried = true;
  if (::unshare(CLONE_NEWNS) != 0) return;
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

// LABELSHEET_TEST_NO_MOUNTS=1 takes the other means even where mounts work,
// to try them.
bool mountTmpfs(const std::string& path, const std::string& options) {
  if (const char* off = std::getenv("LABELSHEET_TEST_NO_MOUNTS"); off && std::string(off) == "1")
    return false;
  enterPrivateMountNamespace();
  return ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

void unmount(const std::string& path) { ::umount2(path.c_str(), MNT_DETACH); }

void writeFiles(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, contents] : files) {
    std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << contents;
  }
}

void say(const char* failure, const std::string& how) {
  ::testing::Test::RecordProperty(failure, how);
  std::printf("[          ] %s: %s\n", failure, how.c_str());
  std::fflush(stdout);
}

}  // namespace

// A soft file size limit with SIGXFSZ ignored (so that a write past it fails
// with EFBIG instead of ending the process), both restored at the end.
struct FullFolder::Limit {
  explicit Limit(std::size_t room) {
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = static_cast<rlim_t>(room);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~Limit() {
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
  }
  rlimit previous{};
  struct sigaction previousAction {};
};

FullFolder::FullFolder(const std::string& parent, const std::string& name, std::size_t room)
    : path_(parent + name + "/") {
  fs::create_directories(path_);
  if (mountTmpfs(path_, "size=" + std::to_string(room) + ",mode=0700")) {
    mounted_ = true;
    expectedError_ = ENOSPC;
    how_ = "a tmpfs of " + std::to_string(room) + " bytes mounted on the folder";
  } else {
    limit_ = std::make_unique<Limit>(room);
    expectedError_ = EFBIG;
    how_ = "without a mount: a file size limit (RLIMIT_FSIZE) of " + std::to_string(room) + " bytes";
  }
}

FullFolder::~FullFolder() {
  limit_.reset();
  if (mounted_) unmount(path_);
}

void FullFolder::record() const { say("full_disk", how_); }

// The thread's right to ignore permission bits (CAP_DAC_OVERRIDE), taken
// away from the effective set and given back at the end. Capabilities
// belong to each thread: the rest of the process keeps its rights.
struct ReadOnlyFolder::Rights {
  Rights() {
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    if (::syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    dropped = ::syscall(SYS_capset, &header, reduced) == 0;
  }
  ~Rights() {
    if (dropped) ::syscall(SYS_capset, &header, saved);
  }
  __user_cap_header_struct header{};
  __user_cap_data_struct saved[2]{};
  bool dropped = false;
};

ReadOnlyFolder::ReadOnlyFolder(const std::string& parent, const std::string& name,
                               const std::map<std::string, std::string>& files)
    : path_(parent + name + "/") {
  fs::create_directories(path_);
  if (mountTmpfs(path_, "size=1m,mode=0755")) {
    writeFiles(path_, files);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) ==
        0) {
      mounted_ = true;
      expectedError_ = EROFS;
      how_ = "a tmpfs mounted read-only on the folder";
      return;
    }
    unmount(path_);
  }
  writeFiles(path_, files);
  for (const auto& entry : files) fs::permissions(path_ + entry.first, fs::perms::owner_read);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() == 0) rights_ = std::make_unique<Rights>();
  expectedError_ = EACCES;
  how_ = ::geteuid() == 0 ? "without a mount: permission bits, with this thread's CAP_DAC_OVERRIDE dropped"
                          : "without a mount: permission bits";
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) {
    unmount(path_);
    return;
  }
  rights_.reset();
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, ignored);
}

void ReadOnlyFolder::record() const { say("read_only_folder", how_); }

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
