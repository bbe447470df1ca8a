// The one hold of who holds what, on the places of this computer: a local
// folder, where byte-range locks are the hold, and a bindfs view of it,
// where they stay in the view and the place deletes open files, so that
// nothing of another computer (or of a program using the local path) can be
// seen and the take says so. The hold between two computers of an SMB share
// is in lock_file_hold_on_share_test.cpp.
#include "shared/lock_file_hold.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/opened_folder.h"
#include "shared/share_mode.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/hold_taker_process.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct Place {
  const char* name;
  bool view;  // through a bindfs view of the folder
  HoldReach reach;
  const char* reachLine;
};

// A lock file has one holder among the programs that reach it one way: the
// second program is refused while the first holds it, a holder that was
// killed leaves its file behind but free, and a release leaves nothing.
TEST(LockFileHold, OneHolderAmongProgramsAndAKilledHoldersFileIsFree) {
  const Place places[] = {
      {"a local folder", false, HoldReach::LocksCross, "held locks-cross"},
      {"a bindfs view", true, HoldReach::ThisComputerOnly, "held this-computer-only"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    FakeSleeper sleeper;
    TempFolder backing, mountPlace;
    std::string folder = backing.Path();
    std::unique_ptr<BindfsMount> view;
    if (place.view) {
      view = std::make_unique<BindfsMount>(backing.Path(), mountPlace / "View");
      if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
      folder = view->Path();
    }
    const std::string path = folder + "/Job_0001.Lck";
    FileVariable mine;
    {
      HoldTakerProcess other("lock", path);
      ASSERT_EQ(other.FirstLine(), place.reachLine);
      EXPECT_FALSE(TakesLockFile(path, mine));
      EXPECT_TRUE(LockFileHolder(path).Held());
      other.Kill();
    }
    ASSERT_TRUE(Exists(path)) << "the killed holder's file";
    EXPECT_TRUE(LockFileHolder(path).NotHeld());
    HoldReach reach = HoldReach::LocksCross;
    ASSERT_TRUE(TakesLockFile(path, mine, &reach));
    EXPECT_EQ(reach, place.reach);
    {
      HoldTakerProcess other("lock", path);
      EXPECT_EQ(other.FirstLine(), "refused");
    }
    ReleaseLockFile(mine);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(LockFileHolder(path).NotHeld());
  }
}

// A program that holds the lock file through the local path is not seen
// through a view of the folder: the take there succeeds, and says that it
// reaches this computer's programs of the view only.
TEST(LockFileHold, ThroughAViewAHolderOfTheLocalPathIsNotSeenAndTheTakeSaysSo) {
  FakeSleeper sleeper;
  TempFolder backing, mountPlace;
  BindfsMount view(backing.Path(), mountPlace / "View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  HoldTakerProcess local("lock", backing / "Data_0001.Restoring.Lck");
  ASSERT_EQ(local.FirstLine(), "held locks-cross");
  FileVariable mine;
  HoldReach reach = HoldReach::LocksCross;
  ASSERT_TRUE(TakesLockFile(view.Path() + "/Data_0001.Restoring.Lck", mine, &reach));
  EXPECT_EQ(reach, HoldReach::ThisComputerOnly);
  ReleaseLockFile(mine);
}

// A hold asked whether it stands, before a step that cannot be undone.
// Where locks cross the lock is the hold. Through a view, whose place
// deletes open files, a lock file that a program reaching the folder the
// local way deleted, or deleted and made anew, is told lost: its descriptor
// is let go and nothing is deleted.
TEST(LockFileHold, AHoldAskedWhetherItStandsIsLostOnceItsFileIsNoLongerAtItsName) {
  enum class Meanwhile { Nothing, Deleted, MadeAnew };
  struct Case {
    const char* what;
    bool view;
    Meanwhile meanwhile;
    bool stands;
  };
  const Case cases[] = {
      {"a local folder", false, Meanwhile::Nothing, true},
      {"a view", true, Meanwhile::Nothing, true},
      {"a view, the file deleted", true, Meanwhile::Deleted, false},
      {"a view, the file made anew", true, Meanwhile::MadeAnew, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSleeper sleeper;
    TempFolder backing, mountPlace;
    std::string folder = backing.Path();
    std::unique_ptr<BindfsMount> view;
    if (c.view) {
      view = std::make_unique<BindfsMount>(backing.Path(), mountPlace / "View");
      if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
      folder = view->Path();
    }
    FileVariable mine;
    ASSERT_TRUE(TakesLockFile(folder + "/Job_0001.Lck", mine));
    const HeldLockFileMark mark = MarkOfHeldLockFile(mine);
    EXPECT_EQ(mark.known, c.view);
    const std::string local = backing / "Job_0001.Lck";
    if (c.meanwhile != Meanwhile::Nothing) {
      ASSERT_EQ(::unlink(local.c_str()), 0);
    }
    FileVariable theirs;
    if (c.meanwhile == Meanwhile::MadeAnew) {
      ASSERT_TRUE(TakesLockFile(local, theirs));
    }
    EXPECT_EQ(HeldLockFileStands(mine, mark), c.stands);
    EXPECT_EQ(mine.IsOpen(), c.stands);
    EXPECT_EQ(Exists(local), c.meanwhile != Meanwhile::Deleted) << "a file not ours was deleted";
    ReleaseLockFile(mine);
    ReleaseLockFile(theirs);
  }
}

// What a member may put at a lock file's name where the probe deletes: a
// link, a FIFO, a folder. Each is told naming it; nothing is followed,
// opened for good or deleted, and nothing waits on the FIFO.
TEST(LockFileHold, ANameThatIsNoFileIsToldNamingIt) {
  FakeSleeper sleeper;
  TempFolder backing, mountPlace, elsewhere;
  BindfsMount view(backing.Path(), mountPlace / "View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  const std::string target = elsewhere / "Kept.Txt";
  WriteFileBytes(target, "kept");
  struct Planted {
    const char* name;
    std::function<int(const std::string&)> make;
  };
  const std::vector<Planted> planted = {
      {"a link", [&](const std::string& at) { return ::symlink(target.c_str(), at.c_str()); }},
      {"a FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0666); }},
      {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0777); }},
  };
  for (const Planted& item : planted) {
    SCOPED_TRACE(item.name);
    const std::string name = std::string("Job_000") + std::to_string(&item - planted.data() + 1) + ".Lck";
    ASSERT_EQ(item.make(backing / name), 0);
    const std::string path = view.Path() + "/" + name;
    FileVariable mine;
    for (int look = 0; look < 2; ++look) {
      try {
        if (look == 0) {
          TakeLockFileOnce(path, mine);
        } else {
          (void)LockFileHolder(path);
        }
        ADD_FAILURE() << "taken or probed";
      } catch (const KvNotAPlainFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
      }
    }
    EXPECT_FALSE(mine.IsOpen());
    EXPECT_TRUE(Exists(backing / name));
    EXPECT_EQ(ReadFileBytes(target), "kept");
  }
}

// The probe in a folder a run opened (a restore's look at the jobs of the
// folder it replaces), on a local folder and through a view: a free lock
// file is deleted there, a held one stays, and once another member has
// renamed the folder away and put a link at its name the probe still works
// in the folder opened, never where the link leads.
TEST(LockFileHold, AProbeInAnOpenedFolderDeletesThereAFreeFileAndKeepsAHeldOne) {
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through a bindfs view" : "a local folder");
    FakeSleeper sleeper;
    TempFolder backing, mountPlace, elsewhere;
    std::string place = backing.Path();
    std::unique_ptr<BindfsMount> view;
    if (throughView) {
      view = std::make_unique<BindfsMount>(backing.Path(), mountPlace / "View");
      if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
      place = view->Path();
    }
    const std::string folderPath = place + "/Data_0007";
    std::filesystem::create_directory(folderPath);
    const OpenedFolder folder(folderPath);
    ASSERT_TRUE(folder.Opened());
    WriteFileBytes(folderPath + "/Job_0001.Lck", "");
    WriteFileBytes(folderPath + "/Job_0002.Lck", "");
    {
      HoldTakerProcess other("lock", folderPath + "/Job_0002.Lck");
      ASSERT_EQ(other.FirstLine().rfind("held", 0), 0u) << other.FirstLine();
      EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0002.Lck", "shown").Held());
      EXPECT_TRUE(Exists(folderPath + "/Job_0002.Lck"));
    }
    // The member's swap: the folder renamed, a link to another folder that
    // holds the same name at its name.
    const std::string theirs = elsewhere / "Data_0007";
    std::filesystem::create_directory(theirs);
    WriteFileBytes(theirs + "/Job_0001.Lck", "theirs");
    std::filesystem::rename(folderPath, folderPath + " moved");
    std::filesystem::create_directory_symlink(theirs, folderPath);
    EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0001.Lck", "shown").NotHeld());
    EXPECT_FALSE(Exists(folderPath + " moved/Job_0001.Lck"));
    EXPECT_EQ(ReadFileBytes(theirs + "/Job_0001.Lck"), "theirs");
    EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0003.Lck", "shown").NotHeld())
        << "a name where nothing is";
  }
}

// Each call of the probe failing: one that can pass is tried again and the
// free file goes; one that cannot raises naming the file and deletes
// nothing, never "nobody".
TEST(LockFileHold, AFailedCallOfTheProbeInAnOpenedFolderIsNeverNobody) {
  using posix::Call;
  const struct {
    const char* label;
    Call call;
    int error;
    int times;
    bool passes;
  } cases[] = {
      // (EIO at the open is a share's delete pending, a holder's state.)
      {"the open, once", Call::Open, ESTALE, 1, true},
      {"the lock, once", Call::Lock, EIO, 1, true},
      {"the look at the name, once", Call::Status, EIO, 1, true},
      {"the delete, once", Call::Unlink, EIO, 1, true},
      {"the open, refused", Call::Open, EACCES, 1 << 20, false},
      {"the lock, refused", Call::Lock, ENOLCK, 1 << 20, false},
      {"the look at the name, refused", Call::Status, EACCES, 1 << 20, false},
      {"the delete, refused", Call::Unlink, EPERM, 1 << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeSleeper sleeper;
    TempFolder place;
    const OpenedFolder folder(place.Path());
    ASSERT_TRUE(folder.Opened());
    const std::string lockFile = place / "Job_0001.Lck";
    WriteFileBytes(lockFile, "");
    bool held = true;
    std::string failure;
    {
      posix::FaultInjector faults;
      faults.Fail(c.call, c.error, c.times);
      try {
        held = DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0001.Lck", lockFile).Held();
      } catch (const KvError& error) {
        failure = error.what();
      }
    }
    if (c.passes) {
      EXPECT_EQ(failure, "");
      EXPECT_FALSE(held);
      EXPECT_FALSE(Exists(lockFile));
    } else {
      EXPECT_NE(failure.find(HolderProbeFailedText(lockFile)), std::string::npos) << failure;
      EXPECT_TRUE(Exists(lockFile));
    }
  }
}

}  // namespace
}  // namespace kv::test
