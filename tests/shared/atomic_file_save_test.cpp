// Crash-safe saves: the old content or the new one, never a half.
#include "shared/atomic_file_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_locks.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using posix::Call;
using test::FakeSleeper;
using test::TempFolder;

// Sorted because a directory iterator gives no fixed order. Hidden files are listed too, so a
// leftover temporary file would show up under whatever name it has.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicSave, WritesNewAndReplacesOldKeepingPermissions) {
  TempFolder folder;
  const std::string path = folder / "StateInfo.Ini";
  FakeSleeper sleeper;
  SaveFileAtomically(path, "A=1\r\n");
  EXPECT_EQ(test::ReadFileBytes(path), "A=1\r\n");
  // Narrowed to owner read and write so that the next save has a distinct mode to carry over to
  // the new content.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  SaveFileAtomically(path, "B=2\r\n");
  EXPECT_EQ(test::ReadFileBytes(path), "B=2\r\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"StateInfo.Ini"});
  // With nobody holding the file, neither save may pause.
  EXPECT_EQ(sleeper.Count(), 0);
}

// Whatever step fails, the old file is whole and no temporary file is left.
TEST(AtomicSave, FailureAtAnyStepLeavesTheOldFile) {
  struct Row {
    const char* name;
    Call call;
    int error;
  };
  const Row rows[] = {
      {"full disk while writing", Call::Write, ENOSPC},
      {"flush to disk fails", Call::Sync, EIO},
      {"rename fails", Call::Rename, EACCES},
      {"temporary file cannot be made", Call::Open, EDQUOT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    const std::string path = folder / "PrntInfo._0001";
    test::WriteFileBytes(path, "old content");
    FakeSleeper sleeper;
    {
      // The injector lives only in this block, so the content and the folder are checked
      // afterwards with file calls working normally again.
      posix::FaultInjector faults;
      // The error is repeated 1000 times so that a retry within the save cannot get past it.
      faults.Fail(row.call, row.error, 1000);
      try {
        SaveFileAtomically(path, std::string(100000, 'n'));
        ADD_FAILURE() << "the save reported success";
      } catch (const KvInOutError& e) {
        // The caller must get the error code of the step that failed, not one from the cleanup
        // after it.
        EXPECT_EQ(e.ErrorCode(), row.error);
      }
    }
    EXPECT_EQ(test::ReadFileBytes(path), "old content");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"PrntInfo._0001"});
  }
}

TEST(AtomicSave, RecordWriterCommitsOrDiscards) {
  TempFolder folder;
  const std::string path = folder / "Shipped_0001";
  test::WriteFileBytes(path, "old");
  FakeSleeper sleeper;
  {
    // With a record size of 4, the three cells make 12 bytes. They go to the replacement's own
    // file, and leaving the block without Commit() discards them.
    AtomicFileReplacement replacement(path, FileKind::Untyped, 4);
    const std::uint32_t cells[] = {1, 2, 3};
    BlockWriteWithRetries(replacement.File(), cells, 3);
    // Not committed: nothing changes.
  }
  EXPECT_EQ(test::ReadFileBytes(path), "old");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Shipped_0001"});
  {
    AtomicFileReplacement replacement(path, FileKind::Text);
    WriteTextLine(replacement.File(), "line");
    // Even after a write the path still holds the old content; only Commit() puts the new text in
    // its place, with the CR LF that WriteTextLine adds.
    EXPECT_EQ(test::ReadFileBytes(path), "old");
    replacement.Commit();
  }
  EXPECT_EQ(test::ReadFileBytes(path), "line\r\n");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Shipped_0001"});
}

TEST(AtomicSave, WaitsWhileAnotherUserHasTheFileOpen) {
  TempFolder folder;
  const std::string path = folder / "LenVals._0001";
  test::WriteFileBytes(path, "old");
  FakeSleeper sleeper;
  // Held by pointer so that the callback below can close the file while the save is still waiting.
  auto reader = std::make_unique<FileVariable>();
  ASSERT_EQ(OpenFileForSharedReading(path, 1, *reader), kFileOpenDone);
  // Set up before the save, which does not return until the reader is gone. The callback runs at
  // the first pause, checks that the old content is still there and then releases the file.
  sleeper.After(1, [&] {
    // Until then the reader still sees the old content.
    EXPECT_EQ(test::ReadFileBytes(path), "old");
    reader.reset();
  });
  SaveFileAtomically(path, "new");
  EXPECT_EQ(test::ReadFileBytes(path), "new");
  // Exactly one pause shows that the save found the file in use once and went through on the next
  // try.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{1000});
}

}  // namespace
}  // namespace kv
