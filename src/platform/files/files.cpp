/*
 * Wraps the Linux file calls so that a failure comes back as a Result holding errno, and open
 * descriptors close themselves. Replacing a file runs through PendingFile: open() creates a hidden
 * file in the target's folder, write() fills it and remembers the first failure, and commit()
 * carries over the old permissions, closes and renames, in that order. replaceFile and copyFile
 * are built on it, while renameAll does the final step for a group of finished files and can take
 * it back. errno is read straight after the call that failed, because the clean-up calls that
 * follow may overwrite it.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

namespace platform::files {
namespace {

// O_CREAT with O_EXCL fails with EEXIST when the name is taken, even by a dangling symbolic link.
// O_CLOEXEC keeps the descriptor out of programs started with exec.
constexpr int kOpenFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// 0666 before the umask: with a umask of 022 a new file gets 0644.
constexpr mode_t kEveryone = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kOwner = S_IRUSR | S_IWUSR;

Result lastError() { return Result::failure(errno); }

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int descriptor;
  do {
    descriptor = ::open(path, flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// strerror_r comes in two forms; the GNU one may return a text of its own.
[[maybe_unused]] const char* errorText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }

// The hidden name beside path: a dot, the final name (shortened when the
// folder's limit on names needs it) and a random part.
std::string hiddenNameBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  // pathconf gives -1 when it fails or knows no limit; 255 bytes is assumed then.
  long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = 255;
  constexpr std::size_t kAdded = 1 + 1 + 8;  // ".", "." and eight hex digits
  // With a limit of 255 the room is 245: a name of 250 bytes is cut to 245, and the dot in front
  // and the nine bytes of suffix bring it back to exactly 255.
  const std::size_t room =
      static_cast<std::size_t>(longest) > kAdded ? static_cast<std::size_t>(longest) - kAdded : 0;
  if (name.size() > room) name.resize(room);

  // One generator for each thread, since a shared one would need a lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
  return folder + "." + name + suffix;
}

// rename() that keeps a file already under the final name. Where the file
// system cannot rename that way, a hard link does the same.
int renameKeeping(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors mean that the flag is not supported. Others, EEXIST above all, are the
  // answer itself and go back to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // link() fails with EEXIST when the name is taken, so this way keeps an existing file too.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

// ---- results ---------------------------------------------------------------

Result Result::failure(int error) {
  Result result;
  // A failure holding 0 would read as success, so 0 is turned into EIO.
  result.error_ = error != 0 ? error : EIO;
  return result;
}

std::string Result::reason() const {
  if (ok()) return {};
  std::array<char, 256> buffer{};
  // The return type of strerror_r (int or char*) picks the errorText overload at compile time. The
  // text is copied into the returned string before buffer goes out of scope.
  return errorText(::strerror_r(error_, buffer.data(), buffer.size()), buffer.data());
}

Result writeAll(int descriptor, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    if (written == 0) return Result::failure(EIO);
    // After a short write the rest follows: if 4 of 10 bytes were taken, next moves on by 4 and
    // size becomes 6.
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// ---- open files ------------------------------------------------------------

File::~File() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor would leak; a failure of that close
    // is not reported.
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

Result File::write(const void* data, std::size_t size) {
  if (!isOpen()) return Result::failure(EBADF);
  return writeAll(descriptor_, data, size);
}

Result File::close() {
  if (!isOpen()) return {};
  // The member is cleared before the system call, so a second close(), or the destructor after it,
  // finds nothing to do.
  const int descriptor = std::exchange(descriptor_, -1);
  // Linux releases the descriptor even when close() is interrupted; trying
  // again could close a descriptor that another thread has just opened.
  if (::close(descriptor) != 0 && errno != EINTR) return lastError();
  return {};
}

Result createExclusive(const std::string& path, Access access, File& file) {
  const int descriptor =
      openRetrying(path.c_str(), kOpenFlags, access == Access::OwnerOnly ? kOwner : kEveryone);
  if (descriptor < 0) return lastError();
  // From here on the descriptor has an owner, and an early return closes it.
  File created(descriptor);
  // The umask may take away the owner's own rights too.
  if (access == Access::OwnerOnly && ::fchmod(descriptor, kOwner) != 0) {
    // Saved before close and unlink, which may change errno.
    const Result failed = lastError();
    created.close();
    ::unlink(path.c_str());
    return failed;
  }
  file = std::move(created);
  return {};
}

Result openToAppend(const std::string& path, File& file) {
  // Without O_CREAT a missing file gives ENOENT. O_APPEND makes the system move to the current end
  // at each write, also when another process has made the file longer meanwhile.
  const int descriptor = openRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (descriptor < 0) return lastError();
  file = File(descriptor);
  return {};
}

// ---- files written beside their final name ------------------------------------

Result PendingFile::open(const std::string& path, PendingFile& pending) {
  if (path.empty()) return Result::failure(ENOENT);
  // Only a hidden name already in use leads to another try, with a new random part; other errors
  // end the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden = hiddenNameBeside(path);
    const int descriptor = openRetrying(hidden.c_str(), kOpenFlags, kEveryone);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return lastError();
    }
    // Built apart and moved in only when complete: on failure pending stays as it was, and on
    // success the move discards an unfinished file it still held.
    PendingFile opened;
    opened.path_ = path;
    opened.hidden_ = std::move(hidden);
    opened.file_ = File(descriptor);
    pending = std::move(opened);
    return {};
  }
  return Result::failure(EEXIST);
}

PendingFile::~PendingFile() { discard(); }

// hidden_ is emptied explicitly, because a moved-from string may hold anything and the destructor
// of other would unlink whatever name is left in it.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)),
      hidden_(std::exchange(other.hidden_, std::string())),
      file_(std::move(other.file_)),
      failed_(other.failed_) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    hidden_ = std::exchange(other.hidden_, std::string());
    file_ = std::move(other.file_);
    failed_ = other.failed_;
  }
  return *this;
}

Result PendingFile::write(const void* data, std::size_t size) {
  // Once failed_ holds an error nothing more is written, so commit() reports the first failure and
  // not a later one.
  if (failed_.ok()) failed_ = file_.write(data, size);
  return failed_;
}

namespace {

// The permissions of the file that path names, when it is a file.
std::optional<mode_t> filePermissions(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file gives the permissions of that file.
  // Missing names, folders and devices give nullopt.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Drops the file type and keeps the permission bits: 0100640 becomes 0640.
  return status.st_mode & 07777;
}

}  // namespace

Result PendingFile::commit(Existing existing) {
  // hidden_ is empty before open() and after a commit, whatever its outcome, so a second commit
  // ends here.
  if (hidden_.empty()) return Result::failure(EBADF);
  // A file replaced is replaced with its permissions.
  if (existing == Existing::Replace && failed_.ok()) {
    if (const std::optional<mode_t> kept = filePermissions(path_); kept && ::fchmod(file_.descriptor(), *kept) != 0) {
      failed_ = lastError();
    }
  }
  // The close comes after fchmod, which needs the descriptor, and before the rename, so that an
  // error reported only at close still leaves the old file in place.
  const Result closed = file_.close();
  if (failed_.ok()) failed_ = closed;
  if (failed_.ok()) {
    const int renamed = existing == Existing::Replace ? ::rename(hidden_.c_str(), path_.c_str())
                                                      : renameKeeping(hidden_, path_);
    if (renamed != 0) failed_ = lastError();
  }
  if (failed_.ok()) {
    // The hidden name is gone now; clearing it keeps the destructor from unlinking it.
    hidden_.clear();
  } else {
    discard();
  }
  return failed_;
}

void PendingFile::discard() {
  file_.close();
  if (!hidden_.empty()) ::unlink(hidden_.c_str());
  hidden_.clear();
}

Result replaceFile(const std::string& path, const void* data, std::size_t size) {
  PendingFile pending;
  if (Result opened = PendingFile::open(path, pending); !opened) return opened;
  // The result can be dropped because commit() returns the same failure.
  pending.write(data, size);
  return pending.commit();
}

Result copyFile(const std::string& source, const std::string& target, Existing existing) {
  File input(openRetrying(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) return lastError();
  PendingFile pending;
  if (Result opened = PendingFile::open(target, pending); !opened) return opened;
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t got = ::read(input.descriptor(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return lastError();  // pending removes what it wrote
    }
    if (got == 0) break;
    if (Result written = pending.write(buffer.data(), static_cast<std::size_t>(got)); !written)
      return written;
  }
  return pending.commit(existing);
}

Result renameAll(const std::vector<std::pair<std::string, std::string>>& files, std::string* failed) {
  const auto blame = [failed](const std::string& name) {
    if (failed) *failed = name;
  };
  const auto removeHidden = [&files] {
    for (const auto& [hidden, target] : files) ::unlink(hidden.c_str());
  };
  for (const auto& [hidden, target] : files) {
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link is refused with EEXIST instead of being
    // followed. A missing target passes.
    if (::lstat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      removeHidden();
      blame(target);
      return Result::failure(S_ISDIR(status.st_mode) ? EISDIR : EEXIST);
    }
    // Done in the first pass, while no final name has changed, so a refusal needs no undo.
    if (const std::optional<mode_t> kept = filePermissions(target); kept && ::chmod(hidden.c_str(), *kept) != 0) {
      const Result refused = lastError();
      removeHidden();
      blame(target);
      return refused;
    }
  }
  // A file that is replaced stays reachable under a second name until
  // every rename has succeeded.
  struct Done {
    std::string target, earlier;  // earlier: "" when there was no file
  };
  std::vector<Done> done;
  const auto undo = [&done] {
    // Goes backwards through the finished renames: if the third file fails, the second is put back
    // first, then the first.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->earlier.empty()) {
        ::unlink(it->target.c_str());
      } else {
        ::rename(it->earlier.c_str(), it->target.c_str());
      }
    }
  };
  for (const auto& [hidden, target] : files) {
    std::string earlier;
    if (filePermissions(target)) {
      earlier = hiddenNameBeside(target);
      // A second link keeps the old contents reachable while the rename below replaces the target
      // in one step, so the final name is not missing in between.
      if (::link(target.c_str(), earlier.c_str()) != 0) {
        const Result refused = lastError();
        undo();
        removeHidden();
        blame(target);
        return refused;
      }
    }
    if (::rename(hidden.c_str(), target.c_str()) != 0) {
      const Result refused = lastError();
      // This pair is not in done yet, so undo() would leave its second name behind.
      if (!earlier.empty()) ::unlink(earlier.c_str());
      undo();
      removeHidden();
      blame(target);
      return refused;
    }
    done.push_back({target, std::move(earlier)});
  }
  for (const Done& d : done) {
    if (!d.earlier.empty()) ::unlink(d.earlier.c_str());
  }
  return {};
}

Result removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return lastError();
  return {};
}

Result ExclusiveLock::take(const std::string& path, ExclusiveLock& lock) {
  File file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.isOpen()) return lastError();
  int taken = 0;
  do {
    // Blocks until the lock is free. The lock belongs to this opening of the file, so a second
    // take on the path waits even within one process; lock must not already hold the same path.
    taken = ::flock(file.descriptor(), LOCK_EX);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) return lastError();
  // Closing the descriptor releases the lock, so it lasts as long as file_ does. A lock held
  // before on another path is let go here, after the new one is taken.
  lock.file_ = std::move(file);
  return {};
}

}  // namespace platform::files
