#pragma once
// Folders inside a test's own folder where writing fails for real, as it
// fails for a user: a full disk and a read-only folder. Each is a small file
// system mounted on the folder when the machine allows mounts (tmpfs; the
// mount lives in a mount namespace of the test's thread where one can be
// made, so that it goes with the process); otherwise the same failure is
// produced by other means: a file size limit (RLIMIT_FSIZE) for the full
// disk, permission bits for the read-only folder (for root, whose rights
// ignore them, with the thread's DAC capabilities dropped while the folder
// lives). how() says which, and record() writes it into the test's output.
// LABELSHEET_TEST_NO_MOUNTS=1 in the environment takes the other means even
// where mounts work.
//
// A missing folder and a name too long for the file system need no help:
// they fail the same way everywhere.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace testing_support {

class FullFolder {
 public:
  // A new folder parent/name (parent ends with '/') with room for about
  // room bytes of files (whole pages of the file system). While the object
  // lives, writing more fails.
  FullFolder(const std::string& parent, const std::string& name, std::size_t room);
  ~FullFolder();
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;

  // Ends with '/'.
  const std::string& path() const { return path_; }
  // ENOSPC on a full file system, EFBIG past the file size limit.
  int expectedError() const { return expectedError_; }
  const std::string& how() const { return how_; }
  // Writes how the failure is produced into the test's output.
  void record() const;

 private:
  struct Limit;
  std::string path_;
  std::string how_;
  int expectedError_ = 0;
  bool mounted_ = false;
  std::unique_ptr<Limit> limit_;
};

class ReadOnlyFolder {
 public:
  // A new folder parent/name (parent ends with '/') holding the given files
  // (name to contents); while the object lives, nothing in it can be
  // created, changed, renamed or removed.
  ReadOnlyFolder(const std::string& parent, const std::string& name,
                 const std::map<std::string, std::string>& files = {});
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Ends with '/'.
  const std::string& path() const { return path_; }
  // EROFS on a read-only file system, EACCES where permissions refuse.
  int expectedError() const { return expectedError_; }
  const std::string& how() const { return how_; }
  void record() const;

 private:
  struct Rights;
  std::string path_;
  std::string how_;
  int expectedError_ = 0;
  bool mounted_ = false;
  std::unique_ptr<Rights> rights_;
};

// The bytes of a file, "" when it cannot be read.
std::string readFileBytes(const std::string& path);

}  // namespace testing_support
