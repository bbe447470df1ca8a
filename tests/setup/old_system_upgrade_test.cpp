// Setup over an old system: the data tree is reorganised and converted by
// version band, and nothing of the shop's data is lost on the way.
#include "setup/old_system_upgrade.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "maintenance/old_folder_fixture.h"
#include "setup/installation_fixture.h"
#include "shared/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string TwentyTwoPriceUnits() {
  std::string units;
  for (int type = 1; type <= 22; ++type) units += static_cast<char>(type);
  return units;
}

class OldSystemUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.Gauges = &gauges;
    context.AskOverwrite = [](const std::string&) { return TOverwriteAnswer::Replace; };
    std::filesystem::create_directories(root / "OruUsers/ann_0000ABCD");
    WriteFileBytes(root / "OruUsers/ann_0000ABCD/StateInfo.Ini", "Style=Cyan Dusk\r\n");
    WriteFileBytes(root / "Estimate.Def", TwentyTwoPriceUnits());
  }

  // A release-12.0 system: the old folder list and folder 1 in SortDatA.
  void LayOutVersion120System() {
    WriteFileBytes(root / "FOLDERS.TXT", OldJobListBytes({{1, "Shop"}, {9, "INVENTORY / PRICES"}}));
    WriteVersion120Folder(root.Path(), 1);
    std::filesystem::rename(GetFolderDirectory(root.Path(), 1), root / "SortDatA");
    std::filesystem::create_directories(root / "SortDatI");
    WriteFileBytes(root / "SortDatI/Directry", OldJobListBytes({}));
  }

  TFolderList ReadFolders() {
    FileVariable file(FileKind::Untyped);
    TFolderList folders;
    int used = 0, free = 0;
    EXPECT_EQ(ReadFolderList(file, root.Path(), folders, used, free, false), 0);
    return folders;
  }

  InstallationMedia media;
  TempFolder root;
  RecordingGauges gauges;
  TInstallationContext context;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
};

TEST_F(OldSystemUpgradeTest, AVersion120SystemIsReorganisedConvertedAndKept) {
  LayOutVersion120System();
  UpgradeOldSystemData(context, 120, media.folder.Path(), root.Path());

  // The folder list and the folders in the current layout.
  const TFolderList folders = ReadFolders();
  EXPECT_EQ(folders[0].Name, "Shop");
  EXPECT_EQ(folders[8].Name, "INVENTORY / PRICES");
  EXPECT_EQ(folders[1].Name, "");
  EXPECT_FALSE(Exists(root / "FOLDERS.TXT"));
  for (int n : {1, 9, 46, 52}) EXPECT_TRUE(FolderExists(GetFolderDirectory(root.Path(), n)).Present()) << n;
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(root.Path(), 1) + "/Types_0001"), "E100000000000000000000000");
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(root.Path(), 1) + "/Grades_0001.Def").size(), 345u);

  // The old folders live on in the backup only.
  const std::string backup = root / "Backups/Data_Old_Version_120";
  EXPECT_TRUE(Exists(backup + "/FOLDERS.TXT"));
  EXPECT_TRUE(Exists(backup + "/SortDatA/WwA"));
  EXPECT_FALSE(Exists(root / "SortDatA"));
  EXPECT_FALSE(Exists(root / "SortDatI"));

  // The damaged job is set aside with its files, and said so.
  EXPECT_TRUE(Exists(UnconvertedJobFolderPath(root.Path(), 1, 2, 1) + "/WwB"));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Job Damaged in folder Shop could not be converted"), std::string::npos);

  // Price units widened, users' settings moved aside, programs extracted.
  EXPECT_EQ(ReadFileBytes(root / "Estimate.Def"),
            std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x0F\x10\x0F"
                        "\x11\x12\x13\x14\x15\x16",
                        24));
  EXPECT_TRUE(Exists(root / "OruUsersOld/ann_0000ABCD/StateInfo.Ini"));
  EXPECT_TRUE(FolderExists(root / "OruUsers").Present());
  EXPECT_FALSE(Exists(root / "OruUsers/ann_0000ABCD"));
  EXPECT_TRUE(Exists(root / "Oru.Exe"));
  EXPECT_FALSE(Exists(GetDefaultPieceMarkSchemePath(root.Path())));  // only up to 9.1
}

TEST_F(OldSystemUpgradeTest, VersionBandsDecideWhatIsTouched) {
  // A release-16.0 system has the current folder layout already.
  TFolderList folders(kListSlotCount);
  for (int i = 1; i <= kListSlotCount; ++i) folders[static_cast<std::size_t>(i - 1)].Index = i;
  folders[0].Name = "Shop";
  FileVariable file(FileKind::Untyped);
  std::filesystem::create_directories(root / "Data");
  ASSERT_EQ(WriteFolderList(file, folders, root.Path(), false, true), 0);
  CreateFolderDirectory(root.Path(), 1);
  UpgradeOldSystemData(context, 160, media.folder.Path(), root.Path());
  EXPECT_EQ(ReadFileBytes(root / "Estimate.Def"), TwentyTwoPriceUnits());  // from 12.5 on untouched
  EXPECT_TRUE(Exists(root / "OruUsers/ann_0000ABCD/StateInfo.Ini"));       // from 12.4 on kept
  EXPECT_FALSE(Exists(root / "Backups"));
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(ReadFolders()[0].Name, "Shop");
}

TEST_F(OldSystemUpgradeTest, AVersion91SystemGetsThePieceMarkSchemeAndFoldersOf46Names) {
  WriteFileBytes(root / "Folders.Txt", OldJobListBytes({{46, "Last Old Folder"}}, 46));
  UpgradeOldSystemData(context, 91, media.folder.Path(), root.Path());
  EXPECT_EQ(ReadFileBytes(GetDefaultPieceMarkSchemePath(root.Path())), "N");
  const TFolderList folders = ReadFolders();
  EXPECT_EQ(folders[45].Name, "Last Old Folder");
  EXPECT_EQ(folders[46].Name, "");
  EXPECT_TRUE(FolderExists(GetFolderDirectory(root.Path(), 52)).Present());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(OldPriceUnits, TooShortAFileIsReportedAndKept) {
  TempFolder root;
  ScriptedUserMessages messages;
  WriteFileBytes(root / "Estimate.Def", std::string(10, '\x04'));
  UpgradePriceUnitsFile(root.Path());
  EXPECT_EQ(ReadFileBytes(root / "Estimate.Def"), std::string(10, '\x04'));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"A stream was successfully opened for the " + root / "Estimate.Def" +
                                     " file, but a problem was encounted while reading from it."});
}

}  // namespace
}  // namespace kv::test
