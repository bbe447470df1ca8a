// Crash-safe saves: the old content or the new one, never a half.
#include "files/atomic_file_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/busy_open_files.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using posix::Call;
using test::FakeSleeper;
using test::TempFolder;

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
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  SaveFileAtomically(path, "B=2\r\n");
  EXPECT_EQ(test::ReadFileBytes(path), "B=2\r\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"StateInfo.Ini"});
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
      posix::FaultInjector faults;
      faults.Fail(row.call, row.error, 1000);
      try {
        SaveFileAtomically(path, std::string(100000, 'n'));
        ADD_FAILURE() << "the save reported success";
      } catch (const KvInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), row.error);
      }
    }
    EXPECT_EQ(test::ReadFileBytes(path), "old content");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"PrntInfo._0001"});
  }
}

// One fault of the system at each call of a save in turn: the save completes
// with the new content, or raises and the file holds the old content or the
// new one; no temporary file is left either way (a create that is retried
// removes the file it made).
TEST(AtomicSave, OneSystemFaultAtAnyCallLeavesTheOldFileOrTheNewOne) {
  struct Row {
    const char* name;
    Call call;
    std::function<void(posix::FaultInjector&, int position)> inject;
  };
  const Row rows[] = {
      {"failing stat", Call::Status, [](posix::FaultInjector& f, int k) { f.Fail(Call::Status, EIO, 1, k); }},
      {"rename acknowledged, not done", Call::Rename,
       [](posix::FaultInjector& f, int k) { f.Pretend(Call::Rename, 1, k); }},
      {"failing lock", Call::Lock, [](posix::FaultInjector& f, int k) { f.Fail(Call::Lock, EIO, 1, k); }},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    const std::string path = folder / "LenVals._0001";
    FakeSleeper sleeper;
    int positions = 0;
    {
      posix::FaultInjector counter;
      SaveFileAtomically(path, "counting");
      positions = counter.Calls(row.call);
    }
    ASSERT_GT(positions, 0) << row.name;
    for (int position = 0; position < positions; ++position) {
      SCOPED_TRACE(std::string(row.name) + " at call " + std::to_string(position));
      test::WriteFileBytes(path, "old content");
      bool completed = false;
      {
        posix::FaultInjector faults;
        row.inject(faults, position);
        try {
          SaveFileAtomically(path, "new content");
          completed = true;
        } catch (const KvError&) {
        }
      }
      const std::string content = test::ReadFileBytes(path);
      if (completed) {
        EXPECT_EQ(content, "new content");
      } else {
        EXPECT_TRUE(content == "old content" || content == "new content") << content;
      }
      EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"LenVals._0001"});
    }
  }
}

// The list writers keep the file held while it is replaced: a rename that is
// acknowledged but not done is found out, and the hold moves only to a file
// that really has the name.
TEST(AtomicSave, HeldReplacementSeesThroughAPretendedRename) {
  TempFolder folder;
  const std::string path = folder / "Directry";
  test::WriteFileBytes(path, "old");
  FakeSleeper sleeper;
  FileVariable held;
  ASSERT_EQ(OpenFileExclusively(path, 1, false, false, held), kFileOpenDone);
  {
    posix::FaultInjector faults;
    faults.Pretend(Call::Rename, 1);
    AtomicFileReplacement replacement(path, FileKind::Untyped, 1);
    BlockWriteWithRetries(replacement.File(), "new", 3);
    replacement.CommitKeepingHold(held);
  }
  EXPECT_TRUE(NameStillNamesOpenFile(held));
  EXPECT_EQ(held.Name(), path);
  EXPECT_EQ(test::ReadFileBytes(path), "new");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Directry"});
  EXPECT_EQ(sleeper.Count(), 1) << "one retry after the rename that did not happen";
}

// A look at the name failing once with an error that can pass is looked at
// again, also after the rename was done: the replacement's own share locks
// on the name are no other user's, and the save ends as a clean one.
TEST(AtomicSave, HeldReplacementRidesOutEachLookFailingOnce) {
  TempFolder folder;
  const std::string path = folder / "Directry";
  for (int look = 0;; ++look) {
    SCOPED_TRACE(look);
    test::WriteFileBytes(path, "old");
    FakeSleeper sleeper;
    FileVariable held;
    posix::FaultInjector faults;
    faults.Fail(Call::Status, EIO, 1, look, path);
    AtomicFileReplacement replacement(path, FileKind::Untyped, 1);
    BlockWriteWithRetries(replacement.File(), "new", 3);
    EXPECT_NO_THROW(replacement.CommitKeepingHold(held));
    if (faults.Failed() == 0) {
      EXPECT_GT(look, 2) << "the save looks at the name";
      break;
    }
    EXPECT_TRUE(NameStillNamesOpenFile(held));
    EXPECT_EQ(test::ReadFileBytes(path), "new");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Directry"});
    CloseFile(held);
  }
}

TEST(AtomicSave, TemporaryNamesAreKnownBack) {
  struct Row {
    const char* entry;
    const char* savedName;  // nullptr: not a temporary file of a save
  } rows[] = {
      {".Ww_0012.Sav.~0123abcd.tmp", "Ww_0012.Sav"},
      {".SaveJrnl_0012.~ffffffff.tmp", "SaveJrnl_0012"},
      {".~00000000.tmp", nullptr},
      {".Ww_0012.~0123ABCD.tmp", nullptr},
      {".Ww_0012.~0123abc.tmp", nullptr},
      {".Ww_0012.~0123abcde.tmp", nullptr},
      {"Ww_0012.~0123abcd.tmp", nullptr},
      {".Ww_0012.-0123abcd.tmp", nullptr},
      {".Ww_0012.~0123abcd.tmpx", nullptr},
      {"Ww_0012", nullptr},
  };
  for (const Row& row : rows) {
    const std::optional<std::string> saved = SavedNameOfTemporaryFile(row.entry);
    if (row.savedName) {
      EXPECT_EQ(saved, std::optional<std::string>(row.savedName)) << row.entry;
    } else {
      EXPECT_EQ(saved, std::nullopt) << row.entry;
    }
  }
  // The names the saves make are known back.
  TempFolder folder;
  AtomicFileReplacement replacement(folder / "PrntInfo._0001", FileKind::Untyped, 1);
  const std::string temporary = replacement.TemporaryName();
  EXPECT_EQ(SavedNameOfTemporaryFile(temporary.substr(temporary.rfind('/') + 1)),
            std::optional<std::string>("PrntInfo._0001"));
}

TEST(AtomicSave, RecordWriterCommitsOrDiscards) {
  TempFolder folder;
  const std::string path = folder / "Shipped_0001";
  test::WriteFileBytes(path, "old");
  FakeSleeper sleeper;
  {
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
  auto reader = std::make_unique<FileVariable>();
  ASSERT_EQ(OpenFileForSharedReading(path, 1, *reader), kFileOpenDone);
  sleeper.After(1, [&] {
    // Until then the reader still sees the old content.
    EXPECT_EQ(test::ReadFileBytes(path), "old");
    reader.reset();
  });
  SaveFileAtomically(path, "new");
  EXPECT_EQ(test::ReadFileBytes(path), "new");
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{1000});
}

// A batch: every file is written before the first is flushed, each is
// flushed once and takes its name; the folder is the caller's to flush.
TEST(AtomicSave, BatchWritesAllBeforeFlushingEachOnce) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::vector<std::string> paths = {folder / "Ww_0001.Sav", folder / "Pl_0001.Sav",
                                          folder / "Unsort_0001.Sav"};
  const std::vector<std::pair<std::string, std::string_view>> files = {
      {paths[0], "beams"}, {paths[1], "plates"}, {paths[2], "order"}};
  int writesBeforeFirstFlush = -1;
  int flushes = 0;
  {
    posix::FaultInjector counter;
    counter.Before(Call::Sync, [&] { writesBeforeFirstFlush = counter.Calls(Call::Write); });
    SaveFilesAtomically(files);
    flushes = counter.Calls(Call::Sync);
  }
  EXPECT_EQ(writesBeforeFirstFlush, 3);
  EXPECT_EQ(flushes, 3);
  for (const auto& [path, bytes] : files) EXPECT_EQ(test::ReadFileBytes(path), bytes);
  EXPECT_EQ(Names(folder.Path()),
            (std::vector<std::string>{"Pl_0001.Sav", "Unsort_0001.Sav", "Ww_0001.Sav"}));
}

// A batch that fails part way: the files that took their names keep them,
// the others hold their old content, and no temporary file is left.
TEST(AtomicSave, BatchFailingPartWayLeavesTheRestAsTheyWere) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::vector<std::string> paths = {folder / "A", folder / "B", folder / "C"};
  for (const std::string& path : paths) test::WriteFileBytes(path, "old");
  {
    posix::FaultInjector faults;
    faults.Fail(Call::Sync, EIO, 1000, 1);  // the second file cannot be flushed
    EXPECT_THROW(SaveFilesAtomically({{paths[0], "new"}, {paths[1], "new"}, {paths[2], "new"}}),
                 KvInOutError);
  }
  EXPECT_EQ(test::ReadFileBytes(paths[0]), "new");
  EXPECT_EQ(test::ReadFileBytes(paths[1]), "old");
  EXPECT_EQ(test::ReadFileBytes(paths[2]), "old");
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"A", "B", "C"}));
}

// Temporary files that nobody holds are what saves cut short left; those of
// saves at work are held from their creation until they have their names,
// also while a save waits to rename over a file that a reader has open.
TEST(AtomicSave, AbandonedTemporaryFilesGoThoseOfSavesAtWorkStay) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::string site = folder / "SiteInfo.Txt";
  test::WriteFileBytes(site, "old");
  test::WriteFileBytes(folder / ".SiteInfo.Txt.~0123abcd.tmp", "abandoned");
  test::WriteFileBytes(folder / ".Grades.Def.~00000001.tmp", "abandoned");
  test::WriteFileBytes(folder / "Grades.Def", "kept");

  // Only the temporary files of the names asked for go.
  RemoveAbandonedTemporaryFiles(folder.Path(),
                                [](const std::string& saved) { return saved == "SiteInfo.Txt"; });
  EXPECT_EQ(Names(folder.Path()),
            (std::vector<std::string>{".Grades.Def.~00000001.tmp", "Grades.Def", "SiteInfo.Txt"}));

  // A save still writing, and one waiting for a reader to let the old file go.
  AtomicFileReplacement writing(folder / "Grades.Def", FileKind::Untyped, 1);
  BlockWriteWithRetries(writing.File(), "half", 4);
  auto reader = std::make_unique<FileVariable>();
  ASSERT_EQ(OpenFileForSharedReading(site, 1, *reader), kFileOpenDone);
  std::vector<std::string> seenWhileWaiting;
  sleeper.After(1, [&] {
    RemoveAbandonedTemporaryFiles(folder.Path());
    seenWhileWaiting = Names(folder.Path());
    reader.reset();
  });
  SaveFileAtomically(site, "new");
  EXPECT_EQ(test::ReadFileBytes(site), "new");
  ASSERT_EQ(seenWhileWaiting.size(), 4u) << "the abandoned one went, the two at work stayed";
  EXPECT_EQ(SavedNameOfTemporaryFile(seenWhileWaiting[0]), std::optional<std::string>("Grades.Def"));
  EXPECT_EQ(SavedNameOfTemporaryFile(seenWhileWaiting[1]), std::optional<std::string>("SiteInfo.Txt"));
  EXPECT_EQ(writing.TemporaryName(), folder / seenWhileWaiting[0]);
  writing.Commit();
  EXPECT_EQ(test::ReadFileBytes(folder / "Grades.Def"), "half");
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"Grades.Def", "SiteInfo.Txt"}));
}

// Where a file cannot be deleted while it is open (a userspace SMB client),
// our own hold too keeps it: an abandoned temporary file is let go, then
// deleted; one a save at work holds stays.
TEST(AtomicSave, WhereOpenFilesCannotBeDeletedAbandonedTemporaryFilesAreLetGoFirst) {
  TempFolder folder;
  FakeSleeper sleeper;
  test::WriteFileBytes(folder / ".Grades.Def.~0123abcd.tmp", "abandoned");
  AtomicFileReplacement writing(folder / "Grades.Def", FileKind::Untyped, 1);
  BlockWriteWithRetries(writing.File(), "new", 3);
  {
    posix::FaultInjector faults;
    test::RefuseBusyFiles(faults);
    RemoveAbandonedTemporaryFiles(folder.Path());
    EXPECT_GE(faults.Failed(), 1) << "the delete of the held file was refused";
  }
  EXPECT_EQ(Names(folder.Path()),
            std::vector<std::string>{fs::path(writing.TemporaryName()).filename().string()});
  writing.Commit();
  EXPECT_EQ(test::ReadFileBytes(folder / "Grades.Def"), "new");
  EXPECT_EQ(sleeper.Count(), 0);
}

// A temporary file removed after the save created it but before it placed
// its locks: the save finds its name gone and starts again under another.
TEST(AtomicSave, TemporaryFileRemovedBeforeItsSaveHoldsItIsMadeAgain) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::string path = folder / "MkScheme.Def";
  test::WriteFileBytes(path, "N\r\n");
  {
    posix::FaultInjector faults;
    faults.Before(Call::Lock, [&] { RemoveAbandonedTemporaryFiles(folder.Path()); });
    SaveFileAtomically(path, "A\r\n");
  }
  EXPECT_EQ(test::ReadFileBytes(path), "A\r\n");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"MkScheme.Def"});
  EXPECT_EQ(sleeper.Count(), 1) << "one more try under a new name";
}

// On a share that refuses to rename a file that is open, or onto one (a
// userspace SMB client), a save closes its temporary file, written and
// flushed, and renames it; a list writer lets its hold go for the rename
// and takes the new file at once, held as before.
TEST(AtomicSave, ASaveWhereOpenFilesCannotBeRenamedClosesThemFirst) {
  TempFolder folder;
  const std::string path = folder / "Directry";
  test::WriteFileBytes(path, "old");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  test::RefuseBusyFiles(faults, {path});
  SaveFileAtomically(path, "saved");
  EXPECT_EQ(test::ReadFileBytes(path), "saved");

  FileVariable held;
  ASSERT_EQ(OpenFileExclusively(path, 1, false, false, held), kFileOpenDone);
  AtomicFileReplacement replacement(path, FileKind::Untyped, 1);
  BlockWriteWithRetries(replacement.File(), "listed", 6);
  replacement.CommitKeepingHold(held);
  EXPECT_TRUE(NameStillNamesOpenFile(held));
  EXPECT_EQ(FilePosition(held), 6);
  EXPECT_TRUE(OtherOpensHoldFile(path).Held()) << "the new list is held with nobody else allowed";
  CloseFile(held);
  EXPECT_EQ(test::ReadFileBytes(path), "listed");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Directry"});
  EXPECT_EQ(sleeper.Count(), 0);
  EXPECT_GE(faults.Failed(), 2) << "the share refused the renames of open files";
}

// Closed, the temporary file is what a clean-up takes: the save then fails
// at once, cleanly, and the old file is as it was for the next try.
TEST(AtomicSave, ATemporaryFileTakenOnceClosedFailsTheSaveAndKeepsTheOldFile) {
  for (const bool keepingHold : {false, true}) {
    SCOPED_TRACE(keepingHold ? "list writer" : "save");
    TempFolder folder;
    const std::string path = folder / "Directry";
    test::WriteFileBytes(path, "old");
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    test::RefuseBusyFiles(faults, {path});
    FileVariable held;
    AtomicFileReplacement replacement(path, FileKind::Untyped, 1);
    // A clean-up takes it before the rename that follows the refused one.
    faults.Before(
        Call::Rename, [&] { fs::remove(replacement.TemporaryName()); }, 1);
    BlockWriteWithRetries(replacement.File(), "new", 3);
    try {
      if (keepingHold)
        replacement.CommitKeepingHold(held);
      else
        replacement.Commit();
      ADD_FAILURE() << "saved without its temporary file";
    } catch (const KvInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("could not be renamed to " + path), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadFileBytes(path), "old");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Directry"});
    EXPECT_EQ(sleeper.Count(), 0);
  }
}

}  // namespace
}  // namespace kv
