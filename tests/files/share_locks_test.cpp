// Share modes between opens of this program and of another process, and the
// probes and waiting opens built on them.
#include "files/share_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/bindfs_mount.h"
#include "support/busy_open_files.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::FakeSleeper;
using test::LockHolderProcess;
using test::TempFolder;

// Holds a file in one of the modes the system opens files with.
class InProcessHolder {
 public:
  InProcessHolder(const std::string& path, const std::string& mode)
      : file_(mode.rfind("text-", 0) == 0 ? FileKind::Text : FileKind::Untyped) {
    AssignFile(file_, path);
    if (mode == "text-read") {
      ResetText(file_);
    } else if (mode == "text-write") {
      AppendText(file_);
    } else {
      ScopedOpenMode scoped(static_cast<std::uint8_t>(std::stoi(mode)));
      Reset(file_, 1);
    }
  }
  void Release() { CloseFileIgnoringErrors(file_); }

 private:
  FileVariable file_;
};

struct ShareRow {
  const char* holder;    // "" = nobody holds the file
  bool someLocked;       // FileIsLockedInSomeSharingMode
  bool exclusiveLocked;  // FileIsLockedInShareExclusiveMode
  int sharedCode;        // OpenFileForSharedReading
  std::vector<int> sharedPauses;
  int exclusiveCode;  // OpenFileExclusively, and CreateFileExclusively
  std::vector<int> exclusivePauses;
  bool defaultResetOpens;  // ResetWithRetries with open mode 2
};

const std::vector<int> kNoPauses;
const std::vector<int> kProbePauses(18, 2500);
const std::vector<int> kResetPauses(17, 1000);

// A holder that may write (mode 2, a text file open for writing) is no
// exclusive holder to the shared reader's probe: its open meets it through
// the open's retries, and the file is in use all the same.
const ShareRow kShareRows[] = {
    {"", false, false, 0, kNoPauses, 0, kNoPauses, true},
    {"0", true, false, 0, kNoPauses, 3, kProbePauses, true},
    {"2", true, false, 3, kResetPauses, 3, kProbePauses, true},
    {"16", true, true, 3, kProbePauses, 3, kProbePauses, false},
    {"18", true, true, 3, kProbePauses, 3, kProbePauses, false},
    {"32", true, false, 0, kNoPauses, 3, kProbePauses, false},
    {"text-read", true, false, 0, kNoPauses, 3, kProbePauses, false},
    {"text-write", true, false, 3, kResetPauses, 3, kProbePauses, false},
};

class ShareMatrix : public ::testing::TestWithParam<bool> {};

// Every open mode the system uses against every mode a holder may have, with
// the holder in this process or in another one.
TEST_P(ShareMatrix, ProbesAndOpensAgainstEveryHolderMode) {
  const bool otherProcess = GetParam();
  for (const ShareRow& row : kShareRows) {
    SCOPED_TRACE(std::string("holder mode ") + (*row.holder ? row.holder : "(none)"));
    TempFolder folder;
    const std::string path = folder / "Directry";
    test::WriteFileBytes(path, "0123456789");

    std::unique_ptr<InProcessHolder> local;
    std::unique_ptr<LockHolderProcess> remote;
    if (*row.holder) {
      if (otherProcess) {
        remote = std::make_unique<LockHolderProcess>(path, row.holder);
        ASSERT_TRUE(remote->Held());
      } else {
        local = std::make_unique<InProcessHolder>(path, row.holder);
      }
    }

    FakeSleeper sleeper;
    EXPECT_EQ(FileIsLockedInSomeSharingMode(path), row.someLocked);
    EXPECT_EQ(FileIsLockedInShareExclusiveMode(path), row.exclusiveLocked);
    EXPECT_EQ(sleeper.Count(), 0);

    {
      FileVariable file;
      EXPECT_EQ(OpenFileForSharedReading(path, 1, file), row.sharedCode);
      EXPECT_EQ(sleeper.Pauses(), row.sharedPauses);
      EXPECT_EQ(file.IsOpen(), row.sharedCode == kFileOpenDone);
      if (file.IsOpen()) {
        EXPECT_EQ(file.State(), FileState::Input);
        // While it reads, nobody may write.
        EXPECT_TRUE(FileIsLockedInSomeSharingMode(path));
      }
      CloseFileIgnoringErrors(file);
      EXPECT_EQ(OpenMode(), kOpenModeDefault);
    }
    sleeper.Clear();
    {
      FileVariable file;
      EXPECT_EQ(OpenFileExclusively(path, 1, false, false, file), row.exclusiveCode);
      EXPECT_EQ(sleeper.Pauses(), row.exclusivePauses);
      EXPECT_EQ(file.IsOpen(), row.exclusiveCode == kFileOpenDone);
      if (file.IsOpen()) {
        EXPECT_TRUE(FileIsLockedInShareExclusiveMode(path));
      }
      CloseFileIgnoringErrors(file);
      EXPECT_EQ(OpenMode(), kOpenModeDefault);
    }
    sleeper.Clear();
    {
      FileVariable file(FileKind::Untyped);
      AssignFile(file, path);
      if (row.defaultResetOpens) {
        EXPECT_NO_THROW(ResetWithRetries(file, 1));
        EXPECT_EQ(file.State(), FileState::InOut);
        EXPECT_EQ(sleeper.Count(), 0);
      } else {
        EXPECT_THROW(ResetWithRetries(file, 1), KvInOutError);
        EXPECT_EQ(sleeper.Pauses(), kResetPauses);
      }
      CloseFileIgnoringErrors(file);
    }
    sleeper.Clear();
    {
      FileVariable file;
      EXPECT_EQ(CreateFileExclusively(path, 1, file), row.exclusiveCode);
      EXPECT_EQ(sleeper.Pauses(), row.exclusivePauses);
      if (row.exclusiveCode == kFileOpenDone) {
        EXPECT_EQ(FileSize(file), 0);
        EXPECT_TRUE(FileIsLockedInShareExclusiveMode(path));
      } else {
        // The held file was left as it was.
        EXPECT_EQ(test::ReadFileBytes(path), "0123456789");
      }
      CloseFileIgnoringErrors(file);
      EXPECT_EQ(OpenMode(), kOpenModeDefault);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Holder, ShareMatrix, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InAnotherProcess" : "InThisProcess"; });

TEST(ShareLocks, MissingFileIsNeitherLockedNorOpened) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::string path = folder / "missing.txt";
  EXPECT_FALSE(FileIsLockedInSomeSharingMode(path));
  EXPECT_FALSE(FileIsLockedInShareExclusiveMode(path));
  FileVariable file;
  EXPECT_EQ(OpenFileForSharedReading(path, 1, file), kFileOpenNotFound);
  EXPECT_EQ(OpenFileExclusively(path, 1, false, false, file), kFileOpenNotFound);
  EXPECT_EQ(sleeper.Count(), 0);
  EXPECT_FALSE(file.IsOpen());
  // Creating needs no existing file.
  EXPECT_EQ(CreateFileExclusively(path, 1, file), kFileOpenDone);
  EXPECT_TRUE(FileExists(path).Present());
}

// A look or a probe that fails for another reason than a holder is never
// taken for one: without permission the probes and the waiting opens raise at
// once, naming the file and the reason; an error that can pass is tried
// again; only a real holder gives "in use".
TEST(ShareLocks, AFailedLookOrProbeIsNoHolder) {
  TempFolder dir;
  const std::string path = dir / "folders.txt";
  test::WriteFileBytes(path, "list");
  const std::string opened = "The following file could not be opened with Reset: \r\n" + path;
  const std::string looked = "It could not be found out whether the following file exists: \r\n" + path;
  struct Row {
    const char* what;
    posix::Call call;
    int error;
    int times;
    const std::string* raised;  // nullptr: no error, the file is free
    int pauses;
  } rows[] = {
      {"probe open refused", posix::Call::Open, EACCES, 1000, &opened, 0},
      {"probe open refused (EPERM)", posix::Call::Open, EPERM, 1000, &opened, 0},
      {"look refused", posix::Call::Status, EACCES, 1000, &looked, 0},
      {"probe open failing once", posix::Call::Open, EIO, 1, nullptr, 1},
      {"look failing once", posix::Call::Status, ESTALE, 1, nullptr, 1},
      {"probe open failing on", posix::Call::Open, EIO, 1000, &opened, 17},
  };
  const std::vector<std::pair<const char*, std::function<int()>>> probes = {
      {"some", [&] { return static_cast<int>(FileIsLockedInSomeSharingMode(path)); }},
      {"exclusive", [&] { return static_cast<int>(FileIsLockedInShareExclusiveMode(path)); }},
      {"shared open",
       [&] {
         FileVariable file;
         const int code = OpenFileForSharedReading(path, 1, file);
         CloseFileIgnoringErrors(file);
         return code;
       }},
  };
  for (const Row& row : rows) {
    for (const auto& [probeName, probe] : probes) {
      const std::string what = std::string(row.what) + ", " + probeName;
      FakeSleeper sleeper;
      posix::FaultInjector faults;
      faults.Fail(row.call, row.error, row.times, 0, "folders.txt");
      if (row.raised) {
        const std::string message = test::MessageOf([&] { probe(); });
        EXPECT_EQ(message.rfind(
                      *row.raised + "\r\n\r\nStandard exception message: " + posix::ErrorText(row.error), 0),
                  0u)
            << what << ": " << message;
      } else {
        EXPECT_EQ(probe(), 0) << what;
      }
      EXPECT_EQ(sleeper.Count(), row.pauses) << what;
    }
  }
}

TEST(ShareLocks, ExclusiveOpenWaitsForAnotherProgramToLetGo) {
  TempFolder folder;
  const std::string path = folder / "folders.txt";
  test::WriteFileBytes(path, "x");
  LockHolderProcess holder(path, "18");
  ASSERT_TRUE(holder.Held());
  FakeSleeper sleeper;
  // The other program closes the file during the fourth pause (about 9 s in).
  sleeper.After(4, [&] { holder.Release(); });
  FileVariable file;
  EXPECT_EQ(OpenFileExclusively(path, 1, false, false, file), kFileOpenDone);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(4, 2500));
  CloseFileWithRetries(file);
}

TEST(ShareLocks, ExclusiveOpenPositionsAfterTheLastWholeRecord) {
  TempFolder folder;
  const std::string path = folder / "LenVals._0001";
  test::WriteFileBytes(path, std::string(1000, 'a'));
  FakeSleeper sleeper;
  for (auto [recordSize, expected] : {std::pair<std::uint32_t, std::int64_t>{1, 1000}, {128, 7}}) {
    FileVariable file;
    ASSERT_EQ(OpenFileExclusively(path, recordSize, true, false, file), kFileOpenDone);
    EXPECT_EQ(FilePosition(file), expected);
    CloseFileWithRetries(file);
  }
  FileVariable readOnly;
  ASSERT_EQ(OpenFileExclusively(path, 1, false, true, readOnly), kFileOpenDone);
  EXPECT_EQ(readOnly.State(), FileState::Input);
  EXPECT_EQ(FilePosition(readOnly), 0);
  EXPECT_TRUE(FileIsLockedInShareExclusiveMode(path));
}

TEST(ShareLocks, CreateReplacesAReadOnlyFileWithAnEmptyHeldOne) {
  TempFolder folder;
  const std::string path = folder / "Lock_0001";
  test::WriteFileBytes(path, "old content");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  FakeSleeper sleeper;
  FileVariable file;
  ASSERT_EQ(CreateFileExclusively(path, 1, file), kFileOpenDone);
  EXPECT_EQ(file.State(), FileState::InOut);
  EXPECT_EQ(FileSize(file), 0);
  EXPECT_EQ(FilePosition(file), 0);
  const char byte = 'z';
  BlockWriteWithRetries(file, &byte, 1);
  // Nobody else may open it, this program included.
  EXPECT_TRUE(FileIsLockedInShareExclusiveMode(path));
  EXPECT_EQ(sleeper.Count(), 0);
  CloseFileWithRetries(file);
  EXPECT_EQ(test::ReadFileBytes(path), "z");
}

TEST(ShareLocks, HeldFileCanBeErasedOnlyByItsHolder) {
  TempFolder folder;
  const std::string path = folder / "Lock_0002";
  FakeSleeper sleeper;
  FileVariable lock;
  ASSERT_EQ(CreateFileExclusively(path, 1, lock), kFileOpenDone);

  // Anybody else waits and finally fails; the file stays.
  EXPECT_THROW(DeleteFileVerified(path, true), KvInOutError);
  EXPECT_TRUE(FileExists(path).Present());
  // The read-only bit is cleared after the first failure, and the delete
  // tried again at once within that attempt; the holder then keeps it
  // through every attempt of the rule.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  sleeper.Clear();

  EraseHeldFileAndClose(lock);
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_FALSE(FileExists(path).Present());
  EXPECT_EQ(sleeper.Count(), 0);
}

// Where open files cannot be deleted (a userspace SMB client), the holder
// closes its lock file and then deletes it; one that somebody took in
// between is refused the same way and stays theirs.
TEST(ShareLocks, HolderDeletesItsLockFileWhereOpenFilesCannotBeDeleted) {
  TempFolder folder;
  const std::string path = folder / "Lock_0003";
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  test::RefuseBusyFiles(faults);
  FileVariable lock;
  ASSERT_EQ(CreateFileExclusively(path, 1, lock), kFileOpenDone);
  EraseHeldFileAndClose(lock);
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(sleeper.Count(), 0);

  // Our own close reaches the share a moment late: the delete is tried again.
  ASSERT_EQ(CreateFileExclusively(path, 1, lock), kFileOpenDone);
  faults.Fail(posix::Call::Unlink, EBUSY, 1, 1, path);
  EraseHeldFileAndClose(lock);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{100});
  sleeper.Clear();

  ASSERT_EQ(CreateFileExclusively(path, 1, lock), kFileOpenDone);
  FileVariable theirs;
  // The second user takes the lock file as soon as it is closed.
  faults.Watch(posix::Call::Unlink, [&](const std::string& name) {
    if (!lock.IsOpen() && !theirs.IsOpen()) {
      EXPECT_EQ(OpenFileExclusively(path, 1, false, false, theirs), kFileOpenDone);
    }
    if (test::OpenInThisProcess(name)) faults.Fail(posix::Call::Unlink, EBUSY, 1, 0, name);
  });
  EraseHeldFileAndClose(lock);
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_TRUE(NameStillNamesOpenFile(theirs));
  // Looked at again in case the refusal was for our own close still on its way.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 100));
}

TEST(ShareLocks, HolderDoesNotDeleteAFileThatReplacedItsOwn) {
  TempFolder folder;
  const std::string path = folder / "Lock_0003";
  FakeSleeper sleeper;
  FileVariable lock;
  ASSERT_EQ(CreateFileExclusively(path, 1, lock), kFileOpenDone);
  // Somebody swaps another file in under the same name.
  std::filesystem::rename(path, folder / "moved");
  test::WriteFileBytes(path, "theirs");
  EraseHeldFileAndClose(lock);
  EXPECT_EQ(test::ReadFileBytes(path), "theirs");
}

// A crash-safe save of another user puts a new file in the name's place
// while this open is between its open and its locks: the locks would guard
// a file nobody reads any more, so the open tries again and gets the new one.
TEST(ShareLocks, OpenOfANameReplacedMeanwhileGetsTheNewFile) {
  TempFolder folder;
  const std::string path = folder / "Directry";
  test::WriteFileBytes(path, "old list");
  test::WriteFileBytes(folder / "new", "new list");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  faults.Before(posix::Call::Lock, [&] { std::filesystem::rename(folder / "new", path); });
  FileVariable file;
  AssignFile(file, path);
  {
    ScopedOpenMode mode(kOpenModeExclusiveReadWrite);
    ResetWithRetries(file, 1);
  }
  std::string bytes(8, '\0');
  BlockReadWithRetries(file, bytes.data(), 8);
  EXPECT_EQ(bytes, "new list");
  EXPECT_TRUE(NameStillNamesOpenFile(file));
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{1000});
}

// Two clients of one share, as bindfs shows one folder twice: the file one
// client has open is deleted through the other (its holder let it go). The
// first client's own look at the name still shows the file for a while from
// its cache; asked of the place, the name names nothing.
TEST(ShareLocks, ANameDeletedThroughAnotherClientNoLongerNamesTheOpenFile) {
  TempFolder backing;
  TempFolder mountPlace;
  const test::BindfsMount mine(backing.Path(), mountPlace / "Mine");
  const test::BindfsMount theirs(backing.Path(), mountPlace / "Theirs");
  for (const test::BindfsMount* view : {&mine, &theirs})
    if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
  const std::string name = "/Job_0001.Lck";
  test::WriteFileBytes(theirs.Path() + name, "");
  FileVariable file;
  AssignFile(file, mine.Path() + name);
  OpenFileWithSharing(file, FileAccess::Read, FileSharing::DenyNone, false, false, 1);
  ASSERT_TRUE(NameStillNamesOpenFile(file));
  std::filesystem::remove(theirs.Path() + name);
  EXPECT_FALSE(NameStillNamesOpenFile(file));
  CloseFile(file);
}

// Opens that race for the same file may both fail, never both succeed.
TEST(ShareLocks, RacingExclusiveOpensNeverBothSucceed) {
  TempFolder folder;
  const std::string path = folder / "Lock_0004";
  test::WriteFileBytes(path, "x");
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> successes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      ScopedOpenMode mode(kOpenModeExclusiveReadWrite);
      for (int i = 0; i < 300; ++i) {
        FileVariable file;
        AssignFile(file, path);
        try {
          Reset(file, 1);
        } catch (const KvError&) {
          continue;
        }
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        successes.fetch_add(1);
        holders.fetch_sub(1);
        CloseFile(file);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(successes.load(), 0);
}

TEST(ShareLocks, OpenModeIsKeptPerThread) {
  ScopedOpenMode mode(kOpenModeExclusiveReadWrite);
  std::uint8_t seenOnOtherThread = 0;
  std::thread([&] { seenOnOtherThread = OpenMode(); }).join();
  EXPECT_EQ(seenOnOtherThread, kOpenModeDefault);
  EXPECT_EQ(OpenMode(), kOpenModeExclusiveReadWrite);
}

}  // namespace
}  // namespace kv
