// Setup over an old system: the data tree is reorganised and converted by
// version band, and nothing of the shop's data is lost on the way.
#include "setup/old_system_upgrade.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <map>

#include "files/file_folder_ops.h"
#include "maintenance/old_folder_fixture.h"
#include "setup/installation_fixture.h"
#include "store/data_tree.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/kill_at_call.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Every file below the folder with its bytes, and every folder as "/", by
// its path below it.
using FolderTree = std::map<std::string, std::string>;
// The temporary file of a save that a kill cut short (.Directry.~1a7f2f00.tmp),
// which the next save of that file removes (files/atomic_file_save.h).
bool IsTemporaryOfASave(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.size() > 14 && name[0] == '.' && name.ends_with(".tmp") && name[name.size() - 13] == '~';
}

// What differs between two trees, by name, for a failure's message; the
// temporaries of saves a kill cut short aside.
std::vector<std::string> Differences(const FolderTree& now, const FolderTree& expected) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : now)
    if ((!expected.count(name) || expected.at(name) != bytes) && !IsTemporaryOfASave(name))
      names.push_back(name);
  for (const auto& [name, bytes] : expected)
    if (!now.count(name)) names.push_back("missing " + name);
  return names;
}

FolderTree TreeOf(const std::string& folder) {
  FolderTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : ReadFileBytes(entry.path().string());
  }
  return tree;
}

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

  // The damaged job is set aside with its files, and said so; the message
  // and the note kept with them name them where they lie, by the system
  // folder's path (the upgrade reaches it through its descriptor).
  const std::string kept = UnconvertedJobFolderPath(root.Path(), 1, 2, 1);
  EXPECT_TRUE(Exists(kept + "/WwB"));
  ASSERT_EQ(messages.Texts().size(), 1u);
  const std::string told = messages.Texts()[0];
  EXPECT_NE(told.find("Job Damaged in folder Shop could not be converted"), std::string::npos);
  const std::string note = ReadFileBytes(kept + "/Job.Txt");
  for (const std::string& text : {told, note}) {
    EXPECT_NE(text.find(kept + "/WwB"), std::string::npos) << text;
    EXPECT_EQ(text.find("/proc/"), std::string::npos) << text;
  }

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
  test::CreateFolderDirectory(root.Path(), 1);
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

// A system of an old release as a shop leaves it, laid out anew at root for
// each run: release 12.0 with two folders of jobs in the old names and one
// without jobs, and the old system-wide defaults; or release 16.0, whose
// folders have today's names and lists and only the item records to convert.
void LayOutOldSystem(const std::string& root, int version) {
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/OruUsers/ann_0000ABCD");
  WriteFileBytes(root + "/OruUsers/ann_0000ABCD/StateInfo.Ini", "Style=Cyan Dusk\r\n");
  WriteFileBytes(root + "/Estimate.Def", TwentyTwoPriceUnits());
  if (version == 160) {
    TFolderList folders(kListSlotCount);
    for (int i = 1; i <= kListSlotCount; ++i) folders[static_cast<std::size_t>(i - 1)].Index = i;
    folders[0].Name = "Shop";
    FileVariable file(FileKind::Untyped);
    std::filesystem::create_directories(root + "/Data");
    ASSERT_EQ(WriteFolderList(file, folders, root, false, true), 0);
    test::CreateFolderDirectory(root, 1);
    std::vector<std::string> names(kListSlotCount);
    names[0] = "Good";
    const std::string folder = GetFolderDirectory(root, 1);
    WriteFileBytes(folder + "/Directry", EncodeListSlotNames(names));
    WriteFileBytes(folder + "/Types_0001", "E100000000000000000000000");
    // Two lines: read as old again, a converted file's second record would
    // start inside the first one's hours.
    const RecordWidths of160{2, 2, 0, 12, 1, false};
    WriteFileBytes(folder + "/Ww_0001",
                   ItemFileBytes({RecordBytes(OldLine{}, of160), RecordBytes(OldLine{}, of160)}));
    return;
  }
  WriteFileBytes(root + "/FOLDERS.TXT",
                 OldJobListBytes({{1, "Shop"}, {2, "Yard"}, {9, "INVENTORY / PRICES"}}));
  for (const auto& [folder, old] : {std::pair{1, "SortDatA"}, std::pair{2, "SortDatB"}}) {
    WriteVersion120Folder(root, folder);
    std::filesystem::rename(GetFolderDirectory(root, folder), root + "/" + old);
  }
  std::filesystem::remove_all(root + "/Data");
  std::filesystem::create_directories(root + "/SortDatI");
  WriteFileBytes(root + "/SortDatI/Directry", OldJobListBytes({}));
  WriteFileBytes(GetDefaultLengthNestingValuesPath(root), std::string(235, '\x05'));
  ByteBuilder grades;
  for (int n = 1; n <= 21; ++n) grades.Byte('A').Word(36);
  WriteFileBytes(GetDefaultGradesPath(root), grades);
  // One stock plate of the layout of 8.0 to 12.5, little-endian words: the
  // count; type, quantity, sizes, length, grade, prefix, kerf, flip; limits.
  std::string plates;
  for (int word : {1, 10, 3, 48, 96, 240, 36, int{'A'}, 2, 0, 40, 20}) {
    plates += static_cast<char>(word & 0xFF);
    plates += static_cast<char>(word >> 8);
  }
  WriteFileBytes(DefaultPlateStockFileName(root), plates);
}

// Setup over an old system that a run before converted already (a run
// broken off half-way reads the old version from the system and upgrades
// again): what is converted stays as it is.
class UpgradeRunAgain : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    context.Gauges = &gauges;
    context.AskOverwrite = [](const std::string&) { return TOverwriteAnswer::Replace; };
  }
  std::string Root() const { return place / "Morvane"; }

  InstallationMedia media;
  TempFolder place;
  RecordingGauges gauges;
  TInstallationContext context;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
};

TEST_P(UpgradeRunAgain, ASecondRunChangesNothing) {
  const int version = GetParam();
  LayOutOldSystem(Root(), version);
  UpgradeOldSystemData(context, version, media.folder.Path(), Root());
  const FolderTree upgraded = TreeOf(Root());
  // The jobs of the first folder converted, the damaged one set aside.
  const std::string folder = GetFolderDirectory(Root(), 1);
  const RecordWidths now{2, 2, 0, 12, 1, true};
  const std::string line = RecordBytes(OldLine{}, now);
  EXPECT_EQ(ReadFileBytes(folder + "/Ww_0001"),
            version == 160 ? ItemFileBytes({line, line}) : ItemFileBytes({line}));
  const std::size_t told = messages.Texts().size();
  EXPECT_EQ(told, version == 160 ? 0u : 2u);

  UpgradeOldSystemData(context, version, media.folder.Path(), Root());
  EXPECT_EQ(Differences(TreeOf(Root()), upgraded), std::vector<std::string>{});
  EXPECT_EQ(messages.Texts().size(), told);
  TJobList jobs;
  int used = 0, free = 0;
  FileVariable list;
  ASSERT_EQ(ReadJobDirectory(list, Root(), 1, jobs, used, free, false), 0);
  EXPECT_EQ(jobs[0].Name, "Good");
}

INSTANTIATE_TEST_SUITE_P(Releases120And160, UpgradeRunAgain, ::testing::Values(120, 160));

// Setup killed at one call of its upgrade and run again ends with the tree a
// run that was never broken off gives: every folder converted once, the
// folder list, defaults and price units once, nothing of the shop's lost.
TEST(UpgradeKilled, RunAgainEndsAsARunThatWasNotBrokenOff) {
  InstallationMedia media;
  TempFolder place;
  FakeSleeper sleeper;
  const std::string root = place / "Morvane";
  RecordingGauges gauges;
  TInstallationContext context;
  context.Gauges = &gauges;
  context.AskOverwrite = [](const std::string&) { return TOverwriteAnswer::Replace; };
  auto run = [&](const std::string& kind, int killAt) {
    QProcess helper;
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_old_system",
                 {QString::fromStdString(root), QString::fromStdString(media.folder.Path()), "120",
                  QString::fromStdString(kind), QString::number(killAt)});
    EXPECT_TRUE(helper.waitForFinished(60000));
    return std::pair{helper.exitStatus() == QProcess::NormalExit,
                     helper.readAllStandardOutput().toStdString()};
  };
  FolderTree whole;
  {
    ScriptedUserMessages messages;
    LayOutOldSystem(root, 120);
    UpgradeOldSystemData(context, 120, media.folder.Path(), root);
    whole = TreeOf(root);
  }
  LayOutOldSystem(root, 120);
  const auto [finished, output] = run("rename", -1);
  ASSERT_TRUE(finished) << output;
  const std::map<std::string, int> calls = CallCountsOf(output.substr(output.rfind("done")));
  ASSERT_GT(calls.at("rename"), 10);
  // A spread of the renames (each save and each swap ends with one: the
  // folder list, each folder's swap, the defaults), and kills part-way
  // through the moves of the old folders, their removal and the copies.
  std::vector<std::pair<std::string, int>> kills;
  const int renames = calls.at("rename");
  for (int part = 0; part < 6; ++part) kills.emplace_back("rename", renames * part / 6);
  kills.emplace_back("rename", renames - 1);
  for (const char* kind : {"unlink", "mkdir", "write"}) kills.emplace_back(kind, calls.at(kind) / 2);
  for (const auto& [kind, at] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(at));
    LayOutOldSystem(root, 120);
    const auto [ended, said] = run(kind, at);
    EXPECT_FALSE(ended) << said;
    ScriptedUserMessages messages;
    UpgradeOldSystemData(context, 120, media.folder.Path(), root);
    EXPECT_EQ(Differences(TreeOf(root), whole), std::vector<std::string>{});
    for (const std::string& text : messages.Texts())
      EXPECT_NE(text.find("Job Damaged in folder"), std::string::npos) << text;
  }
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
