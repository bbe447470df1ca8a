// The installation without windows that scripts/run lays out its system
// with: the same files as a new installation from the media, put into place
// whole or not at all.
#include "setup/unattended_installation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/posix_io.h"
#include "setup/installation_fixture.h"
#include "shared/file_folder_ops.h"
#include "shared/system_folder.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(UnattendedInstallation, InstallsWhatANewInstallationHasAndLeavesAnExistingSystemAlone) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  // The nesting defaults and the piece-mark scheme from the templates, the
  // sample jobs of folders 9 and 19.
  EXPECT_EQ(ReadFileBytes(GetDefaultLengthNestingValuesPath(system)), "length values");
  EXPECT_EQ(ReadFileBytes(DefaultPlateStockFileName(system)), "plate values");
  EXPECT_EQ(ReadFileBytes(GetDefaultPieceMarkSchemePath(system)), "N");
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(system, 9) + "/Ww_0001"), "stock list");
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(system, 19) + "/Ww_0001"), "sample job");
  for (const char* program : {"Oru.Exe", "Oru64/Oru64.Exe", "Document/UserGuide.Pdf"})
    EXPECT_TRUE(FileExists(system + "/" + program).Present()) << program;
  EXPECT_FALSE(FileExists(system + "/SiteInfo.Txt").Present());
  EXPECT_TRUE(messages.Shown().empty());

  // A second run keeps what the developer did with the first system.
  WriteFileBytes(system + "/SiteInfo.Txt", "CompanyName=Kept\r\n");
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_EQ(ReadFileBytes(system + "/SiteInfo.Txt"), "CompanyName=Kept\r\n");
}

// On a share whose file system refuses every rename flag (and any link of a
// folder), the finished system still takes its name.
TEST(UnattendedInstallation, InstallsOnAFileSystemWithoutRenameFlags) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30).Fail(posix::Call::Link, EPERM, 1 << 30);
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_GT(faults.Calls(posix::Call::RenameWithFlags), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());
}

// Media that cannot install a whole system leave no system behind, and no
// half one that a later run would take for whole.
TEST(UnattendedInstallation, BrokenMediaLeaveNoSystem) {
  InstallationMedia media;
  WriteFileBytes(media.folder / "Sample-S.Morvane", "not an archive");
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  EXPECT_FALSE(FolderExists(system).Present());
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());  // told on standard error, not in a dialog
}

}  // namespace
}  // namespace kv::test
