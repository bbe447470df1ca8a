// Renames that must not replace, on file systems whose renameat2 refuses
// every flag (the injector answers EINVAL, as the NFS client does): a file
// moves by a hard link, a folder (which cannot be linked) by a plain rename
// once its new name is seen absent; a name already taken stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/posix_io.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

enum class Target { Absent, File, EmptyFolder, FullFolder };

void Make(const std::string& path, Target target) {
  switch (target) {
    case Target::Absent:
      break;
    case Target::File:
      WriteFileBytes(path, "taken");
      break;
    case Target::EmptyFolder:
      fs::create_directory(path);
      break;
    case Target::FullFolder:
      fs::create_directory(path);
      WriteFileBytes(path + "/Inside.Txt", "taken");
      break;
  }
}

TEST(RenameWithoutFlags, RenamesOntoAnAbsentNameOnlyAndLeavesATakenOneAlone) {
  struct Case {
    const char* name;
    bool folder;
    Target target;
  };
  const Case cases[] = {
      {"file to an absent name", false, Target::Absent},
      {"file onto a file", false, Target::File},
      {"file onto an empty folder", false, Target::EmptyFolder},
      {"folder to an absent name", true, Target::Absent},
      {"folder onto a file", true, Target::File},
      {"folder onto an empty folder", true, Target::EmptyFolder},
      {"folder onto a folder with a file", true, Target::FullFolder},
  };
  for (const bool flagsWork : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flagsWork ? ", flags work" : ", no flags"));
      TempFolder place;
      const std::string from = place / "From";
      const std::string to = place / "To";
      if (c.folder) {
        fs::create_directory(from);
        WriteFileBytes(from + "/Moved.Txt", "moved");
      } else {
        WriteFileBytes(from, "moved");
      }
      Make(to, c.target);
      posix::FaultInjector faults;
      if (!flagsWork) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
      const posix::Result r = posix::RenameNoReplace(from, to);
      EXPECT_EQ(faults.Calls(posix::Call::RenameWithFlags), 1);
      // Only a file is ever linked, and only where the flag is missing.
      EXPECT_EQ(faults.Calls(posix::Call::Link), !flagsWork && !c.folder ? 1 : 0);
      const std::string moved = c.folder ? to + "/Moved.Txt" : to;
      if (c.target == Target::Absent) {
        EXPECT_TRUE(r.Ok()) << posix::ErrorText(r.error);
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(ReadFileBytes(moved), "moved");
        continue;
      }
      EXPECT_EQ(r.error, EEXIST) << posix::ErrorText(r.error);
      EXPECT_EQ(ReadFileBytes(c.folder ? from + "/Moved.Txt" : from), "moved");
      if (c.target == Target::File) EXPECT_EQ(ReadFileBytes(to), "taken");
      if (c.target == Target::EmptyFolder) EXPECT_TRUE(fs::is_empty(to));
      if (c.target == Target::FullFolder) EXPECT_EQ(ReadFileBytes(to + "/Inside.Txt"), "taken");
    }
  }
}

// Where links are refused too, a file stays where it was and the answer
// names what the file system lacks (ENOTSUP), not the link's EPERM, unless
// the caller keeps other writers out: then a plain rename to an absent name
// is safe. A folder is never linked, so the refusal does not touch it.
TEST(RenameWithoutFlags, ARefusedLinkRenamesAFileOnlyWhereOtherWritersAreKeptOut) {
  TempFolder place;
  WriteFileBytes(place / "File", "kept");
  WriteFileBytes(place / "Taken", "taken");
  fs::create_directory(place / "Folder");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000).Fail(posix::Call::Link, EPERM, 1000);
  EXPECT_EQ(posix::RenameNoReplace(place / "File", place / "Moved").error, ENOTSUP);
  EXPECT_EQ(ReadFileBytes(place / "File"), "kept");
  EXPECT_FALSE(fs::exists(place / "Moved"));
  EXPECT_TRUE(posix::RenameNoReplace(place / "Folder", place / "MovedFolder").Ok());
  EXPECT_TRUE(fs::is_directory(place / "MovedFolder"));

  const auto keptOut = posix::OtherWriters::KeptOut;
  EXPECT_EQ(posix::RenameNoReplace(place / "File", place / "Taken", keptOut).error, EEXIST);
  EXPECT_EQ(ReadFileBytes(place / "Taken"), "taken");
  EXPECT_TRUE(posix::RenameNoReplace(place / "File", place / "Moved", keptOut).Ok());
  EXPECT_EQ(ReadFileBytes(place / "Moved"), "kept");
  EXPECT_FALSE(fs::exists(place / "File"));
}

// Thrown from a step of a fallback, it leaves the names as a crash there would.
struct Crash {};

// Each state a crash can leave a file's fallback in, and what the next
// rename of the same file makes of it: the move is finished or found done,
// and the file always keeps a name.
TEST(RenameWithoutFlags, AFileRenameCutShortIsFinishedByTheNextOne) {
  struct Case {
    const char* name;
    posix::Call crashBefore;
    bool oldNameLeft;
    bool newNameLeft;
    int nextError;
  };
  const Case cases[] = {
      {"before the link", posix::Call::Link, true, false, 0},
      {"linked, old name not yet dropped", posix::Call::RenameStep, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder place;
    WriteFileBytes(place / "From", "moved");
    posix::FaultInjector faults;
    faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
    faults.Before(c.crashBefore, [] { throw Crash{}; });
    EXPECT_THROW(posix::RenameNoReplace(place / "From", place / "To"), Crash);
    EXPECT_EQ(fs::exists(place / "From"), c.oldNameLeft);
    EXPECT_EQ(fs::exists(place / "To"), c.newNameLeft);
    EXPECT_EQ(posix::RenameNoReplace(place / "From", place / "To").error, c.nextError);
    EXPECT_FALSE(fs::exists(place / "From"));
    EXPECT_EQ(ReadFileBytes(place / "To"), "moved");
    // Once moved, the old name is missing: the rename was done.
    EXPECT_EQ(posix::RenameNoReplace(place / "From", place / "To").error, ENOENT);
  }
  // Two names of one file that no crash of ours left are taken the same way.
  TempFolder place;
  WriteFileBytes(place / "From", "one file");
  ASSERT_EQ(::link((place / "From").c_str(), (place / "To").c_str()), 0);
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
  EXPECT_TRUE(posix::RenameNoReplace(place / "From", place / "To").Ok());
  EXPECT_FALSE(fs::exists(place / "From"));
  EXPECT_EQ(ReadFileBytes(place / "To"), "one file");
}

// Somebody removes the old name between the link and the unlink: the new
// name is then the file's only one and stays; the rename is done.
TEST(RenameWithoutFlags, AnOldNameRemovedMeanwhileLeavesTheFileUnderItsNewName) {
  TempFolder place;
  WriteFileBytes(place / "From", "moved");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
  faults.Before(posix::Call::RenameStep, [&] { fs::remove(place / "From"); });
  EXPECT_TRUE(posix::RenameNoReplace(place / "From", place / "To").Ok());
  EXPECT_EQ(ReadFileBytes(place / "To"), "moved");
  // An unlink that fails otherwise takes the new name back: the file stays
  // under its old one.
  WriteFileBytes(place / "Second", "second");
  faults.Fail(posix::Call::RenameStep, EIO, 1, 0, "Second");
  EXPECT_EQ(posix::RenameNoReplace(place / "Second", place / "Other").error, EIO);
  EXPECT_EQ(ReadFileBytes(place / "Second"), "second");
  EXPECT_FALSE(fs::exists(place / "Other"));
}

// A folder claims its new name before it moves: an empty folder made or a
// second rename to the same name meanwhile meets the claim, and a plain
// rename never replaces anybody's empty folder.
TEST(RenameWithoutFlags, TwoFolderRenamesToOneNameNeverBothSucceed) {
  TempFolder place;
  fs::create_directory(place / "First");
  fs::create_directory(place / "Second");
  WriteFileBytes(place / "First/Mine.Txt", "mine");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
  posix::Result second;
  bool made = true;
  // Between the first rename's claim and its move.
  faults.Before(
      posix::Call::RenameStep,
      [&] {
        second = posix::RenameNoReplace(place / "Second", place / "Target");
        made = ::mkdir((place / "Target").c_str(), 0755) == 0;
      },
      0, "First");
  EXPECT_TRUE(posix::RenameNoReplace(place / "First", place / "Target").Ok());
  EXPECT_EQ(second.error, EEXIST);
  EXPECT_FALSE(made);
  EXPECT_TRUE(fs::is_directory(place / "Second"));
  EXPECT_EQ(ReadFileBytes(place / "Target/Mine.Txt"), "mine");
}

// Each state a crash can leave a folder's fallback in, and the next rename:
// the folder is never lost, and a claim left empty is a taken name.
TEST(RenameWithoutFlags, AFolderRenameCutShortLeavesTheFolderWhole) {
  struct Case {
    const char* name;
    posix::Call crashBefore;
    int skip;
    int nextError;
  };
  const Case cases[] = {
      {"before the claim", posix::Call::Rename, 0, 0},
      {"claimed, not yet renamed", posix::Call::RenameStep, 0, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder place;
    fs::create_directory(place / "From");
    WriteFileBytes(place / "From/Moved.Txt", "moved");
    posix::FaultInjector faults;
    faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
    faults.Before(
        c.crashBefore, [] { throw Crash{}; }, c.skip);
    EXPECT_THROW(posix::RenameNoReplace(place / "From", place / "To"), Crash);
    EXPECT_EQ(ReadFileBytes(place / "From/Moved.Txt"), "moved");
    EXPECT_EQ(posix::RenameNoReplace(place / "From", place / "To").error, c.nextError);
    const std::string holder = c.nextError == 0 ? place / "To" : place / "From";
    EXPECT_EQ(ReadFileBytes(holder + "/Moved.Txt"), "moved");
    if (c.nextError != 0) {
      EXPECT_TRUE(fs::is_empty(place / "To"));
    }
  }
}

// A claim that somebody fills before the folder moves is theirs and stays;
// one that a failed rename leaves empty goes, so the name is free again.
TEST(RenameWithoutFlags, AClaimIsLeftToWhoeverFilledItAndRemovedAfterAFailure) {
  TempFolder place;
  fs::create_directory(place / "From");
  WriteFileBytes(place / "From/Moved.Txt", "moved");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
  faults.Before(posix::Call::RenameStep, [&] { WriteFileBytes(place / "To/Theirs.Txt", "theirs"); });
  EXPECT_EQ(posix::RenameNoReplace(place / "From", place / "To").error, EEXIST);
  EXPECT_EQ(ReadFileBytes(place / "To/Theirs.Txt"), "theirs");
  EXPECT_EQ(ReadFileBytes(place / "From/Moved.Txt"), "moved");

  faults.Fail(posix::Call::RenameStep, EIO);
  EXPECT_EQ(posix::RenameNoReplace(place / "From", place / "Other").error, EIO);
  EXPECT_FALSE(fs::exists(place / "Other"));
  EXPECT_EQ(ReadFileBytes(place / "From/Moved.Txt"), "moved");
}

// Errors that are not about the flag are the answer as they stand, and an
// exchange has no fallback: its caller needs to know.
TEST(RenameWithoutFlags, OtherErrorsAndTheExchangeAreReportedAsTheyCome) {
  TempFolder place;
  fs::create_directory(place / "A");
  fs::create_directory(place / "B");
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::RenameWithFlags, EACCES);
    EXPECT_EQ(posix::RenameNoReplace(place / "A", place / "C").error, EACCES);
    EXPECT_TRUE(fs::exists(place / "A"));
  }
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000);
    EXPECT_EQ(posix::RenameExchange(place / "A", place / "B").error, EINVAL);
    // A folder moved into itself is refused by the plain rename as well.
    EXPECT_EQ(posix::RenameNoReplace(place / "A", place / "A/Inside").error, EINVAL);
    EXPECT_EQ(posix::RenameNoReplace(place / "Missing", place / "C").error, ENOENT);
  }
  EXPECT_TRUE(fs::is_directory(place / "A"));
  EXPECT_TRUE(fs::is_directory(place / "B"));
}

}  // namespace
}  // namespace kv::test
