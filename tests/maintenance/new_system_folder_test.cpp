// The system folder a new installation leaves, as the setup program, the
// development runs and the main window's tests all lay it out.
#include "maintenance/new_system_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "processing/price_unit_routines.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// The zero-initialised status matters when stat fails: the failure is recorded without ending the
// test, and the mode handed back is 0, so the permission checks that follow fail as well instead
// of reading stray memory.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

// Lays out a fresh system folder for each test, in a temporary folder of its own, so a test only
// reads what the layout left.
class NewSystemFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOutNewSystemFolder(system_, {172, "1.72 for Linux", "Test release"}); }

  test::TempFolder dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string system_ = dir_ / "Morvane";
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;  // any dialog fails the test
};

TEST_F(NewSystemFolderTest, HoldsTheDataTreeOfANewInstallation) {
  FileVariable file;
  TFolderList folders;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadFolderList(file, system_, folders, used, free, false), kFileOpenDone);
  // The two names in use are those of folders 8 and 18; the list is indexed by folder number.
  EXPECT_EQ(used, 2);
  EXPECT_EQ(folders[8].Name, "INVENTORY / PRICES");
  EXPECT_EQ(folders[18].Name, "SAMPLES");

  // Runs one past the last data folder on purpose: for 53 the read's result is ignored and only
  // the absence of the directory counts.
  for (int folder = 1; folder <= 53; ++folder) {
    SCOPED_TRACE(folder);
    TJobList jobs;
    const int code = ReadJobDirectory(file, system_, folder, jobs, used, free, false);
    if (folder == 53) {
      EXPECT_FALSE(FolderExists(GetFolderDirectory(system_, folder)).Present()) << "52 data folders, no more";
      continue;
    }
    ASSERT_EQ(code, kFileOpenDone);
    // A job list must exist and be empty, with every slot free; a missing list would already have
    // failed the check of the code.
    EXPECT_EQ(used, 0);
    EXPECT_EQ(free, kListSlotCount);
  }

  // Hundredweight, but square feet for grating, feet for tube, HSS and
  // pipe, per hundred bolts, each for miscellaneous items, pounds for main
  // members.
  EXPECT_EQ(test::ReadFileBytes(PriceUnitsFilePath(system_)),
            std::string("\4\4\4\4\4\4\4\4\4\4\4\6\4\4\5\5\5\5\5\4\4\2\1\3", 24));
  EXPECT_TRUE(ReadPieceMarkScheme(system_, 1, 1)) << "jobs without a scheme of their own use the normal one";
  EXPECT_TRUE(FolderExists(system_ + "/OruUsers").Present());
  const TSystemVersion version = ReadSystemVersion(system_);
  EXPECT_EQ(version.Version, 172);
  EXPECT_EQ(version.VersionText, "1.72 for Linux");
  EXPECT_EQ(version.ReleaseText, "Test release");
}

TEST_F(NewSystemFolderTest, TheGroupMayWriteEverythingAndOthersNothing) {
  for (const std::string& path :
       {system_, system_ + "/folders.txt", system_ + "/Estimate.Def", system_ + "/MkScheme.Def",
        system_ + "/Ver.Txt", system_ + "/OruUsers", system_ + "/Data", GetFolderDirectory(system_, 52),
        GetJobDirectoryPath(system_, 52)}) {
    // Files and directories go through the same group checks, and folder 52, the last one, stands
    // for the data folders.
    SCOPED_TRACE(path);
    const mode_t mode = ModeOf(path);
    EXPECT_TRUE(mode & S_IWGRP);
    EXPECT_TRUE(mode & S_IRGRP);
    EXPECT_FALSE(mode & S_IWOTH);
    // Asked of directories only: there the set-group-ID bit makes new entries take the directory's
    // group instead of that of the process creating them.
    if (S_ISDIR(mode)) {
      EXPECT_TRUE(mode & S_ISGID) << "new entries keep the group";
    }
  }
}

}  // namespace
}  // namespace kv
