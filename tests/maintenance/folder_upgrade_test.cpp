// The upgrade of a whole folder: version bands, jobs set aside, the staging
// copy and the swap, and a process killed at every step of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/members_link_at_every_call.h"
#include "support/stat_fault_sweep.h"

namespace kv {
namespace {

constexpr int kFolder = 7;

TEST(FolderUpgradeSteps, VersionBands) {
  using L = OldItemLayout;
  struct Case {
    int version;
    bool oldNames;
    int jobSlots;
    bool items;
    L layout;
    bool printout, history, lengthValues, plateValues, grades, bars, reset;
  } cases[] = {
      {80, true, 46, true, L::From80To124, true, true, true, true, true, true, true},
      {101, true, 46, true, L::From80To124, true, true, true, true, true, true, true},
      {110, true, 52, true, L::From80To124, true, true, true, true, true, true, true},
      {123, true, 52, true, L::From80To124, true, true, true, true, true, false, true},
      {124, true, 52, true, L::From80To124, false, true, true, true, true, false, true},
      {125, true, 52, true, L::Of125, false, true, false, true, true, false, true},
      {130, true, 52, true, L::From130To151, false, true, false, true, true, false, false},
      {141, true, 52, true, L::From130To151, false, true, false, true, true, false, false},
      {150, false, 9999, true, L::From130To151, false, true, false, true, true, false, false},
      {151, false, 9999, true, L::From130To151, false, false, false, true, true, false, false},
      {152, false, 9999, true, L::From152To171, false, false, false, false, false, false, false},
      {171, false, 9999, true, L::From152To171, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const FolderUpgradeSteps s = UpgradeStepsForVersion(c.version);
    EXPECT_EQ(s.RenameOldJobFiles, c.oldNames);
    EXPECT_EQ(s.ConvertOldJobList, c.oldNames);
    EXPECT_EQ(s.JobSlots, c.jobSlots);
    EXPECT_TRUE(s.ConvertJobs);
    EXPECT_EQ(s.ItemFiles, c.items);
    EXPECT_EQ(s.ItemLayout, c.layout);
    EXPECT_EQ(s.PrintoutOptions, c.printout);
    EXPECT_EQ(s.ShippingHistory, c.history);
    EXPECT_EQ(s.LengthNestingValues, c.lengthValues);
    EXPECT_EQ(s.PlateNestingValues, c.plateValues);
    EXPECT_EQ(s.DefaultGrades, c.grades);
    EXPECT_EQ(s.MetricBarWidths, c.bars);
    EXPECT_EQ(s.ResetSortAndNest, c.reset);
  }
  EXPECT_EQ(UpgradeStepsForVersion(125).GradesLayout, OldGradesLayout::TwentyThreeEntries);
  EXPECT_EQ(UpgradeStepsForVersion(124).GradesLayout, OldGradesLayout::TwentyOneEntries);
  EXPECT_EQ(UpgradeStepsForVersion(125).PlateValuesLayout, OldPlateValuesLayout::From80To125);
  // Outside the known versions only the reset below 13.0 remains.
  EXPECT_EQ(UpgradeStepsForVersion(70), (FolderUpgradeSteps{.JobSlots = 46, .ResetSortAndNest = true}));
  EXPECT_EQ(UpgradeStepsForVersion(172), FolderUpgradeSteps{});
}

class FolderUpgrade : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteVersion120Folder(Root(), kFolder); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string File(const std::string& name) const { return Folder() + "/" + name; }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  void ExpectNoLeftovers() {
    EXPECT_FALSE(Exists(FolderUpgradeStagingRoot(Root(), kFolder)));
    EXPECT_FALSE(Exists(UpgradedFolderPath(Root(), kFolder)));
    EXPECT_FALSE(Exists(ReplacedFolderPath(Root(), kFolder)));
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(FolderUpgrade, DamagedJobIsSetAsideWithItsFilesAndTheOthersConvert) {
  const FolderUpgradeReport report = UpgradeFolder(120, Root(), kFolder, "Shop");
  EXPECT_EQ(report.ConvertedJobs, 2);
  ASSERT_EQ(report.JobsSetAside.size(), 1u);
  const UnconvertedJob& aside = report.JobsSetAside[0];
  EXPECT_EQ(aside.JobNumber, 2);
  EXPECT_EQ(aside.JobName, "Damaged");
  EXPECT_EQ(aside.KeptIn, UnconvertedJobFolderPath(Root(), kFolder, 2, 1));
  ASSERT_EQ(report.Messages.size(), 1u);
  EXPECT_NE(report.Messages[0].find("Job Damaged in folder Shop could not be converted"), std::string::npos);

  // The job's files as they were, under their old names, with a note.
  const auto kept = test::FolderSnapshot(aside.KeptIn);
  EXPECT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept.count("WwB"), 1u);
  EXPECT_EQ(kept.count("TypesB"), 1u);
  EXPECT_NE(kept.at("Job.Txt").find("Job: Damaged\r\nFolder: Shop (Data_0007)\r\nData version: 120\r\n"),
            std::string::npos);
  // The reason names the damaged item file where it is kept, under its name
  // from before, in the report, the message and the note: the staging copy
  // the conversion read is gone.
  const std::string keptFile = aside.KeptIn + "/WwB";
  EXPECT_NE(aside.Reason.find(keptFile), std::string::npos) << aside.Reason;
  for (const std::string& told : {aside.Reason, report.Messages[0], kept.at("Job.Txt")}) {
    EXPECT_NE(told.find(keptFile), std::string::npos) << told;
    EXPECT_EQ(told.find(".Upgrading"), std::string::npos) << told;
    EXPECT_EQ(told.find("Ww_0002"), std::string::npos) << told;
  }

  // The folder: jobs 1 and 42 converted, nothing left of job 2, results dropped.
  const test::RecordWidths now{2, 2, 0, 12, 1, true};
  const std::string converted = test::ItemFileBytes({test::RecordBytes(test::OldLine{}, now)});
  EXPECT_EQ(test::ReadFileBytes(File("Ww_0001")), converted);
  EXPECT_EQ(test::ReadFileBytes(File("Ww_0042")), converted);
  EXPECT_EQ(test::ReadFileBytes(File("Types_0001")), "E100000000000000000000000");
  EXPECT_EQ(test::ReadFileBytes(File("Grades_0001.Def")).size(), 345u);
  for (const char* gone :
       {"WwS_0001", "ItmQuan_0001", "Linnest_0001", "WwB", "Ww_0002", "Types_0002", "TypesB"})
    EXPECT_FALSE(Exists(File(gone))) << gone;
  std::vector<std::string> names(kListSlotCount);
  names[0] = "Good";
  names[41] = "Answer";
  EXPECT_EQ(test::ReadFileBytes(File("Directry")), EncodeListSlotNames(names));
  ExpectNoLeftovers();
}

// The conversion reaches the copy's files by paths: while it runs, only the
// upgrade's user may write in the staging folder, so that no member can put
// a link at a name in it. The converted folder then takes the folder's place
// with the group's rights, as the data tree passes them on, whatever the
// umask.
TEST_F(FolderUpgrade, TheCopyIsConvertedWhereOnlyItsMakerWritesAndBecomesTheFolderWithTheGroupsRights) {
  for (const std::string& folder : {Root() + "/Data", Folder()}) ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    ASSERT_EQ(::chmod(entry.path().c_str(), 0664), 0);
  const mode_t umaskBefore = ::umask(022);
  std::vector<unsigned> whileConverting;
  {
    posix::FaultInjector faults;
    faults.Watch(posix::Call::Open, [&](const std::string& path) {
      const bool inTheCopy =
          path.starts_with("/proc/self/fd/") || path.find(".Upgrading/") != std::string::npos;
      if (!inTheCopy || !path.ends_with("/Directry")) return;
      struct stat staging {};
      if (::stat(FolderUpgradeStagingRoot(Root(), kFolder).c_str(), &staging) == 0)
        whileConverting.push_back(staging.st_mode & 07777);
    });
    UpgradeFolder(120, Root(), kFolder, "Shop");
  }
  ::umask(umaskBefore);
  ASSERT_FALSE(whileConverting.empty());
  for (const unsigned mode : whileConverting) EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
  struct stat folder {};
  ASSERT_EQ(::stat(Folder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 02775u) << std::oct << folder.st_mode;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
    struct stat item {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &item), 0);
    const mode_t want = S_ISDIR(item.st_mode) ? (S_ISGID | S_IRWXG) : (S_IRGRP | S_IWGRP);
    EXPECT_EQ(item.st_mode & want, want) << entry.path();
    EXPECT_EQ(item.st_mode & S_IWOTH, 0u) << entry.path();
  }
  ExpectNoLeftovers();
}

TEST_F(FolderUpgrade, ACurrentFolderIsLeftUntouched) {
  const auto before = test::FolderSnapshot(Folder());
  const FolderUpgradeReport report = UpgradeFolder(172, Root(), kFolder, "Shop");
  EXPECT_EQ(report.ConvertedJobs, 0);
  EXPECT_EQ(test::FolderSnapshot(Folder()), before);
  ExpectNoLeftovers();
}

// A folder converted once is in the current layout, and an upgrade that
// meets it again (setup run again after it was broken off) leaves it so:
// converted again, its 9999-slot job list read as 40-byte names garbled
// every job's name and set them all aside, and its records were read as old
// ones. It is known by the mark the conversion leaves in it, and a folder
// converted by a release that left none by its job list.
TEST_F(FolderUpgrade, AFolderConvertedOnceIsNotConvertedAgain) {
  const struct {
    const char* what;
    int version;
    bool withoutMark;
  } cases[] = {{"the same upgrade again", 120, false},
               {"an upgrade again, the folder converted by a release without the mark", 120, true},
               {"an upgrade from a version with today's job list", 160, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
    ASSERT_EQ(UpgradeFolder(120, Root(), kFolder, "Shop").ConvertedJobs, 2);
    EXPECT_EQ(test::ReadFileBytes(FolderLayoutMarkPath(Root(), kFolder)), "172\r\n");
    if (c.withoutMark) std::filesystem::remove(FolderLayoutMarkPath(Root(), kFolder));
    const auto converted = test::FolderSnapshot(Root() + "/Data");
    EXPECT_TRUE(FolderIsInCurrentLayout(c.version, Root(), kFolder));
    const FolderUpgradeReport again = UpgradeFolder(c.version, Root(), kFolder, "Shop");
    EXPECT_EQ(again.ConvertedJobs, 0);
    EXPECT_TRUE(again.JobsSetAside.empty());
    EXPECT_TRUE(again.Messages.empty());
    EXPECT_EQ(test::FolderSnapshot(Root() + "/Data"), converted);
    ExpectNoLeftovers();
  }
  // An old folder is not taken for a converted one.
  std::filesystem::remove_all(Root() + "/Data");
  test::WriteVersion120Folder(Root(), kFolder);
  EXPECT_FALSE(FolderIsInCurrentLayout(120, Root(), kFolder));
}

TEST_F(FolderUpgrade, SortedResultsStayFrom13On) {
  for (int version : {125, 130}) {
    SCOPED_TRACE(version);
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    test::WriteFileBytes(File("Directry"), test::OldJobListBytes({{1, "J"}}));
    test::WriteFileBytes(File("TypesA"), "E000000000000000000000000");
    test::WriteFileBytes(File("WwSA"), "sorted");
    test::WriteFileBytes(File("ItmQuanA"), std::string(92, '\0'));
    UpgradeFolder(version, Root(), kFolder, "Shop");
    EXPECT_EQ(Exists(File("ItmQuan_0001")), version == 130);
    EXPECT_EQ(Exists(File("WwS_0001")), version == 130);
  }
}

// A job open while the folder is upgraded: its lock file, which holds no
// data and which nobody else may read, is not copied; the upgrade refuses
// with the in-use message and leaves the folder as it was.
TEST_F(FolderUpgrade, AnOpenJobRefusesTheUpgradeWithTheInUseMessage) {
  const std::string lockFile = JobLockFilePathUnder(Root(), kFolder, 1);
  test::WriteFileBytes(lockFile, "");
  const auto before = test::FolderSnapshot(Folder());
  test::LockHolderProcess holder(lockFile, "18");
  ASSERT_TRUE(holder.Held());
  try {
    UpgradeFolder(120, Root(), kFolder, "Shop");
    ADD_FAILURE() << "upgraded while a job was open";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Message(),
              "This Job could not be accessed.  It is probably being used by another network user.");
  }
  EXPECT_EQ(test::FolderSnapshot(Folder()), before);
  ExpectNoLeftovers();
}

TEST_F(FolderUpgrade, ASwapThatFailsLeavesTheFolderAsItWas) {
  const auto before = test::FolderSnapshot(Folder());
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Rename, EIO, 1000, 0, ".Upgraded");
  EXPECT_THROW(UpgradeFolder(120, Root(), kFolder, "Shop"), KvError);
  EXPECT_EQ(test::FolderSnapshot(Folder()), before);
  ExpectNoLeftovers();
  EXPECT_TRUE(test::FolderSnapshot(UnconvertedJobsFolder(Root(), kFolder)).empty());
}

// Swaps a network drive acknowledged but never made, in one step or in two:
// the upgrade fails and the folder is as it was.
TEST_F(FolderUpgrade, ASwapAcknowledgedButNeverMadeLeavesTheFolderAsItWas) {
  const auto before = test::FolderSnapshot(Folder());
  for (const bool twoSteps : {false, true}) {
    SCOPED_TRACE(twoSteps);
    posix::FaultInjector faults;
    if (twoSteps) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    faults.Pretend(posix::Call::Rename, 100000, 0, ".Upgraded");
    EXPECT_THROW(UpgradeFolder(120, Root(), kFolder, "Shop"), KvError);
    faults.ClearRules();
    EXPECT_EQ(test::FolderSnapshot(Folder()), before);
    ExpectNoLeftovers();
  }
}

TEST_F(FolderUpgrade, AFileSystemThatCannotSwapInOneStepGetsTwoRenames) {
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
  UpgradeFolder(120, Root(), kFolder, "Shop");
  EXPECT_TRUE(Exists(File("Ww_0001")));
  EXPECT_FALSE(Exists(File("WwA")));
  ExpectNoLeftovers();
}

// Each look of an upgrade failing once: with an error that can pass the
// upgrade ends as a clean one does; with one that cannot it ends so or
// raises naming the file, the folder as it was.
TEST_F(FolderUpgrade, EachLookFailingOnceEndsAsACleanUpgrade) {
  const test::StatSweepCounts counts =
      test::SweepEachLookFailingOnce(Root(), EIO, [&] { UpgradeFolder(120, Root(), kFolder, "Shop"); });
  EXPECT_EQ(counts.errors, 0);
  std::cout << "upgrade: " << counts.cases << " of " << counts.looks << " looks failing once with EIO, "
            << counts.errors << " refused\n";
  ExpectNoLeftovers();
}

// With one that cannot pass, an upgrade ends as a clean one does, or
// raises naming the file with the folder as it was, or, when the look was at
// a job's file, moves that job aside with the reason and converts the rest,
// as for any job that cannot be converted.
TEST_F(FolderUpgrade, EachLookRefusedOnceEndsAsACleanUpgradeOrRefuses) {
  FolderUpgradeReport report;
  const auto jobMovedAside = [&](const test::FileTree& clean, const test::FileTree& got) {
    if (report.JobsSetAside.size() != 2) return false;  // the damaged job and this one
    const UnconvertedJob& job =
        report.JobsSetAside.front().JobNumber == 2 ? report.JobsSetAside.back() : report.JobsSetAside.front();
    EXPECT_NE(job.Reason.find(Root() + "/"), std::string::npos) << job.Reason;
    EXPECT_NE(job.Reason.find(posix::ErrorText(EACCES)), std::string::npos) << job.Reason;
    EXPECT_FALSE(test::FolderSnapshot(job.KeptIn).empty()) << "its files from before are kept";
    // The other jobs as the clean upgrade left them.
    const std::string suffix = GetJobFileSuffix(job.JobNumber);
    const auto others = [&](const std::string& name) {
      return name.find(suffix) == std::string::npos && name.find(".Unconverted/") == std::string::npos &&
             !name.ends_with("/Directry");
    };
    EXPECT_EQ(test::FilesOf(got, others), test::FilesOf(clean, others));
    return true;
  };
  const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
      Root(), EACCES, [&] { report = UpgradeFolder(120, Root(), kFolder, "Shop"); },
      {.acceptedOtherwise = [&](const test::FileTree& clean, const test::FileTree& got) {
        if (jobMovedAside(clean, got)) return true;
        // A look that cannot pass at the lock as it is let go leaves the lock
        // behind: the next opening of one of the folder's jobs clears it.
        RemoveAbandonedFolderRestore(Root(), kFolder);
        return test::ReadFileTree(Root()) == clean;
      }});
  EXPECT_GT(counts.errors, 0);
  std::cout << "upgrade: " << counts.cases << " of " << counts.looks << " looks failing once with EACCES, "
            << counts.errors << " refused, " << counts.otherwise << " moved a job aside\n";
  ExpectNoLeftovers();
}

TEST_F(FolderUpgrade, CancelledLeavesTheFolderAsItWas) {
  const auto before = test::FolderSnapshot(Folder());
  std::atomic<bool> cancel{true};
  FolderUpgradeControl control;
  control.Cancel = &cancel;
  EXPECT_TRUE(UpgradeFolder(120, Root(), kFolder, "Shop", control).Cancelled);
  EXPECT_EQ(test::FolderSnapshot(Folder()), before);
  ExpectNoLeftovers();
}

// The folder moved away before the upgrade opened it: what stands at its
// name instead is told, with its owner, and where a link leads nothing is
// touched; a name that holds nothing is told as such.
TEST_F(FolderUpgrade, AFolderGoneFromItsNameIsRefusedNamingWhatStandsThereAndWhose) {
  constexpr uid_t kMember = 65534;
  const std::string memberName = posix::UserNameOfId(kMember).empty()
                                     ? "the user numbered " + std::to_string(kMember)
                                     : posix::UserNameOfId(kMember);
  const test::FakeSleeper sleeper;
  const test::TempFolder elsewhere;
  test::WriteVersion120Folder(elsewhere.Path(), kFolder);
  const auto theirs = test::FolderSnapshot(GetFolderDirectory(elsewhere.Path(), kFolder));
  const struct {
    const char* what;
    const char* told;
  } cases[] = {
      {"nothing", "nothing stands at its name."},
      {"link", "a link stands at its name, which is not followed."},
      {"file", "a file stands at its name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Folder());
    std::string told = c.told;
    if (std::string(c.what) == "link")
      std::filesystem::create_directory_symlink(GetFolderDirectory(elsewhere.Path(), kFolder), Folder());
    if (std::string(c.what) == "file") test::WriteFileBytes(Folder(), "a member's");
    if (std::string(c.what) != "nothing") {
      ASSERT_EQ(::lchown(Folder().c_str(), kMember, static_cast<gid_t>(-1)), 0);
      told += "  It belongs to " + memberName + ".";
    }
    try {
      UpgradeFolder(120, Root(), kFolder, "Shop");
      ADD_FAILURE() << "the upgrade went on";
    } catch (const KvError& e) {
      EXPECT_EQ(std::string(e.what()),
                "The folder " + Folder() + " could not be opened: " + told + "  Nothing has been changed.");
    }
    EXPECT_EQ(test::FolderSnapshot(GetFolderDirectory(elsewhere.Path(), kFolder)), theirs);
  }
}

// Run in another process that dies at a rename: after the recovery the
// folder is the old one or the converted one, whole. The renames before the
// last few all fall inside the staging copy; the last ones swap it in.
class KilledUpgrade : public FolderUpgrade, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledUpgrade, LeavesTheOldFolderOrTheConvertedOne) {
  const bool twoSteps = GetParam();
  auto install = [&](posix::FaultInjector& faults) {
    if (twoSteps) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
  };
  const auto old = test::FolderSnapshot(Folder());
  int renames = 0;
  {
    test::TempFolder other;
    test::WriteVersion120Folder(other.Path(), kFolder);
    posix::FaultInjector counter;
    install(counter);
    UpgradeFolder(120, other.Path(), kFolder, "Shop");
    renames = counter.Calls(posix::Call::Rename);
  }
  {
    posix::FaultInjector faults;
    install(faults);
    UpgradeFolder(120, Root(), kFolder, "Shop");
  }
  const auto converted = test::FolderSnapshot(Folder());
  ASSERT_NE(converted, old);

  int sawOld = 0, sawConverted = 0;
  for (int killAt : {0, renames / 2, renames - 4, renames - 3, renames - 2, renames - 1, renames}) {
    SCOPED_TRACE(killAt);
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
    QProcess helper;
    QStringList arguments = {QString::fromStdString(Root()), QString::number(kFolder), "120",
                             QString::number(killAt)};
    if (twoSteps) arguments << "two-step";
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_folder", arguments);
    ASSERT_TRUE(helper.waitForFinished(60000));
    const bool finished = helper.exitStatus() == QProcess::NormalExit;
    EXPECT_EQ(finished, killAt == renames) << helper.readAllStandardOutput().toStdString();
    RecoverInterruptedFolderUpgrade(Root(), kFolder);
    const auto now = test::FolderSnapshot(Folder());
    EXPECT_TRUE(now == old || now == converted);
    sawOld += now == old;
    sawConverted += now == converted;
    ExpectNoLeftovers();
  }
  EXPECT_GT(sawOld, 0);
  // The kill between the two renames of a two-step swap is completed.
  EXPECT_GT(sawConverted, twoSteps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(OneStepAndTwoStepSwaps, KilledUpgrade, ::testing::Bool());

// Another member of the group renames the folder (or Data) away just before
// any one call of the look at its layout mark and puts a link to a tree of
// theirs at its name, whose folder carries today's mark: the old folder is
// never taken for a converted one, and a look refused names the folder.
TEST(FolderLayoutMarkOfMembers, AMarkAMembersLinkLeadsToIsNotTheFolders) {
  for (const char* linkAt : {"Data/Data_0007", "Data"}) {
    SCOPED_TRACE(std::string("a link at ") + linkAt);
    std::string read;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      std::filesystem::create_directories(GetFolderDirectory(root, kFolder));
      std::filesystem::create_directories(GetFolderDirectory(theirs, kFolder));
      test::WriteFileBytes(FolderLayoutMarkPath(root, kFolder), "130\r\n");
      test::WriteFileBytes(FolderLayoutMarkPath(theirs, kFolder),
                           std::to_string(kCurrentDataVersion) + "\r\n");
    };
    sweep.linkAt = linkAt;
    sweep.run = [&](const std::string& root) {
      read.clear();
      read = FolderCarriesCurrentLayoutMark(root, kFolder) ? "current" : "old";
    };
    sweep.undisturbed = [&](const std::string&, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(read, "old");
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty()) {
        EXPECT_EQ(read, "old");
        return;
      }
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0007"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

}  // namespace
}  // namespace kv
