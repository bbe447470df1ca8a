// The setup program's own file routines: copies with retries, folder trees,
// folder renames and the recorded program location.
#include "setup/setup_file_routines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "start/app_state.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(SetupFileRoutines, PathInFolder) {
  EXPECT_EQ(PathInFolder("/srv/Morvane", "Ver.Txt"), "/srv/Morvane/Ver.Txt");
  EXPECT_EQ(PathInFolder("/srv/Morvane/", "Ver.Txt"), "/srv/Morvane/Ver.Txt");
  EXPECT_EQ(PathInFolder("", "Ver.Txt"), "Ver.Txt");
}

// Whether text is the message of a copy of fileName that failed, ending
// with reason (a staged file's name in it is the copy's own random one).
::testing::AssertionResult ToldNotCopied(const std::string& text, const std::string& fileName,
                                         const std::string& from, const std::string& to,
                                         const std::string& reason) {
  const std::string start =
      "The file " + fileName + " could not be copied from " + from + " to " + to + ".\r\n\r\n";
  if (text.rfind(start, 0) == 0 && text.size() >= start.size() + reason.size() &&
      text.compare(text.size() - reason.size(), reason.size(), reason) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "told: " << text;
}

TEST(SetupFileRoutines, ACopyReplacesTheDestinationAndHasItsMode) {
  TempFolder source, target;
  ScriptedUserMessages messages;
  WriteFileBytes(source / "Ver.Txt", "172\r\n");
  WriteFileBytes(target / "Ver.Txt", "171 and more\r\n");
  EXPECT_TRUE(
      CopyNamedFileIntoFolderWithRetries(source.Path(), OpenedFolder(target.Path()), "Ver.Txt", 0644));
  EXPECT_EQ(ReadFileBytes(target / "Ver.Txt"), "172\r\n");
  struct stat copied {};
  ASSERT_EQ(::stat((target / "Ver.Txt").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 07777, 0644u);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(SetupFileRoutines, AMissingFileIsTriedAsOftenAsTheFileLayerRetriesAndReportedOnce) {
  TempFolder source, target;
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  EXPECT_FALSE(
      CopyNamedFileIntoFolderWithRetries(source.Path(), OpenedFolder(target.Path()), "Oru32.Exe", 0755));
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The file Oru32.Exe could not be copied from " + source.Path() + " to " +
                                     target.Path() + ".\r\n\r\n" + source.Path() +
                                     "/Oru32.Exe: No such file or directory"});
}

// A refusal is told at once with its reason; only what can pass is waited
// out, as long as the file layer waits, and told with its reason after that.
TEST(SetupFileRoutines, ACopyWaitsOutOnlyWhatCanPassAndTellsTheReason) {
  const struct {
    const char* what;
    posix::Call call;
    int error;
    int failures;  // calls that fail
    bool copied;
    std::vector<int> pauses;
    const char* reason;
  } cases[] = {
      {"a refused destination", posix::Call::Open, EACCES, 1 << 30, false, {}, "Permission denied"},
      {"a read-only share", posix::Call::Open, EROFS, 1 << 30, false, {}, "Read-only file system"},
      {"a share that comes back", posix::Call::Open, EIO, 3, true, std::vector<int>(3, 2500), ""},
      {"a share that stays away", posix::Call::Open, EIO, 1 << 30, false, std::vector<int>(17, 2500),
       "Input/output error"},
      {"a full place", posix::Call::Write, ENOSPC, 1 << 30, false, std::vector<int>(17, 2500),
       "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder source, target;
    WriteFileBytes(source / "Oru32.Exe", "program");
    FakeSleeper sleeper;
    ScriptedUserMessages messages;
    {
      const OpenedFolder into(target.Path());
      posix::FaultInjector faults;
      // Only the copy's own new file is opened by that name in the target
      // folder; only it is written.
      faults.Fail(c.call, c.error, c.failures, 0, c.call == posix::Call::Open ? ".Oru32.Exe" : "");
      EXPECT_EQ(CopyNamedFileIntoFolderWithRetries(source.Path(), into, "Oru32.Exe", 0755), c.copied);
    }
    EXPECT_EQ(sleeper.Pauses(), c.pauses);
    if (c.copied) {
      EXPECT_EQ(ReadFileBytes(target / "Oru32.Exe"), "program");
      EXPECT_TRUE(messages.Shown().empty());
      continue;
    }
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_TRUE(ToldNotCopied(messages.Texts()[0], "Oru32.Exe", source.Path(), target.Path(), c.reason));
    EXPECT_FALSE(Exists(target / "Oru32.Exe"));
  }
}

TEST(SetupFileRoutines, AFileThatAppearsIsCopiedOnALaterTry) {
  TempFolder source, target;
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  sleeper.After(3, [&] { WriteFileBytes(source / "Oru.Exe", "launcher"); });
  EXPECT_TRUE(
      CopyNamedFileIntoFolderWithRetries(source.Path(), OpenedFolder(target.Path()), "Oru.Exe", 0755));
  EXPECT_EQ(sleeper.Count(), 3);
  EXPECT_EQ(ReadFileBytes(target / "Oru.Exe"), "launcher");
  EXPECT_TRUE(messages.Shown().empty());
}

class CopyFolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir((source / "Win64").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((source / "Win64/Deep").c_str(), 0755), 0);
    WriteFileBytes(source / "Oru64.Exe", "64");
    WriteFileBytes(source / "Readme.Txt", "text");
    WriteFileBytes(source / "Win64/Lib.Dll", "lib");
    WriteFileBytes(source / "Win64/Deep/Notes.Txt", "deep");
    WriteFileBytes(outside / "Secret.Txt", "not ours");
  }
  TempFolder source, target;
  TempFolder outside;  // what a link may point at
  FakeSleeper sleeper;
  ScriptedUserMessages messages;
};

// Through the folders a run opened (an upgrade's copy of an old data folder
// in the system folder): the whole tree is copied, a link in it is told and
// not followed, and a member who swaps a folder of the copy's destination
// for a link to a folder of theirs mid-copy stops it, nothing copied there.
TEST_F(CopyFolderTreeTest, ThroughOpenedFoldersALinkOrASwappedFolderLeadsNothingOutward) {
  ASSERT_EQ(::symlink(outside.Path().c_str(), (source / "Win64/Outside").c_str()), 0);
  {
    const OpenedFolder from(source.Path());
    const OpenedFolder to(target.Path());
    EXPECT_FALSE(CopyFolderTreeBetweenOpenedFolders(from, to, 0664));
  }
  EXPECT_EQ(ReadFileBytes(target / "Readme.Txt"), "text");
  EXPECT_EQ(ReadFileBytes(target / "Win64/Deep/Notes.Txt"), "deep");
  EXPECT_FALSE(Exists(target / "Win64/Outside"));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The file Outside could not be copied from " + source / "Win64" +
                                     " to " + target / "Win64" + ".\r\n\r\n" + source / "Win64/Outside" +
                                     " is a link, which is not copied: what it points at may lie outside the "
                                     "folder."});

  ASSERT_EQ(::unlink((source / "Win64/Outside").c_str()), 0);
  std::filesystem::remove_all(target.Path());
  std::filesystem::create_directory(target.Path());
  TempFolder moved;
  posix::FaultInjector faults;
  bool swapped = false;
  faults.Watch(posix::Call::Open, [&](const std::string& path) {
    if (swapped || std::filesystem::path(path).filename() != "Lib.Dll") return;
    swapped = true;
    std::filesystem::rename(target / "Win64", moved / "Win64");
    std::filesystem::create_directory_symlink(outside.Path(), target / "Win64");
  });
  const OpenedFolder from(source.Path());
  const OpenedFolder to(target.Path());
  EXPECT_THROW(CopyFolderTreeBetweenOpenedFolders(from, to, 0664), KvFolderMovedError);
  EXPECT_TRUE(swapped);
  std::vector<std::string> theirs;
  for (const auto& entry : std::filesystem::directory_iterator(outside.Path()))
    theirs.push_back(entry.path().filename().string());
  EXPECT_EQ(theirs, std::vector<std::string>{"Secret.Txt"});
}

// Each failure of a file of the tree is told once, naming the file and the
// reason; only what can pass is tried again, once, after the long pause. A
// link is neither followed nor copied, and is told by name. The copy goes on
// with the rest and reports failure.
TEST_F(CopyFolderTreeTest, EachFailureIsToldAndOnlyWhatCanPassIsTriedAgain) {
  const std::string readme = source / "Readme.Txt";
  const struct {
    const char* what;
    std::function<void(posix::FaultInjector&)> fault;
    bool copied;
    std::vector<int> pauses;
    std::string reason;  // after the file's name
  } cases[] = {
      {"a destination that may not be written",
       [&](posix::FaultInjector& f) { f.Fail(posix::Call::Open, EACCES, 1 << 30, 0, ".Readme.Txt"); },
       false,
       {},
       "Permission denied"},
      {"a folder in the file's place",
       [&](posix::FaultInjector&) { ASSERT_EQ(::mkdir((target / "Readme.Txt").c_str(), 0755), 0); },
       false,
       {},
       "Is a directory"},
      {"a share that comes back",
       [&](posix::FaultInjector& f) { f.Fail(posix::Call::Open, EIO, 1, 0, ".Readme.Txt"); },
       true,
       {2500},
       ""},
      {"a share that stays away",
       [&](posix::FaultInjector& f) { f.Fail(posix::Call::Open, EIO, 1 << 30, 0, ".Readme.Txt"); },
       false,
       {2500},
       "Input/output error"},
      {"a full place",
       [&](posix::FaultInjector& f) { f.Fail(posix::Call::Open, ENOSPC, 1 << 30, 0, ".Readme.Txt"); },
       false,
       {2500},
       "No space left on device"},
      {"a file gone since the folder was listed",
       [&](posix::FaultInjector& f) { f.Fail(posix::Call::Open, ENOENT, 1 << 30, 0, "Readme.Txt"); },
       false,
       {2500},
       readme + ": No such file or directory"},
      {"a link",
       [&](posix::FaultInjector&) {
         ASSERT_EQ(::unlink(readme.c_str()), 0);
         ASSERT_EQ(::symlink(outside.Path().c_str(), readme.c_str()), 0);
       },
       false,
       {},
       readme + " is a link, which is not copied: what it points at may lie outside the folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(target.Path());
    std::filesystem::create_directory(target.Path());
    ::unlink(readme.c_str());
    WriteFileBytes(readme, "text");
    FakeSleeper sleeper;
    ScriptedUserMessages told;
    bool copied = false;
    {
      posix::FaultInjector faults;
      c.fault(faults);
      // Only the one file fails: the others of the tree are copied.
      copied =
          CopyFolderTreeBetweenOpenedFolders(OpenedFolder(source.Path()), OpenedFolder(target.Path()), 0664);
    }
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(sleeper.Pauses(), c.pauses);
    if (c.copied) {
      EXPECT_TRUE(told.Shown().empty());
      EXPECT_EQ(ReadFileBytes(target / "Readme.Txt"), "text");
    } else {
      ASSERT_EQ(told.Texts().size(), 1u);
      EXPECT_TRUE(ToldNotCopied(told.Texts()[0], "Readme.Txt", source.Path(), target.Path(), c.reason));
    }
    EXPECT_EQ(ReadFileBytes(target / "Oru64.Exe"), "64");
    EXPECT_EQ(ReadFileBytes(target / "Win64/Deep/Notes.Txt"), "deep");
    EXPECT_FALSE(Exists(target / "Readme.Txt/Secret.Txt"));
  }
}

TEST(SetupFileRoutines, RenameFolderNeverLandsOnAnExistingName) {
  TempFolder root;
  FakeSleeper sleeper;
  ASSERT_EQ(::mkdir((root / "Old").c_str(), 0755), 0);
  WriteFileBytes(root / "Old/Ver.Txt", "172");
  RenameFolderWithRetries(OpenedFolder(root.Path()), "Old", "New");
  EXPECT_EQ(ReadFileBytes(root / "New/Ver.Txt"), "172");
  EXPECT_EQ(sleeper.Count(), 0);

  ASSERT_EQ(::mkdir((root / "Old").c_str(), 0755), 0);
  try {
    RenameFolderWithRetries(OpenedFolder(root.Path()), "Old", "New");
    ADD_FAILURE() << "renamed over an existing folder";
  } catch (const KvInOutError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Could not rename the directory " + root / "Old" + " to " + root / "New");
  }
  // A taken name does not free itself: raised at once.
  EXPECT_EQ(sleeper.Count(), 0);
  EXPECT_EQ(ReadFileBytes(root / "New/Ver.Txt"), "172");
}

// A failure that can pass is tried again; a try reported as failed that did
// the rename counts as done; a rename acknowledged but never seen is raised.
TEST(SetupFileRoutines, RenameFolderTrustsWhatItSeesAfterEachTry) {
  TempFolder root;
  ASSERT_EQ(::mkdir((root / "Old").c_str(), 0755), 0);
  WriteFileBytes(root / "Old/Ver.Txt", "172");
  {
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EBUSY, 2);
    RenameFolderWithRetries(OpenedFolder(root.Path()), "Old", "New");
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(2, 1000));
    EXPECT_EQ(ReadFileBytes(root / "New/Ver.Txt"), "172");
  }
  {
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    // The drive carries the rename out, and its answer is lost.
    faults.Before(posix::Call::Rename, [&] { std::filesystem::rename(root / "New", root / "Moved"); });
    RenameFolderWithRetries(OpenedFolder(root.Path()), "New", "Moved");
    EXPECT_EQ(sleeper.Count(), 0);
    EXPECT_EQ(ReadFileBytes(root / "Moved/Ver.Txt"), "172");
  }
  {
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Rename);
    EXPECT_THROW(RenameFolderWithRetries(OpenedFolder(root.Path()), "Moved", "Never"), KvInOutError);
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 100));
    EXPECT_EQ(ReadFileBytes(root / "Moved/Ver.Txt"), "172");
  }
  FakeSleeper sleeper;
  EXPECT_THROW(RenameFolderWithRetries(OpenedFolder(root.Path()), "Missing", "Other"), KvInOutError);
  EXPECT_EQ(sleeper.Count(), 0);
}

// The same on a file system that refuses every rename flag (the NFS client
// does; a folder cannot be linked either): renamed, and never over a folder.
TEST(SetupFileRoutines, AFolderIsRenamedWithoutRenameFlagsAndNeverOverAnother) {
  TempFolder root;
  FakeSleeper sleeper;
  ASSERT_EQ(::mkdir((root / "OruUsers").c_str(), 0755), 0);
  WriteFileBytes(root / "OruUsers/Ann.Ini", "ann");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30).Fail(posix::Call::Link, EPERM, 1 << 30);
  RenameFolderWithRetries(OpenedFolder(root.Path()), "OruUsers", "OruUsersOld");
  EXPECT_EQ(ReadFileBytes(root / "OruUsersOld/Ann.Ini"), "ann");
  EXPECT_EQ(sleeper.Count(), 0);

  ASSERT_EQ(::mkdir((root / "OruUsers").c_str(), 0755), 0);
  EXPECT_THROW(RenameFolderWithRetries(OpenedFolder(root.Path()), "OruUsersOld", "OruUsers"), KvInOutError);
  EXPECT_TRUE(std::filesystem::is_empty(root / "OruUsers"));
  EXPECT_EQ(ReadFileBytes(root / "OruUsersOld/Ann.Ini"), "ann");
}

// A rename without flags cut short between its claim of the new name and
// its move (the program killed there) leaves the folder and an empty claim:
// the next rename knows the claim and completes, with the flags or without.
TEST(SetupFileRoutines, AClaimThatACrashLeftIsKnownAndTheRenameCompletes) {
  struct Crash {};
  for (const bool flagsLater : {false, true}) {
    SCOPED_TRACE(flagsLater ? "flags there on the next run" : "still no flags");
    TempFolder root;
    FakeSleeper sleeper;
    ASSERT_EQ(::mkdir((root / "OruUsers").c_str(), 0755), 0);
    WriteFileBytes(root / "OruUsers/Ann.Ini", "ann");
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
      faults.Before(posix::Call::RenameStep, [] { throw Crash{}; });
      EXPECT_THROW(RenameFolderWithRetries(OpenedFolder(root.Path()), "OruUsers", "OruUsersOld"), Crash);
    }
    ASSERT_TRUE(std::filesystem::is_empty(root / "OruUsersOld"));
    {
      posix::FaultInjector faults;
      if (!flagsLater) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
      RenameFolderWithRetries(OpenedFolder(root.Path()), "OruUsers", "OruUsersOld");
    }
    EXPECT_EQ(ReadFileBytes(root / "OruUsersOld/Ann.Ini"), "ann");
    EXPECT_FALSE(std::filesystem::exists(root / "OruUsers"));
    EXPECT_EQ(sleeper.Count(), 0);
    // A claim somebody filled meanwhile is theirs: never replaced.
    ASSERT_EQ(::mkdir((root / "Other").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root / "Taken").c_str(), 0), 0);
    WriteFileBytes(root / "Taken/Theirs.Txt", "theirs");
    posix::FaultInjector faults;
    if (!flagsLater) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    EXPECT_THROW(RenameFolderWithRetries(OpenedFolder(root.Path()), "Other", "Taken"), KvInOutError);
    EXPECT_EQ(ReadFileBytes(root / "Taken/Theirs.Txt"), "theirs");
    EXPECT_TRUE(std::filesystem::exists(root / "Other"));
  }
}

TEST(SetupFileRoutines, TheProgramLocationIsReadAsTheMainProgramRecordedIt) {
  TempFolder config;
  ScopedEnvironment environment("XDG_CONFIG_HOME", config.Path());
  EXPECT_EQ(ReadProgramLocationFromRegistry("Morvane", "Kelvatro"), "");
  WriteProgramLocationToRegistry("Morvane", "Kelvatro", "/srv/shop data/Morvane");
  EXPECT_EQ(ReadProgramLocationFromRegistry("Morvane", "Kelvatro"), "/srv/shop data/Morvane");
  EXPECT_EQ(ReadProgramLocationFromRegistry("Morvane", "Other"), "");
}

}  // namespace
}  // namespace kv::test
