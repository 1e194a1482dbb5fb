#pragma once
// Every file the program writes goes through here, in one of three ways:
//
// - A new file in a folder that others share (page files and spooler
//   documents in the temporary folder) is created exclusively: never an
//   existing file, never through a symbolic link, and, when asked, readable
//   by its owner only whatever the umask (createExclusive).
// - A file that takes the place of another (pictures, saved pages, copies of
//   page files, PDF documents made in memory) is written beside its final
//   name under a hidden name in the same folder and renamed over it once it
//   is complete: the final name holds the old file or the whole new one,
//   never a part of it (replaceFile, copyFile, PendingFile).
// - A log is appended to (openToAppend).
//
// A file that processes read, change and write back is changed under an
// exclusive lock (ExclusiveLock), so that none of them writes over what
// another has just written.
//
// Writes go on after a signal interrupts them and after a short write
// (writeAll); a close that fails counts as a failed write, because the data
// may not have reached the disk. Every operation answers with a Result:
// success, or the system's error number and its text. Nothing here shows
// anything to the user; callers decide what to say.
//
// Paths are paths of the file system (UTF-8 bytes here): convert a text of
// the program with platform::text::toFileName first. Files are not forced to
// the disk (no fsync): a crash of the machine may lose a file just written,
// but no failure that the system reports goes unnoticed.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::files {

// Success, or why an operation failed.
class Result {
 public:
  Result() = default;  // success
  // A failure with the system's error number (errno); 0 is taken as EIO.
  static Result failure(int error);

  bool ok() const { return error_ == 0; }
  explicit operator bool() const { return ok(); }
  // The error number, 0 on success.
  int error() const { return error_; }
  // The system's text for the error (strerror), in the user's language and
  // the locale's encoding; "" on success.
  std::string reason() const;

 private:
  int error_ = 0;
};

// Writes size bytes to the descriptor: again when a signal interrupts the
// write, on after a short write, until everything is written or the system
// reports an error (a write that takes nothing counts as EIO).
Result writeAll(int descriptor, const void* data, std::size_t size);

// An open file, closed by its destructor (which cannot report a failed
// close: call close() to learn it).
class File {
 public:
  File() = default;
  // Takes over an open descriptor.
  explicit File(int descriptor) : descriptor_(descriptor) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // writeAll on the file; EBADF when it is not open.
  Result write(const void* data, std::size_t size);
  Result write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Closes the file; a failure means that what was written may be lost.
  // Closing a file that is not open succeeds.
  Result close();

 private:
  int descriptor_ = -1;
};

enum class Access {
  OwnerOnly,  // read and write for the owner only, whatever the umask
  Umask,      // read and write for everyone, less what the umask takes away
};

// Creates a new, empty file for writing: fails with EEXIST when anything,
// a symbolic link included, already has the name. On success file is open.
Result createExclusive(const std::string& path, Access access, File& file);

// Opens an existing file for writing at its end.
Result openToAppend(const std::string& path, File& file);

// What giving a file its final name does with a file that already has it.
enum class Existing {
  Replace,  // it is replaced
  Keep,     // it stays, and the result is EEXIST
};

// A file written under a hidden name beside its final one (the same folder,
// so the rename cannot cross file systems), which commit() gives the final
// name. Dropped without a commit, or when the commit fails, it removes what
// it wrote. A new file has the permissions the umask gives a new file; a
// file that replaces another keeps the permissions of the one it replaces
// (a private file stays private).
class PendingFile {
 public:
  // Starts the file that will be called path.
  static Result open(const std::string& path, PendingFile& pending);

  PendingFile() = default;
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool isOpen() const { return file_.isOpen(); }

  // Writes on; after a failure every later write gives that failure again,
  // so a caller may write everything and look at the commit's result only.
  Result write(const void* data, std::size_t size);
  Result write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

  // Closes the file and gives it its final name; the first failure of a
  // write, of the close or of the rename. Once only.
  Result commit(Existing existing = Existing::Replace);

 private:
  void discard();

  std::string path_;
  std::string hidden_;
  File file_;
  Result failed_;
};

// Replaces (or creates) the file with the bytes, through a PendingFile.
Result replaceFile(const std::string& path, const void* data, std::size_t size);
inline Result replaceFile(const std::string& path, std::string_view bytes) {
  return replaceFile(path, bytes.data(), bytes.size());
}

// Copies source to target through a PendingFile: target appears complete
// or not at all. A source that cannot be opened or read gives its error.
Result copyFile(const std::string& source, const std::string& target, Existing existing = Existing::Replace);

// Gives each finished file (a hidden name) its final name, all or none: a
// final name that is a folder or anything but a file is refused (EISDIR or
// EEXIST) before any name changes, a file replaced keeps its permissions,
// and when a rename fails the files renamed before it are put back as they
// were. The hidden files are removed whenever the result is a failure.
// Pairs: hidden name, final name; failed, when given, learns the final
// name that failed.
Result renameAll(const std::vector<std::pair<std::string, std::string>>& files, std::string* failed = nullptr);

// Removes a file; ENOENT when there was none.
Result removeFile(const std::string& path);

// An exclusive advisory lock (flock) on a lock file, which is made when
// missing (owner only, never through a symbolic link) and left in place:
// a lock file removed while another process waits on it would let two
// processes in at once. The lock is held until the object goes; processes
// that take it on the same path get it one at a time.
class ExclusiveLock {
 public:
  // Waits until the lock on path is held.
  static Result take(const std::string& path, ExclusiveLock& lock);

  bool held() const { return file_.isOpen(); }

 private:
  File file_;
};

}  // namespace platform::files
