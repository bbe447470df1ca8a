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

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/kv_error.h"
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

// Whether one try at the lock file takes it; a holder's refusal is false,
// any other failure fails the test.
bool Takes(const std::string& path, FileVariable& lockFile, HoldReach* reach = nullptr) {
  try {
    const HoldReach taken = TakeLockFileOnce(path, lockFile);
    if (reach) *reach = taken;
    return true;
  } catch (const KvError& error) {
    EXPECT_EQ(error.ErrorCode(), SharingViolationError()) << error.what();
    return false;
  }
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
      EXPECT_FALSE(Takes(path, mine));
      EXPECT_TRUE(LockFileHolder(path).Held());
      other.Kill();
    }
    ASSERT_TRUE(Exists(path)) << "the killed holder's file";
    EXPECT_TRUE(LockFileHolder(path).NotHeld());
    HoldReach reach = HoldReach::LocksCross;
    ASSERT_TRUE(Takes(path, mine, &reach));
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
  ASSERT_TRUE(Takes(view.Path() + "/Data_0001.Restoring.Lck", mine, &reach));
  EXPECT_EQ(reach, HoldReach::ThisComputerOnly);
  ReleaseLockFile(mine);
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

}  // namespace
}  // namespace kv::test
