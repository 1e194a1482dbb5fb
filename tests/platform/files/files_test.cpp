// Writing files on real file systems: what each way of writing leaves
// behind when it succeeds, and when the disk is full, the folder read-only
// or missing, or the name too long.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "support/failing_folders.h"
#include "support/scripted_services.h"

namespace {

namespace files = platform::files;
namespace fs = std::filesystem;
using testing_support::readFileBytes;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FilesTest : public ::testing::Test {
 protected:
  // A fresh folder of the test's own, ending with '/'.
  const std::string& folder() const { return services_.temp; }

 private:
  testing_support::ScriptedServices services_;
};

// ---- the ways of writing, when nothing fails ---------------------------------

TEST_F(FilesTest, ReplaceFileWritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  const std::string path = folder() + "picture.png";
  ASSERT_TRUE(files::replaceFile(path, "first"));
  EXPECT_EQ(readFileBytes(path), "first");
  ASSERT_TRUE(files::replaceFile(path, std::string(100000, 'x')));
  EXPECT_EQ(readFileBytes(path), std::string(100000, 'x'));
  EXPECT_EQ(namesIn(folder()), std::set<std::string>{"picture.png"});
}

TEST_F(FilesTest, ANameAsLongAsTheFileSystemAllowsCanStillBeReplaced) {
  // The hidden name beside it is shortened to fit.
  const long longest = ::pathconf(folder().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 20);
  const std::string name(static_cast<std::size_t>(longest), 'n');
  ASSERT_TRUE(files::replaceFile(folder() + name, "old"));
  ASSERT_TRUE(files::replaceFile(folder() + name, "new"));
  EXPECT_EQ(readFileBytes(folder() + name), "new");
  EXPECT_EQ(namesIn(folder()), std::set<std::string>{name});
}

TEST_F(FilesTest, CopyFileCopiesEveryByte) {
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  writeBytes(folder() + "page.emf", bytes);
  ASSERT_TRUE(files::copyFile(folder() + "page.emf", folder() + "copy.emf"));
  EXPECT_EQ(readFileBytes(folder() + "copy.emf"), bytes);
  EXPECT_EQ(namesIn(folder()), (std::set<std::string>{"copy.emf", "page.emf"}));
}

TEST_F(FilesTest, KeepingAnExistingFileRefusesTheNameAndRemovesTheCopy) {
  writeBytes(folder() + "source.pdf", "new document");
  writeBytes(folder() + "taken.pdf", "someone's document");
  const files::Result copied =
      files::copyFile(folder() + "source.pdf", folder() + "taken.pdf", files::Existing::Keep);
  EXPECT_EQ(copied.error(), EEXIST);
  EXPECT_EQ(readFileBytes(folder() + "taken.pdf"), "someone's document");
  EXPECT_EQ(namesIn(folder()), (std::set<std::string>{"source.pdf", "taken.pdf"}));

  ASSERT_TRUE(files::copyFile(folder() + "source.pdf", folder() + "free.pdf", files::Existing::Keep));
  EXPECT_EQ(readFileBytes(folder() + "free.pdf"), "new document");
}

TEST_F(FilesTest, APendingFileDroppedWithoutCommitLeavesNothing) {
  writeBytes(folder() + "kept.png", "old");
  {
    files::PendingFile pending;
    ASSERT_TRUE(files::PendingFile::open(folder() + "kept.png", pending));
    ASSERT_TRUE(pending.write("half of a pict"));
    EXPECT_EQ(namesIn(folder()).size(), 2u);  // the hidden file beside it
  }
  EXPECT_EQ(readFileBytes(folder() + "kept.png"), "old");
  EXPECT_EQ(namesIn(folder()), std::set<std::string>{"kept.png"});
}

TEST_F(FilesTest, ExclusiveCreationRefusesAnyExistingNameAndGivesTheOwnerAloneAccess) {
  const mode_t previousMask = ::umask(0);
  files::File file;
  const files::Result created = files::createExclusive(folder() + "page.emf", files::Access::OwnerOnly, file);
  ::umask(previousMask);
  ASSERT_TRUE(created);
  ASSERT_TRUE(file.write("EMF"));
  ASSERT_TRUE(file.close());
  EXPECT_EQ(readFileBytes(folder() + "page.emf"), "EMF");
  struct stat info {};
  ASSERT_EQ(::stat((folder() + "page.emf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An existing file, and a symbolic link even to a name that is free.
  fs::create_symlink(folder() + "elsewhere.emf", folder() + "link.emf");
  for (const char* taken : {"page.emf", "link.emf"}) {
    files::File again;
    EXPECT_EQ(files::createExclusive(folder() + taken, files::Access::OwnerOnly, again).error(), EEXIST)
        << taken;
    EXPECT_FALSE(again.isOpen());
  }
  EXPECT_FALSE(fs::exists(folder() + "elsewhere.emf"));
  EXPECT_EQ(readFileBytes(folder() + "page.emf"), "EMF");
}

// Another process holding the lock keeps this one waiting until it lets go.
TEST_F(FilesTest, AnExclusiveLockLetsOneProcessInAtATime) {
  const std::string lockPath = folder() + "kept.lock";
  const std::string log = folder() + "order";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    files::ExclusiveLock lock;
    const bool held = files::ExclusiveLock::take(lockPath, lock).ok();
    [[maybe_unused]] const ssize_t told = ::write(ready[1], held ? "1" : "0", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(log, std::ios::app) << "holder ";
    ::_exit(held ? 0 : 1);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(held, '1');
  {
    files::ExclusiveLock lock;
    ASSERT_TRUE(files::ExclusiveLock::take(lockPath, lock).ok());
    EXPECT_TRUE(lock.held());
    std::ofstream(log, std::ios::app) << "waiter";
  }
  int status = -1;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFileBytes(log), "holder waiter") << "the waiter came in after the holder let go";
  EXPECT_TRUE(fs::exists(lockPath)) << "the lock file stays";
  EXPECT_EQ(fs::status(lockPath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, AnExclusiveLockIsNeverTakenThroughASymbolicLink) {
  writeBytes(folder() + "elsewhere", "kept");
  fs::create_symlink(folder() + "elsewhere", folder() + "kept.lock");
  files::ExclusiveLock lock;
  EXPECT_EQ(files::ExclusiveLock::take(folder() + "kept.lock", lock).error(), ELOOP);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(readFileBytes(folder() + "elsewhere"), "kept");
}

TEST_F(FilesTest, AppendingKeepsWhatIsThereAndNeedsAnExistingFile) {
  writeBytes(folder() + "ErrorLog.Htm", "earlier run\r\n");
  files::File log;
  ASSERT_TRUE(files::openToAppend(folder() + "ErrorLog.Htm", log));
  ASSERT_TRUE(log.write("this run\r\n"));
  ASSERT_TRUE(log.close());
  EXPECT_EQ(readFileBytes(folder() + "ErrorLog.Htm"), "earlier run\r\nthis run\r\n");

  files::File none;
  EXPECT_EQ(files::openToAppend(folder() + "missing.htm", none).error(), ENOENT);
  EXPECT_EQ(none.write("x").error(), EBADF);
}

// ---- writeAll ----------------------------------------------------------------

TEST(WriteAll, AFullDeviceGivesNoSpaceWithTheSystemsText) {
  files::File full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.isOpen());
  const files::Result written = full.write(std::string(10000, 'x'));
  EXPECT_EQ(written.error(), ENOSPC);
  EXPECT_EQ(written.reason(), std::strerror(ENOSPC));
  EXPECT_TRUE(files::Result().reason().empty());
}

// A descriptor that no file has (beyond any limit): the close fails, and
// says so.
TEST(FileClose, AFailedCloseIsReportedNotSwallowed) {
  files::File file(INT_MAX);
  ASSERT_TRUE(file.isOpen());
  const files::Result closed = file.close();
  EXPECT_EQ(closed.error(), EBADF);
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(file.close()) << "closing a closed file is no failure";
}

void noteSignal(int) {}

// A pipe holds far less than is written, so the writer waits on it while
// another thread interrupts it with a signal (without SA_RESTART) again and
// again: some writes end early with what fitted, others with EINTR. Every
// byte must still arrive, in order.
TEST(WriteAll, GoesOnAfterSignalsAndShortWrites) {
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = noteSignal;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  files::File reader(ends[0]), writer(ends[1]);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);

  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 253);

  std::atomic<bool> writing{true};
  const pthread_t writerThread = ::pthread_self();
  std::thread interrupter([&] {
    while (writing) {
      ::pthread_kill(writerThread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string received;
  std::thread drain([&] {
    char chunk[1000];
    for (;;) {
      const ssize_t got = ::read(reader.descriptor(), chunk, sizeof chunk);
      if (got <= 0) break;
      received.append(chunk, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });

  const files::Result written = writer.write(bytes);
  writing = false;
  interrupter.join();
  EXPECT_TRUE(writer.close());
  drain.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(written) << written.reason();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

// ---- failures ------------------------------------------------------------------

enum class Failure { FullDisk, ReadOnlyFolder, MissingFolder, NameTooLong };
enum class Way { Replace, Copy, CreateExclusive };

struct FailureCase {
  const char* name;
  Failure failure;
  Way way;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

constexpr std::size_t kRoom = 64 * 1024;
const std::string kOld = "the old, complete file";

class WritingFails : public FilesTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // A file four times the room of the full folder, outside the folders
  // that fail.
  void SetUp() override {
    payload_ = std::string(4 * kRoom, 'p');
    writeBytes(folder() + "source", payload_);
  }

  // Writes the payload the case's way to path; the first failure.
  files::Result write(const std::string& path) {
    switch (GetParam().way) {
      case Way::Replace: return files::replaceFile(path, payload_);
      case Way::Copy: return files::copyFile(folder() + "source", path);
      case Way::CreateExclusive: {
        files::File file;
        files::Result result = files::createExclusive(path, files::Access::OwnerOnly, file);
        if (result) result = file.write(payload_);
        const files::Result closed = file.close();
        return result ? closed : result;
      }
    }
    return {};
  }

  std::string payload_;
};

TEST_P(WritingFails, GivesTheSystemsErrorAndLeavesNoPartUnderAFinalName) {
  std::unique_ptr<testing_support::FullFolder> full;
  std::unique_ptr<testing_support::ReadOnlyFolder> readOnly;
  std::string target;  // the final name, inside the failing folder
  int expected = 0;
  const bool replacing = GetParam().way != Way::CreateExclusive;
  switch (GetParam().failure) {
    case Failure::FullDisk:
      full = std::make_unique<testing_support::FullFolder>(folder(), "full", kRoom);
      full->record();
      if (replacing) writeBytes(full->path() + "file", kOld);
      target = full->path() + "file";
      expected = full->expectedError();
      break;
    case Failure::ReadOnlyFolder:
      readOnly = std::make_unique<testing_support::ReadOnlyFolder>(
          folder(), "read-only", std::map<std::string, std::string>{{"file", kOld}});
      readOnly->record();
      target = readOnly->path() + (replacing ? "file" : "new-file");
      expected = readOnly->expectedError();
      break;
    case Failure::MissingFolder:
      target = folder() + "no-such-folder/file";
      expected = ENOENT;
      break;
    case Failure::NameTooLong:
      target = folder() + std::string(NAME_MAX + 1, 'n');
      expected = ENAMETOOLONG;
      break;
  }
  const std::string failingFolder = target.substr(0, target.rfind('/') + 1);
  const std::set<std::string> before =
      fs::exists(failingFolder) ? namesIn(failingFolder) : std::set<std::string>{};

  const files::Result result = write(target);

  EXPECT_EQ(result.error(), expected) << result.reason();
  EXPECT_EQ(result.reason(), std::strerror(expected));
  if (GetParam().way == Way::CreateExclusive) {
    // The caller owns the new file: removing it is the caller's part.
    files::removeFile(target);
  }
  if (fs::exists(failingFolder)) {
    EXPECT_EQ(namesIn(failingFolder), before) << "left behind in " << failingFolder;
  }
  if (before.count("file")) {
    EXPECT_EQ(readFileBytes(failingFolder + "file"), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritingFails,
    ::testing::Values(
        FailureCase{"FullDiskReplace", Failure::FullDisk, Way::Replace},
        FailureCase{"FullDiskCopy", Failure::FullDisk, Way::Copy},
        FailureCase{"FullDiskCreateExclusive", Failure::FullDisk, Way::CreateExclusive},
        FailureCase{"ReadOnlyFolderReplace", Failure::ReadOnlyFolder, Way::Replace},
        FailureCase{"ReadOnlyFolderCopy", Failure::ReadOnlyFolder, Way::Copy},
        FailureCase{"ReadOnlyFolderCreateExclusive", Failure::ReadOnlyFolder, Way::CreateExclusive},
        FailureCase{"MissingFolderReplace", Failure::MissingFolder, Way::Replace},
        FailureCase{"MissingFolderCopy", Failure::MissingFolder, Way::Copy},
        FailureCase{"MissingFolderCreateExclusive", Failure::MissingFolder, Way::CreateExclusive},
        FailureCase{"NameTooLongReplace", Failure::NameTooLong, Way::Replace},
        FailureCase{"NameTooLongCopy", Failure::NameTooLong, Way::Copy},
        FailureCase{"NameTooLongCreateExclusive", Failure::NameTooLong, Way::CreateExclusive}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ACopyWhoseSourceCannotBeReadGivesTheSourcesError) {
  writeBytes(folder() + "target", kOld);
  EXPECT_EQ(files::copyFile(folder() + "missing", folder() + "target").error(), ENOENT);
  fs::create_directory(folder() + "a-folder");
  EXPECT_EQ(files::copyFile(folder() + "a-folder", folder() + "target").error(), EISDIR);
  EXPECT_EQ(readFileBytes(folder() + "target"), kOld);
  EXPECT_EQ(namesIn(folder()), (std::set<std::string>{"a-folder", "target"}));
}

}  // namespace
