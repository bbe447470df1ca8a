// A copy of a program into a folder other users may write, killed (as kill
// -9 would) before each of its calls, leaves either the old program or the
// new one whole, and whatever temporary file it left goes with the next copy
// of that name; a temporary file that another copy still holds stays.
#include "files/save_in_opened_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/copy_into_opened_folder.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = "Oru32.Exe";

// The temporary files of saves in folder.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (SavedNameOfTemporaryFile(entry.path().filename().string())) found.push_back(entry.path().string());
  return found;
}

// Copies source into folder in a process of its own, killed before its call
// number killAt of the kind; true when it was killed.
bool CopyKilledBefore(const std::string& source, const std::string& folder, posix::Call call, int killAt) {
  const pid_t child = ::fork();
  if (child == 0) {
    posix::FaultInjector faults;
    faults.Before(
        call, [] { ::kill(::getpid(), SIGKILL); }, killAt);
    try {
      const OpenedFolder opened(folder);
      CopyFileIntoOpenedFolder(source, opened, kProgram, 0755);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

TEST(ProgramCopy, ACopyKilledAtAnyCallLeavesAWholeProgramAndTheNextCopyLeavesNoTemporaryFile) {
  test::TempFolder place;
  test::FakeSleeper sleeper;
  const std::string folder = place.Path() + "/Oru32";
  fs::create_directories(folder);
  const std::string source = place.Path() + "/new";
  const std::string newProgram(200000, 'n');
  const std::string oldProgram(150000, 'o');
  test::WriteFileBytes(source, newProgram);
  int killed = 0;
  for (const posix::Call call : {posix::Call::Open, posix::Call::Write, posix::Call::Sync,
                                 posix::Call::Rename, posix::Call::SetTimes}) {
    for (int killAt = 0;; ++killAt) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " " + std::to_string(killAt));
      test::WriteFileBytes(folder + "/" + kProgram, oldProgram);
      if (!CopyKilledBefore(source, folder, call, killAt)) break;
      ++killed;
      const std::string left = test::ReadFileBytes(folder + "/" + kProgram);
      EXPECT_TRUE(left == oldProgram || left == newProgram) << left.size();
      // The next copy of the name, by this or another run, clears what the
      // killed one left.
      const OpenedFolder opened(folder);
      CopyFileIntoOpenedFolder(source, opened, kProgram, 0755);
      EXPECT_EQ(test::ReadFileBytes(folder + "/" + kProgram), newProgram);
      EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
  }
  EXPECT_GT(killed, 3);
}

// A copy of the same program under way in another run holds its temporary
// file: a copy meanwhile leaves it, and the one after it ends removes it.
TEST(ProgramCopy, ATemporaryFileAnotherCopyHoldsStaysUntilItIsLetGo) {
  test::TempFolder place;
  test::FakeSleeper sleeper;
  const std::string folder = place.Path() + "/Oru32";
  fs::create_directories(folder);
  const std::string source = place.Path() + "/new";
  test::WriteFileBytes(source, "new program");
  const std::string underWay = folder + "/." + kProgram + ".~0123abcd.tmp";
  test::WriteFileBytes(underWay, "half");
  std::optional<FileVariable> held(FileKind::Untyped);
  AssignFile(*held, underWay);
  OpenFileWithSharing(*held, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
  {
    const OpenedFolder opened(folder);
    CopyFileIntoOpenedFolder(source, opened, kProgram, 0755);
  }
  EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{underWay});
  CloseFile(*held);
  held.reset();
  // Another name's temporary file is none of this copy's business.
  const std::string otherName = folder + "/.Oru64.Exe.~0123abcd.tmp";
  test::WriteFileBytes(otherName, "other");
  {
    const OpenedFolder opened(folder);
    CopyFileIntoOpenedFolder(source, opened, kProgram, 0755);
  }
  EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{otherName});
  EXPECT_EQ(test::ReadFileBytes(folder + "/" + kProgram), "new program");
}

// A share that refuses to delete or rename a file while any open holds it
// refuses it for our own open too, and our own close reaches the server a
// moment after it returned: refusals that outlast our open by a few looks
// are our own, and the file is deleted or renamed all the same; one that
// lasts is another open's, and the file stays.
TEST(SaveInOpenedFolder, AFileOurOwnCloseStillHoldsOnAShareIsDeletedOnceLetGo) {
  struct Case {
    const char* name;
    int refusals;  // deletes refused (EBUSY): the first while our open stands
    bool deleted;
  };
  const Case cases[] = {
      {"a place that deletes open files", 0, true},
      {"a share: refused while our open stands", 1, true},
      {"a share that sees our close two looks late", 3, true},
      {"another open holds it", 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder place;
    test::FakeSleeper sleeper;
    const std::string lockFile = place.Path() + "/Job_0001.Lck";
    test::WriteFileBytes(lockFile, "");
    const OpenedFolder folder(place.Path());
    posix::FaultInjector faults;
    if (c.refusals > 0) faults.Fail(posix::Call::Unlink, EBUSY, c.refusals);
    EXPECT_EQ(RemoveFileNobodyHoldsAt(folder.Descriptor(), place.Path(), "Job_0001.Lck"), c.deleted);
    EXPECT_EQ(fs::exists(lockFile), !c.deleted);
  }
}

TEST(SaveInOpenedFolder, ACopyOurOwnCloseStillHoldsOnAShareTakesItsNameOnceLetGo) {
  struct Case {
    const char* name;
    int refusals;  // renames refused (EBUSY): the first while the copy is open
    bool copied;
  };
  const Case cases[] = {
      {"a share: refused while the copy is open", 1, true},
      {"a share that sees our close two looks late", 3, true},
      {"another open holds it", 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder place;
    test::FakeSleeper sleeper;
    const std::string source = place.Path() + "/new";
    test::WriteFileBytes(source, "new program");
    const std::string folderPath = place.Path() + "/Oru32";
    fs::create_directories(folderPath);
    test::WriteFileBytes(folderPath + "/" + kProgram, "old program");
    const OpenedFolder folder(folderPath);
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EBUSY, c.refusals);
    if (c.copied) {
      EXPECT_NO_THROW(CopyFileIntoOpenedFolder(source, folder, kProgram, 0755));
    } else {
      EXPECT_THROW(CopyFileIntoOpenedFolder(source, folder, kProgram, 0755), KvInOutError);
    }
    faults.ClearRules();
    EXPECT_EQ(test::ReadFileBytes(folderPath + "/" + kProgram), c.copied ? "new program" : "old program");
    EXPECT_EQ(TemporaryFiles(folderPath), std::vector<std::string>{});
  }
}

// A save stopped once its temporary file was made (the folder no longer the
// one it began in, say) deletes that file, on a share too, where the delete
// meets our own close on its way for a few looks: a single delete would
// leave it for good in whatever folder the name then leads to (another
// member's, through a client that follows names by path).
TEST(SaveInOpenedFolder, ASaveStoppedAfterItsTemporaryFileWasMadeLeavesNoneOnAShareEither) {
  struct Case {
    const char* name;
    int refusals;  // deletes refused (EBUSY) while our close is on its way
  };
  const Case cases[] = {
      {"a place that deletes open files", 0},
      {"a share: refused once", 1},
      {"a share that sees our close two looks late", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder place;
    test::FakeSleeper sleeper;
    const OpenedFolder folder(place.Path());
    int steps = 0;
    posix::FaultInjector faults;
    if (c.refusals > 0) faults.Fail(posix::Call::Unlink, EBUSY, c.refusals);
    // The third look is the one after the temporary file was written.
    EXPECT_THROW(SaveFileInFolderAt(folder.Descriptor(), place.Path(), "Data_0007.Swap.Txt", "record",
                                    [&] {
                                      if (++steps == 3) throw KvFolderMovedError("moved");
                                    }),
                 KvFolderMovedError);
    faults.ClearRules();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(TemporaryFiles(place.Path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(place.Path() + "/Data_0007.Swap.Txt"));
  }
}

}  // namespace
}  // namespace kv
