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

// Where links are refused too, a file stays where it was and the answer is
// the flag's refusal, the cause, not the link's EPERM; a folder is never
// linked, so the refusal does not touch it.
TEST(RenameWithoutFlags, ARefusedLinkLeavesTheFileAndDoesNotConcernAFolder) {
  TempFolder place;
  WriteFileBytes(place / "File", "kept");
  fs::create_directory(place / "Folder");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1000).Fail(posix::Call::Link, EPERM, 1000);
  EXPECT_EQ(posix::RenameNoReplace(place / "File", place / "Moved").error, EINVAL);
  EXPECT_EQ(ReadFileBytes(place / "File"), "kept");
  EXPECT_FALSE(fs::exists(place / "Moved"));
  EXPECT_TRUE(posix::RenameNoReplace(place / "Folder", place / "MovedFolder").Ok());
  EXPECT_TRUE(fs::is_directory(place / "MovedFolder"));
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
