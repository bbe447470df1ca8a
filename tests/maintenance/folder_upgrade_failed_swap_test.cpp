// An upgrade whose swap of the converted folder for the old one fails before,
// between or after its renames: what it answers is what the folder then
// holds, never where the failure was raised; and the next opening of a job
// (then, for the old folder, the next upgrade) ends with the old folder or
// the converted one, whole, and nothing beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files/retry_policy.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "support/fake_sleeper.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;
constexpr int kFolder = test::kRestoredFolder;
constexpr int kVersion = 120;

class FailedUpgradeSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    before_ = test::TreeOf(Root());
    oldFolder_ = test::TreeOf(Folder());
    {
      posix::FaultInjector counter;
      UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      renames_ = counter.Calls(Call::Rename);
    }
    after_ = test::TreeOf(Root());
    convertedFolder_ = test::TreeOf(Folder());
    // The damaged job is kept aside: the converted state has it, the old does not.
    ASSERT_TRUE(after_.count("Data/Data_0007.Unconverted/Job_0002/Job.Txt"));
  }

  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string Upgraded() const { return UpgradedFolderPath(Root(), kFolder); }
  std::string Replaced() const { return ReplacedFolderPath(Root(), kFolder); }
  void Reset() {
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::FolderTree before_, after_;               // the whole data tree
  test::FolderTree oldFolder_, convertedFolder_;  // the folder alone
  int renames_ = 0;  // of a clean run with the exchange: the last two move the copy beside and swap it in
};

TEST_F(FailedUpgradeSwap, TheAnswerAndTheNextOpeningFollowWhatTheFolderHolds) {
  const int attempts = CurrentRetryPolicy().attempts;
  enum class Answer { Done, Failed, Unsettled };
  enum class Holds {
    Old,               // the folder as it was, nothing beside it
    Converted,         // the converted folder, nothing beside it
    ConvertedOldKept,  // the converted folder, the old one still beside it
    MissingBothKept,   // no folder: the old one and the converted one beside it
  };
  using Install = std::function<void(posix::FaultInjector&)>;
  // Adds the rule at the nth rename (from 0) from the converted copy: the
  // exchange, or in two steps the copy into the folder's place.
  auto atRenameOfCopy = [](int nth, std::function<void(posix::FaultInjector&)> rule) {
    return [nth, rule](posix::FaultInjector& f) {
      f.Before(
          Call::Rename, [&f, rule] { rule(f); }, nth, ".Upgraded");
    };
  };
  const int moveBeside = renames_ - 2;
  const struct Case {
    const char* name;
    bool twoSteps;
    Install install;
    Answer answer;
    Holds holds;
  } cases[] = {
      // Before the swap.
      {"the converted copy cannot be moved beside the folder", false,
       [moveBeside](posix::FaultInjector& f) { f.Fail(Call::Rename, EIO, 1 << 30, moveBeside); },
       Answer::Failed, Holds::Old},
      {"the exchange is refused", false,
       [](posix::FaultInjector& f) { f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Upgraded"); }, Answer::Failed,
       Holds::Old},
      {"the exchange is acknowledged but never made", false,
       [](posix::FaultInjector& f) { f.Pretend(Call::Rename, 1 << 30, 0, ".Upgraded"); }, Answer::Failed,
       Holds::Old},
      // Between the two renames: the folder is put back, or cannot be.
      {"the second rename is refused", true,
       [](posix::FaultInjector& f) { f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Upgraded"); }, Answer::Failed,
       Holds::Old},
      {"the second rename is refused and the folder cannot be put back", true,
       [](posix::FaultInjector& f) {
         f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Upgraded");
         f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Replaced");
       },
       Answer::Unsettled, Holds::MissingBothKept},
      // After the swap.
      {"the look after the exchange fails on every try", false,
       atRenameOfCopy(
           0, [attempts](posix::FaultInjector& f) { f.Fail(Call::Status, EIO, attempts, 0, "Data_0007"); }),
       Answer::Done, Holds::Converted},
      {"the look after the second rename fails on every try", true,
       atRenameOfCopy(
           0, [attempts](posix::FaultInjector& f) { f.Fail(Call::Status, EIO, attempts, 0, "Data_0007"); }),
       Answer::Done, Holds::Converted},
      {"the folder cannot be looked at any more after the exchange", false,
       atRenameOfCopy(0, [](posix::FaultInjector& f) { f.Fail(Call::Status, EIO, 1 << 30, 0, "Data_0007"); }),
       Answer::Unsettled, Holds::ConvertedOldKept},
      {"the old folder cannot be deleted after the swap", false,
       [](posix::FaultInjector& f) { f.Fail(Call::RemoveDirectory, EIO, 1 << 30, 0, ".Upgraded"); },
       Answer::Done, Holds::ConvertedOldKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Answer answer = Answer::Done;
    std::string message;
    {
      posix::FaultInjector faults;
      // The exchange refused as by a file system without it: two renames.
      if (c.twoSteps) faults.Fail(Call::Rename, EINVAL, 1, 0, ".Upgraded");
      c.install(faults);
      try {
        const FolderUpgradeReport report = UpgradeFolder(kVersion, Root(), kFolder, "Shop");
        EXPECT_EQ(report.JobsSetAside.size(), 1u);
      } catch (const FolderUpgradeUnsettled& e) {
        answer = Answer::Unsettled;
        message = e.Message();
      } catch (const KvError& e) {
        answer = Answer::Failed;
        message = e.Message();
      }
    }
    EXPECT_EQ(answer, c.answer) << message;
    const test::FolderTree now = test::TreeOf(Root());
    // Where the old folder is kept after the swap.
    const std::string oldCopy = c.twoSteps ? Replaced() : Upgraded();
    switch (c.holds) {
      case Holds::Old:
        EXPECT_TRUE(now == before_) << test::Differences(before_, now);
        break;
      case Holds::Converted:
        EXPECT_TRUE(now == after_) << test::Differences(after_, now);
        break;
      case Holds::ConvertedOldKept:
        EXPECT_TRUE(test::Unmarked(test::TreeOf(Folder())) == convertedFolder_);
        EXPECT_TRUE(std::filesystem::exists(oldCopy));
        break;
      case Holds::MissingBothKept:
        EXPECT_FALSE(std::filesystem::exists(Folder()));
        EXPECT_TRUE(test::Unmarked(test::TreeOf(Replaced())) == oldFolder_);
        EXPECT_TRUE(test::Unmarked(test::TreeOf(Upgraded())) == convertedFolder_);
        break;
    }
    if (answer == Answer::Unsettled) {
      // Nothing more was moved or deleted, and the message says where the
      // folder as it was is, or that it cannot be seen.
      EXPECT_TRUE(test::Unmarked(test::TreeOf(oldCopy)) == oldFolder_);
      if (c.holds == Holds::MissingBothKept) {
        EXPECT_NE(message.find(Replaced()), std::string::npos) << message;
        EXPECT_NE(message.find(Upgraded()), std::string::npos) << message;
      } else {
        EXPECT_NE(message.find("cannot be seen"), std::string::npos) << message;
      }
    } else if (answer == Answer::Failed) {
      EXPECT_FALSE(message.empty());
    }

    // The next opening of a job settles what is left; an old folder is then
    // upgraded by the next upgrade.
    test::OpenAndCloseJobOne(Root());
    const test::FolderTree opened = test::TreeOf(Root());
    const bool converted = c.holds != Holds::Old;
    EXPECT_TRUE(opened == (converted ? after_ : before_))
        << test::Differences(converted ? after_ : before_, opened);
    if (!converted) {
      UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      EXPECT_TRUE(test::TreeOf(Root()) == after_) << test::Differences(after_, test::TreeOf(Root()));
    }
  }
}

// A swap that ends unsettled tells the jobs it set aside, as a finished
// upgrade does, and keeps their record while an opening cannot settle the
// swap. The opening that settles it keeps them when the folder is the
// converted one and removes them when it is the old one, which still holds
// them.
TEST_F(FailedUpgradeSwap, TheJobsSetAsideAreToldAndTheirRecordStaysUntilTheSwapIsSettled) {
  const std::string record = FolderUpgradeSetAsideRecordPath(Root(), kFolder);
  const std::string keptJob = UnconvertedJobFolderPath(Root(), kFolder, 2, 1);
  // The looks at the converted copy before the exchange; from the last of
  // them on, the exchange is refused and no look at the folder succeeds.
  int looksAtCopy = 0;
  {
    Reset();
    posix::FaultInjector counter;
    bool exchanged = false;
    counter.Watch(Call::Rename, [&](const std::string& path) {
      exchanged = exchanged || path.find(".Upgraded") != std::string::npos;
    });
    counter.Watch(Call::Status, [&](const std::string& path) {
      looksAtCopy += !exchanged && path.find(".Upgraded") != std::string::npos;
    });
    UpgradeFolder(kVersion, Root(), kFolder, "Shop");
  }
  ASSERT_GT(looksAtCopy, 0);
  const struct {
    const char* name;
    bool twoSteps;
    std::function<void(posix::FaultInjector&)> install;
    bool settlesConverted;
  } cases[] = {
      {"no folder, and the old one cannot be put back", true,
       [](posix::FaultInjector& f) {
         f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Upgraded");
         f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Replaced");
       },
       true},
      {"the exchange refused, and the folder cannot be looked at", false,
       [looksAtCopy](posix::FaultInjector& f) {
         f.Before(
             Call::Status,
             [&f] {
               f.Fail(Call::Rename, EIO, 1 << 30, 0, ".Upgraded");
               f.Fail(Call::Status, EIO, 1 << 30, 0, "Data_0007");
             },
             looksAtCopy - 1, ".Upgraded");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    bool unsettled = false;
    {
      posix::FaultInjector faults;
      if (c.twoSteps) faults.Fail(Call::Rename, EINVAL, 1, 0, ".Upgraded");
      c.install(faults);
      try {
        UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      } catch (const FolderUpgradeUnsettled& e) {
        unsettled = true;
        ASSERT_EQ(e.Report().JobsSetAside.size(), 1u);
        EXPECT_EQ(e.Report().JobsSetAside[0].KeptIn, keptJob);
        const std::vector<std::string>& told = e.Report().Messages;
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.back().find("Job Damaged in folder Shop could not be converted"), std::string::npos)
            << told.back();
        EXPECT_NE(told.back().find(keptJob), std::string::npos) << told.back();
        // Where the job stays, not the staging folder that goes.
        EXPECT_EQ(told.back().find(".Upgrading"), std::string::npos) << told.back();
        EXPECT_NE(told.back().find("the item file " + keptJob + "/WwB cannot be read"), std::string::npos)
            << told.back();
      }
    }
    ASSERT_TRUE(unsettled);
    EXPECT_TRUE(std::filesystem::exists(record));
    EXPECT_TRUE(std::filesystem::exists(keptJob + "/Job.Txt"));

    // An opening that cannot settle the swap (what it would rename or
    // remove refuses) says so and leaves the record and the kept job. With
    // the old folder whole in place, only the spare copy beside it stays:
    // the opening goes on, and the jobs, which the folder holds, go.
    {
      posix::FaultInjector faults;
      for (Call call : {Call::Rename, Call::Unlink, Call::RemoveDirectory})
        for (const char* name : {".Upgraded", ".Replaced"}) faults.Fail(call, EIO, 1 << 30, 0, name);
      if (c.settlesConverted)
        EXPECT_THROW(RemoveAbandonedFolderRestore(Root(), kFolder), KvError);
      else
        EXPECT_NO_THROW(RemoveAbandonedFolderRestore(Root(), kFolder));
    }
    EXPECT_EQ(std::filesystem::exists(record), c.settlesConverted);
    EXPECT_EQ(std::filesystem::exists(keptJob + "/Job.Txt"), c.settlesConverted);

    test::OpenAndCloseJobOne(Root());
    const test::FolderTree& settled = c.settlesConverted ? after_ : before_;
    const test::FolderTree now = test::TreeOf(Root());
    EXPECT_TRUE(now == settled) << test::Differences(settled, now);
  }
}

}  // namespace
}  // namespace kv
