// The clearing of a restore's or an upgrade's staging folder beside a folder:
// one this user may not delete goes aside under a name no run needs, any
// other failure is the file layer's, and this user's own set aside earlier
// go while other users' stay, by a clearing and by an opening of a job.
#include "store/staging_folder_clearing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "store/folder_restore_lock.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = 7;

class StagingFolderClearing : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(Root() + "/Data"); }
  const std::string& Root() const { return root_.Path(); }
  std::string Staging() const { return FolderUpgradeStagingRoot(Root(), kFolder); }
  std::string FileNameOfStaging() const { return fs::path(Staging()).filename().string(); }
  // A staging folder as a killed run leaves it: a copy of the folder in it.
  void MakeStagingFolder(const std::string& path) const {
    const std::string copy = GetFolderDirectory(path, kFolder);
    fs::create_directories(copy);
    test::WriteFileBytes(copy + "/Directry", "jobs");
  }
  // The names in the folder of folders, but the staging folder's own.
  std::vector<std::string> OthersBeside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root() + "/Data"))
      if (entry.path().string() != Staging()) names.push_back(entry.path().string());
    return names;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(StagingFolderClearing, OnlyARefusalForRightsSetsTheFolderAside) {
  const struct Case {
    const char* what;
    int error;
    int times;
    bool setAside;
    bool raised;
  } cases[] = {
      {"refused for rights (EACCES)", EACCES, 1 << 30, true, false},
      {"refused for rights (EPERM)", EPERM, 1 << 30, true, false},
      {"a failure that passes", EIO, 1, false, false},
      {"a failure that does not pass", EIO, 1 << 30, false, true},
      {"a read-only place", EROFS, 1 << 30, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Root() + "/Data");
    fs::create_directories(Root() + "/Data");
    MakeStagingFolder(Staging());
    std::string said;
    bool raised = false;
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Open, c.error, c.times, 0, FileNameOfStaging());
      try {
        said = ClearStagingFolder(Root(), Staging());
      } catch (const KvError& e) {
        raised = true;
        EXPECT_NE(std::string(e.what()).find(Staging()), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(raised, c.raised);
    const std::vector<std::string> beside = OthersBeside();
    if (c.setAside) {
      ASSERT_EQ(beside.size(), 1u);
      const std::string aside = beside[0];
      EXPECT_TRUE(IsStagingFolderSetAside(FileNameOfStaging(), fs::path(aside).filename().string())) << aside;
      EXPECT_EQ(test::ReadFileBytes(GetFolderDirectory(aside, kFolder) + "/Directry"), "jobs");
      EXPECT_NE(said.find("moved aside to " + aside + ","), std::string::npos) << said;
    } else {
      EXPECT_TRUE(beside.empty());
      EXPECT_EQ(said, "");
    }
    EXPECT_EQ(fs::exists(Staging()), c.raised);
  }
}

TEST_F(StagingFolderClearing, ThisUsersFoldersSetAsideGoAndOtherUsersStay) {
  const std::string mine = Staging() + "." + NewRandomMark();
  const std::string othersMark = NewRandomMark();
  const std::string others = Staging() + "." + othersMark;
  const std::string restoring = FolderRestoreStagingRoot(Root(), kFolder) + "." + NewRandomMark();
  const std::string notAMark = Staging() + ".Mine";
  for (const std::string& path : {mine, others, restoring, notAMark}) MakeStagingFolder(path);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EACCES, 1 << 30, 0, othersMark);
    EXPECT_EQ(ClearStagingFolder(Root(), Staging()), "");
  }
  EXPECT_FALSE(fs::exists(mine));
  for (const std::string& path : {others, restoring, notAMark}) EXPECT_TRUE(fs::exists(path)) << path;
}

// What an opening of a job puts right: this user's staging folders set
// aside go though nothing else of a restore or an upgrade lies beside the
// folder, whatever its first look at the folder of folders answers once;
// a look that keeps failing decides nothing and raises nothing. Other
// users' stay, and no lock file is left.
TEST_F(StagingFolderClearing, AnOpeningRemovesThisUsersFoldersSetAsideWhateverItsFirstLookAnswers) {
  const struct Case {
    const char* what;
    posix::Call call;
    int times;
    std::string pathPart;
    bool removed;
  } cases[] = {
      {"the look answered", posix::Call::Open, 0, {}, true},
      {"the folder of folders' open failing once", posix::Call::Open, 1, "Data", true},
      {"its listing failing once", posix::Call::ListDirectory, 1, {}, true},
      {"its listing failing for good", posix::Call::ListDirectory, 1 << 30, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Root() + "/Data");
    fs::create_directories(GetFolderDirectory(Root(), kFolder));
    const std::string mine = Staging() + "." + NewRandomMark();
    const std::string othersMark = NewRandomMark();
    const std::string others = FolderRestoreStagingRoot(Root(), kFolder) + "." + othersMark;
    for (const std::string& path : {mine, others}) MakeStagingFolder(path);
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Open, EACCES, 1 << 30, 0, othersMark);
      if (c.times > 0) faults.Fail(c.call, EIO, c.times, 0, c.pathPart);
      // The take of the restore lock lists its own claim right after it made
      // its lease there: that listing is the hold's, which raises when it
      // fails as any take does, not a look at what lies beside the folder.
      // It is let through; every look after it fails as before.
      faults.Before(
          posix::Call::Open,
          [&] {
            faults.ClearRules();
            faults.Before(posix::Call::ListDirectory, [] {});
            faults.Fail(posix::Call::Open, EACCES, 1 << 30, 0, othersMark);
            if (c.times == 1 << 30) faults.Fail(c.call, EIO, c.times, 0, c.pathPart);
          },
          0, "H.");
      EXPECT_NO_THROW(RemoveAbandonedFolderRestore(Root(), kFolder));
    }
    EXPECT_EQ(fs::exists(mine), !c.removed);
    EXPECT_TRUE(fs::exists(others));
    EXPECT_FALSE(fs::exists(FolderRestoreLockPath(Root(), kFolder)));
  }
}

}  // namespace
}  // namespace kv
