// The jobs an upgrade sets aside, kept beside the folder below the data
// tree's folder of folders: the copy of a job's files with its note and the
// record of the places in the upgrade's staging folder, the record's deletion
// once the converted copy is the folder, and the move of a job a restore's
// upgrade set aside from the staging folder to beside the folder, its note
// written again there. Another member, just before any one call, swaps the
// system folder, the folder of folders, the folder, a staging folder, the
// folder of kept jobs or the job's own place for a link to a tree of theirs
// laid out the same: nothing is read, written, moved or deleted where the
// link leads.
#include "maintenance/jobs_set_aside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/opened_folder.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "store/data_tree.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = 7;
constexpr int kJob = 3;
const std::string kFolderPath = "Data/Data_0007";
const std::string kKept = "Data/Data_0007.Unconverted";
const std::string kPlace = kKept + "/Job_0003";
const std::string kUpgrading = "Data/Data_0007.Upgrading";
const std::string kRestoring = "Data/Data_0007.Restoring";
const std::string kStaged = kRestoring + "/" + kPlace;
const std::string kRecord = kUpgrading + "/JobsSetAside.Txt";
const std::string kMark = "0123456789abcdef0123456789abcdef";

UnconvertedJob Bridge(const std::string& reason) {
  UnconvertedJob job;
  job.JobNumber = kJob;
  job.JobName = "Bridge";
  job.Reason = reason;
  return job;
}

std::string NoteOf(const std::string& reason) {
  return "Job: Bridge\r\nFolder: Shop (Data_0007)\r\nData version: 3\r\nReason: " + reason + "\r\n";
}

// The restore's move of the job kept in its staging folder, through the
// folders as opened at root; the report's message about it.
std::string MoveOutOfRestoring(const std::string& root) {
  const OpenedFoldersFolder opened(root);
  const OpenedFolder staging(opened.folders, "Data_0007.Restoring");
  FolderUpgradeReport report;
  report.DataVersion = 3;
  report.JobsSetAside.push_back(Bridge("The file " + root + "/" + kStaged + "/Ww_0003 could not be read."));
  report.JobsSetAside.back().KeptIn = root + "/" + kStaged;
  report.Messages.push_back(JobSetAsideText(report.JobsSetAside.back(), "Shop"));
  MoveJobsSetAsideBesideFolder(opened.folders, staging, kFolder, "Shop", report);
  EXPECT_EQ(report.Messages.size(), 1u);
  return report.Messages.back();
}

TEST(JobsSetAside, ANoteIsWrittenNowhereAMembersLinkLeads) {
  struct Case {
    const char* what;
    bool moved;  // the job moves from the restore's staging folder first
    std::string linkAt;
  };
  const Case cases[] = {
      {"the note, a link at the system folder", false, ""},
      {"the note, a link at Data", false, "Data"},
      {"the note, a link at the folder of kept jobs", false, kKept},
      {"the note, a link at the job's place", false, kPlace},
      {"the move, a link at the system folder", true, ""},
      {"the move, a link at Data", true, "Data"},
      {"the move, a link at the folder of kept jobs", true, kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        const std::string job = at + "/" + (c.moved ? kStaged : kPlace);
        fs::create_directories(job);
        test::WriteFileBytes(job + "/Ww_0003", at == root ? "ours" : "theirs");
        test::WriteFileBytes(job + "/Job.Txt", at == root ? "our note" : "their note");
        fs::create_directories(at + "/" + kKept);
      }
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      if (c.moved) return (void)MoveOutOfRestoring(root);
      const UnconvertedJob job = Bridge("The file " + root + "/" + kStaged + "/Ww_0003 could not be read.");
      WriteJobSetAsideNote(root, root + "/" + kPlace, 3, "Shop", kFolder, job);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(test::ReadFileBytes(root + "/" + kPlace + "/Ww_0003"), "ours");
      EXPECT_EQ(
          test::ReadFileBytes(root + "/" + kPlace + "/Job.Txt"),
          NoteOf("The file " + root + "/" + (c.moved ? kPlace : kStaged) + "/Ww_0003 could not be read."));
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The upgrade's keeping of a job (its place recorded in the staging folder,
// made in the folder of kept jobs, the job's files copied there from the
// folder, its note), the record's deletion after the swap, and the restore's
// move out of its staging folder into a folder of kept jobs that holds an
// earlier copy of the job already. A member's link put before any call
// leads none of them to the member's tree: nothing there changes, and
// nothing of it is copied into ours.
TEST(JobsSetAside, KeptJobsTheirRecordAndTheirMoveReachNothingAMembersLinkLeadsTo) {
  enum class Run { Keep, DeleteRecord, Move };
  struct Case {
    const char* what;
    Run run;
    std::string linkAt;
    bool earlier = true;  // the folder of kept jobs holds an earlier copy of the job
  };
  const Case cases[] = {
      {"keeping, a link at the system folder", Run::Keep, ""},
      {"keeping, a link at Data", Run::Keep, "Data"},
      {"keeping, a link at the folder", Run::Keep, kFolderPath},
      {"keeping, a link at the staging folder", Run::Keep, kUpgrading},
      {"keeping, a link at the folder of kept jobs", Run::Keep, kKept},
      {"the record's deletion, a link at the system folder", Run::DeleteRecord, ""},
      {"the record's deletion, a link at Data", Run::DeleteRecord, "Data"},
      {"the record's deletion, a link at the staging folder", Run::DeleteRecord, kUpgrading},
      {"the move, a link at the system folder", Run::Move, ""},
      {"the move, a link at Data", Run::Move, "Data"},
      {"the move, a link at the staging folder", Run::Move, kRestoring},
      {"the move, a link at the folder of kept jobs", Run::Move, kKept},
      {"the move, a link at Data, no folder of kept jobs yet", Run::Move, "Data", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        const std::string bytes = at == root ? "ours" : "theirs";
        // An earlier copy of the job, kept by an earlier run.
        if (c.earlier) {
          fs::create_directories(at + "/" + kPlace);
          test::WriteFileBytes(at + "/" + kPlace + "/Ww_0003", bytes + " earlier");
        }
        fs::create_directories(at + "/" + kUpgrading);
        if (c.run == Run::Keep) {
          fs::create_directories(at + "/" + kFolderPath);
          test::WriteFileBytes(at + "/" + kFolderPath + "/Ww_0003", bytes);
          test::WriteFileBytes(at + "/" + kFolderPath + "/Ww_0004", bytes + " other job");
        } else if (c.run == Run::DeleteRecord) {
          test::WriteFileBytes(at + "/" + kRecord, "Converted folder: " + kMark + "\r\nJob_0003\r\n");
        } else {
          fs::create_directories(at + "/" + kStaged);
          test::WriteFileBytes(at + "/" + kStaged + "/Ww_0003", bytes);
        }
      }
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      if (c.run == Run::Move) return (void)MoveOutOfRestoring(root);
      const OpenedFoldersFolder opened(root);
      const OpenedFolder staging(opened.folders, "Data_0007.Upgrading");
      if (c.run == Run::DeleteRecord) return DeleteJobsSetAsideRecord(staging, kFolder);
      const OpenedFolder folder(opened.folders, "Data_0007");
      JobsSetAsideRecord record(opened.folders, folder, staging, kFolder, kMark);
      UnconvertedJob job =
          Bridge("The file " + root + "/" + kUpgrading + "/" + kFolderPath + "/Ww_0003 could not be read.");
      EXPECT_EQ(record.KeepJobAside(3, "Shop", job), root + "/" + kPlace + ".2");
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      if (c.earlier) EXPECT_EQ(test::ReadFileBytes(root + "/" + kPlace + "/Ww_0003"), "ours earlier");
      const std::string kept = root + "/" + kPlace + (c.earlier ? ".2" : "");
      if (c.run == Run::DeleteRecord) {
        EXPECT_FALSE(fs::exists(root + "/" + kRecord));
        return;
      }
      EXPECT_EQ(test::ReadFileBytes(kept + "/Ww_0003"), "ours");
      EXPECT_EQ(test::ReadFileBytes(kept + "/Job.Txt"),
                NoteOf("The file " + kept + "/Ww_0003 could not be read."));
      if (c.run == Run::Keep) {
        EXPECT_FALSE(fs::exists(kept + "/Ww_0004"));
        EXPECT_EQ(test::ReadFileBytes(root + "/" + kRecord),
                  "Converted folder: " + kMark + "\r\nJob_0003.2\r\n");
      } else {
        EXPECT_FALSE(fs::exists(root + "/" + kStaged));
      }
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      for (const auto& [name, bytes] : test::EveryNameBelow(place))
        EXPECT_EQ(bytes.rfind("theirs", 0), std::string::npos) << name << ": " << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// An upgrade that set a job aside, its converted folder in place, is about
// to delete its record of the job when a member swaps its staging folder
// for a link to theirs: the member's record stays, and so do ours, in the
// staging folder where the member moved it, and the folder as it was; the
// upgrade says so. The next upgrade's recovery settles the swap and keeps
// the job, and the member's tree keeps every byte.
TEST(JobsSetAside, AnUpgradeStoppedAtItsRecordsDeletionDeletesNothingOfTheMembersAndSaysWhatStays) {
  test::FakeSleeper sleeper;
  const auto mentions = [](const std::string& name) {
    return name.find("JobsSetAside.Txt") != std::string::npos;
  };
  // The looks at the record before its deletion's own, in a run undisturbed.
  int looksBefore = -1;
  {
    test::TempFolder trial;
    test::WriteVersion120Folder(trial.Path(), kFolder);
    posix::FaultInjector faults;
    int looks = 0;
    faults.Watch(posix::Call::Status, [&](const std::string& name) { looks += mentions(name) ? 1 : 0; });
    faults.Watch(posix::Call::Unlink, [&](const std::string& name) {
      if (looksBefore < 0 && mentions(name)) looksBefore = looks - 1;
    });
    ASSERT_EQ(UpgradeFolder(120, trial.Path(), kFolder, "Shop").JobsSetAside.size(), 1u);
  }
  ASSERT_GE(looksBefore, 0);

  test::TempFolder place;
  test::TempFolder outside;
  const std::string root = place.Path() + "/Shop";
  const std::string theirs = outside.Path() + "/Shop";
  test::WriteVersion120Folder(root, kFolder);
  fs::create_directories(theirs + "/" + kUpgrading);
  test::WriteFileBytes(theirs + "/" + kRecord, "their record");
  const auto theirsBefore = test::EveryNameBelow(outside.Path());
  FolderUpgradeReport report;
  {
    posix::FaultInjector faults;
    faults.Before(
        posix::Call::Status, [&] { test::PutMembersLink(root, kUpgrading, theirs); }, looksBefore,
        "JobsSetAside.Txt");
    report = UpgradeFolder(120, root, kFolder, "Shop");
  }
  EXPECT_EQ(test::EveryNameBelow(outside.Path()), theirsBefore);
  const std::string moved = root + "/" + kUpgrading + " moved";
  EXPECT_TRUE(fs::exists(moved + "/JobsSetAside.Txt"));
  ASSERT_FALSE(report.Messages.empty());
  const std::string& said = report.Messages.back();
  EXPECT_NE(said.find("The folder " + root + "/" + kUpgrading + " is no longer the one this run opened"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("and the record of the jobs set aside in " + moved + "."), std::string::npos) << said;
  const std::string spare =
      said.substr(said.find("stays at ") + 9, said.find(", and the record") - said.find("stays at ") - 9);
  EXPECT_TRUE(fs::is_directory(spare)) << said;

  RecoverInterruptedFolderUpgrade(root, kFolder);
  EXPECT_EQ(test::EveryNameBelow(outside.Path()), theirsBefore);
  EXPECT_FALSE(fs::exists(spare));
  // The fixture's damaged job, kept; the converted folder in place.
  EXPECT_TRUE(fs::exists(root + "/" + kKept + "/Job_0002/WwB"));
  EXPECT_TRUE(fs::exists(root + "/" + kFolderPath + "/Layout.Ver"));
}

// An upgrade is keeping a job aside when a member swaps the folder of kept
// jobs for a link to theirs: nothing of theirs changes, the upgrade stops
// with the folder as it was, and says where what it made stays.
TEST(JobsSetAside, AnUpgradeStoppedAsItKeepsAJobSaysWhereItsCopiesStay) {
  test::FakeSleeper sleeper;
  test::TempFolder place;
  test::TempFolder outside;
  const std::string root = place.Path() + "/Shop";
  const std::string theirs = outside.Path() + "/Shop";
  test::WriteVersion120Folder(root, kFolder);
  fs::create_directories(theirs + "/" + kKept + "/Job_0002");
  test::WriteFileBytes(theirs + "/" + kKept + "/Job_0002/Job.Txt", "their note");
  const auto theirsBefore = test::EveryNameBelow(outside.Path());
  std::string said;
  {
    posix::FaultInjector faults;
    // As the job's note is saved, its files copied already.
    faults.Before(
        posix::Call::Open, [&] { test::PutMembersLink(root, kKept, theirs); }, 0, ".Job.Txt.~");
    EXPECT_THROW(
        try { UpgradeFolder(120, root, kFolder, "Shop"); } catch (const KvFolderMovedError& e) {
          said = e.what();
          throw;
        },
        KvFolderMovedError);
  }
  EXPECT_EQ(test::EveryNameBelow(outside.Path()), theirsBefore);
  EXPECT_NE(said.find("This upgrade stopped there"), std::string::npos) << said;
  EXPECT_NE(said.find("What it had made so far stays in " + root + "/" + kUpgrading + "."), std::string::npos)
      << said;
  const std::string moved = root + "/" + kKept + " moved";
  EXPECT_NE(said.find("The copies of the jobs it had begun to set aside stay in " + moved + "."),
            std::string::npos)
      << said;
  EXPECT_TRUE(fs::exists(moved + "/Job_0002/WwB"));
  // The folder as it was.
  EXPECT_TRUE(fs::exists(root + "/" + kFolderPath + "/WwB"));
}

}  // namespace
}  // namespace kv
