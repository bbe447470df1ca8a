// Build Buy List from Nested Summary without the main window: the command's
// steps scripted on real job files, their order, the offer to nest a job
// that is not nested, what a Cancel at each step leaves, appending to a buy
// list that has lines, one that cannot be read, and a failure while the buy
// list is built.
#include "nesting/buy_list_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "processing/sorting_fixtures.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/helpers/open_job_slots.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kJob = 6;
constexpr int kBuyListJob = 7;

class ScriptedSteps final : public TBuyListCommandSteps {
 public:
  explicit ScriptedSteps(OpenJob& openJob) : openJob_(openJob) {}

  void NestJob() override { calls.push_back("nest"); }
  bool ChooseBuyListJob() override {
    calls.push_back("choose");
    if (!chooseJob) return false;
    EXPECT_TRUE(test::ChooseJobIntoSlot(openJob_, kSecondJobSlot, kFolder, kBuyListJob));
    openJob_.FolderAndJobSlots[kSecondJobSlot].Job.Name = "Steel Order";
    if (afterChoice) afterChoice();
    return true;
  }
  bool GenerateBuyList(bool createAnew) override {
    calls.push_back(createAnew ? "generate anew" : "generate behind its lines");
    if (failIn == "generate") throw KvError("Linnest_0006 is damaged.");
    return generate;
  }
  void OfferToOpenBuyList() override {
    calls.push_back("offer");
    buyListLockedAtOffer = JobIsLocked(openJob_.RootDir, kFolder, kBuyListJob);
    if (openBuyList) openJob_.FolderAndJobSlots[kOpenJobSlot].Job.Index = kBuyListJob;
  }

  bool chooseJob = true;
  bool generate = true;
  bool openBuyList = false;
  std::string failIn;
  // Runs once the buy-list job is chosen and held.
  std::function<void()> afterChoice;

  std::vector<std::string> calls;
  bool buyListLockedAtOffer = false;

 private:
  OpenJob& openJob_;
};

class BuyListCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OpenJobInFolder(job_, root_.Path(), kFolder, kJob);
    WriteEmptyJobTypes(root_.Path(), kFolder, kJob, 'E');
    WriteDefaultSequence(root_.Path(), kFolder, kJob, ToFixedChars<kSequenceWidth>("Q1"));
    job_.Shipping.JobUsesNormalPieceMarkScheme = false;
  }

  void MarkNested() { test::WriteFileBytes(LengthNestingResultFileName(root_.Path(), kFolder, kJob), "n"); }
  // The buy-list job with one line already, from an earlier run.
  void WriteBuyListLines() {
    test::WriteSortJob(root_.Path(), kFolder, kBuyListJob, {test::SortLine(kTypeW, "", 2, 7680, 1200, 260)});
  }
  bool SettingsCopied() const {
    return FileExists(GetDefaultSequencePath(root_.Path(), kFolder, kBuyListJob)).Present();
  }
  // Neither held by the command nor named in slot 2.
  void ExpectBuyListJobFree() {
    EXPECT_FALSE(JobIsLocked(root_.Path(), kFolder, kBuyListJob));
    EXPECT_EQ(job_.Slot(kSecondJobSlot).Job.Index, 0);
  }

  test::TempFolder root_;
  test::ScriptedUserMessages messages_;
  OpenJob job_;
};

// The generation writes the buy list sorted, as one change
// (buy_list_files.h): no sort follows it.
TEST_F(BuyListCommandTest, ANestedJobGoesFromChoiceThroughGenerationToTheOffer) {
  MarkNested();
  ScriptedSteps steps(job_);
  EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"choose", "generate anew", "offer"}));
  EXPECT_TRUE(messages_.Texts().empty());
  EXPECT_TRUE(SettingsCopied()) << "a new buy list takes the nested job's settings";
  EXPECT_TRUE(steps.buyListLockedAtOffer) << "the offer may open it";
}

TEST_F(BuyListCommandTest, OpeningTheBuyListIsHandedBackToTheCaller) {
  MarkNested();
  ScriptedSteps steps(job_);
  steps.openBuyList = true;
  EXPECT_TRUE(BuildBuyListFromNestedSummary(job_, steps));
}

TEST_F(BuyListCommandTest, AJobThatIsNotNestedIsOfferedANestInstead) {
  for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
    ScriptedSteps steps(job_);
    messages_.Clear();
    messages_.Answer(answer);
    EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
    EXPECT_EQ(steps.calls,
              answer == MessageButton::Yes ? std::vector<std::string>{"nest"} : std::vector<std::string>{});
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0],
              "This job is not currently nested.  Since this function relies on the nested summary when "
              "building the buy list, it can operate only on jobs that have been nested.\r\n\r\n"
              "Would you like to nest the job now?");
  }
}

TEST_F(BuyListCommandTest, ACancelAtEitherStepLeavesTheBuyListJobFree) {
  MarkNested();
  struct Case {
    bool chooseJob;
    std::vector<std::string> calls;
    bool settingsCopied;
  } cases[] = {
      {false, {"choose"}, false},
      {true, {"choose", "generate anew"}, true},
  };
  for (const Case& c : cases) {
    ScriptedSteps steps(job_);
    steps.chooseJob = c.chooseJob;
    steps.generate = false;
    EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
    EXPECT_EQ(steps.calls, c.calls);
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_EQ(SettingsCopied(), c.settingsCopied);
    ExpectBuyListJobFree();
  }
}

TEST_F(BuyListCommandTest, ABuyListWithLinesIsAppendedOrMadeAnewAsTheUserSays) {
  MarkNested();
  WriteBuyListLines();
  for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
    std::filesystem::remove(GetDefaultSequencePath(root_.Path(), kFolder, kBuyListJob));
    ScriptedSteps steps(job_);
    messages_.Clear();
    messages_.Answer(answer);
    BuildBuyListFromNestedSummary(job_, steps);
    const bool append = answer == MessageButton::Yes;
    EXPECT_EQ(steps.calls, (std::vector<std::string>{
                               "choose", append ? "generate behind its lines" : "generate anew", "offer"}));
    EXPECT_EQ(SettingsCopied(), !append) << "an appended buy list keeps its own settings";
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(
        messages_.Texts()[0].rfind(
            "The Buy List you have selected to receive the nested results already contains some items.", 0),
        0u);
    UnlockJob(job_.FolderAndJobSlots[kSecondJobSlot], job_.JobLockFiles[kSecondJobSlot]);
  }
}

// A buy list whose entry order cannot be read is neither appended to nor
// made anew without the user's word: the failure is shown naming the file.
TEST_F(BuyListCommandTest, ABuyListThatCannotBeLookedAtIsNeitherAppendedNorReplaced) {
  MarkNested();
  WriteBuyListLines();
  const std::string order = GetUnsortPath(root_.Path(), kFolder, kBuyListJob);
  test::FakeSleeper sleeper;
  for (const int lookThatWorks : {0, 1}) {
    ScriptedSteps steps(job_);
    messages_.Clear();
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Status, EIO, 1 << 30, lookThatWorks, FileNameOfPath(order));
      EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
    }
    EXPECT_EQ(steps.calls, std::vector<std::string>{"choose"}) << lookThatWorks;
    ASSERT_EQ(messages_.Shown().size(), 1u) << lookThatWorks;
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_NE(messages_.Shown()[0].text.find(order), std::string::npos) << messages_.Shown()[0].text;
    ExpectBuyListJobFree();
  }
}

// Another member of the shop's group renames the buy list job's folder away
// once it is chosen and puts at its name a link to a folder of theirs where
// the job has lines: theirs are not taken as its lines (nobody is asked to
// append to them), and the run says the folder is not the job's.
TEST_F(BuyListCommandTest, AMembersLinkAtTheBuyListJobsFolderGetsNoneOfTheirLinesTakenAsItsOwn) {
  MarkNested();
  test::TempFolder theirs;
  test::WriteSortJob(theirs.Path(), kFolder, kBuyListJob, {test::SortLine(kTypeW, "", 2, 7680, 1200, 260)});
  const std::string theirOrder = GetUnsortPath(theirs.Path(), kFolder, kBuyListJob);
  const std::string theirLines = test::ReadFileBytes(theirOrder);
  ScriptedSteps steps(job_);
  const std::string below = "Data/" + FileNameOfPath(GetFolderDirectory(root_.Path(), kFolder));
  steps.afterChoice = [&] { test::PutMembersLink(root_.Path(), below, theirs.Path()); };
  EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
  EXPECT_EQ(steps.calls, std::vector<std::string>{"choose"});
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_NE(messages_.Shown()[0].text.find("The job's folder " + GetFolderDirectory(root_.Path(), kFolder)),
            std::string::npos)
      << messages_.Shown()[0].text;
  EXPECT_EQ(test::ReadFileBytes(theirOrder), theirLines);
}

TEST_F(BuyListCommandTest, AFailureWhileTheBuyListIsBuiltIsShownAndLetsItsJobGo) {
  MarkNested();
  struct Case {
    std::string failIn;
    std::string message;
    std::vector<std::string> calls;
  } cases[] = {
      {"generate", "Linnest_0006 is damaged.", {"choose", "generate anew"}},
  };
  for (const Case& c : cases) {
    ScriptedSteps steps(job_);
    steps.failIn = c.failIn;
    messages_.Clear();
    EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
    EXPECT_EQ(steps.calls, c.calls) << "no offer to open it";
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.Shown()[0].text, c.message);
    ExpectBuyListJobFree();
  }
}

// The buy list's job is written only while this program holds it: once its
// hold was lost (its lock file let go, as smbnetfs may let it go unseen) and
// another user took the job, nothing is written into it, the user is told
// why, and the other user's hold stands.
TEST_F(BuyListCommandTest, ABuyListJobHeldByAnotherUserIsNotWrittenInto) {
  MarkNested();
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "a buy list with lines" : "a new buy list");
    if (appended) WriteBuyListLines();
    const auto entryOrder = [&] {
      const std::string path = GetUnsortPath(root_.Path(), kFolder, kBuyListJob);
      return FileExists(path).Present() ? test::ReadFileBytes(path) : std::string("(none)");
    };
    const std::string before = entryOrder();
    FileVariable other(FileKind::Untyped);
    ScriptedSteps steps(job_);
    steps.afterChoice = [&] {
      CloseFileIgnoringErrors(job_.JobLockFiles[kSecondJobSlot]);
      ASSERT_TRUE(LockJob(root_.Path(), kFolder, kBuyListJob, other));
    };
    messages_.Clear();
    if (appended) messages_.Answer(MessageButton::Yes);
    EXPECT_FALSE(BuildBuyListFromNestedSummary(job_, steps));
    EXPECT_EQ(steps.calls, std::vector<std::string>{"choose"});
    ASSERT_FALSE(messages_.Texts().empty());
    EXPECT_EQ(messages_.Texts().back(), TargetJobHoldLostText("Steel Order"));
    EXPECT_FALSE(SettingsCopied());
    EXPECT_EQ(entryOrder(), before);
    EXPECT_EQ(job_.Slot(kSecondJobSlot).Job.Index, 0);
    EXPECT_TRUE(JobIsLocked(root_.Path(), kFolder, kBuyListJob)) << "the other user's hold stands";
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = kBuyListJob;
    UnlockJob(record, other);
  }
}

}  // namespace
}  // namespace kv
