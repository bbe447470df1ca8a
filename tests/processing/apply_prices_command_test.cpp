// Estimating > Apply Material Prices without the main window: the command's
// steps scripted on real job files, their order, what a Cancel at each
// dialog leaves, what the run's outcome decides, and the price list let go
// on every way out.
#include "processing/apply_prices_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/sorting_fixtures.h"
#include "store/helpers/open_job_slots.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// The job and the price list differ in both folder and number, so a pair of swapped fields in
// TPricingJobs shows up when the four numbers are compared.
constexpr int kJobFolder = 1;
constexpr int kJob = 6;
constexpr int kListFolder = 9;
constexpr int kList = 2;

// Stands in for the dialogs, the pricing run and the sorts. Each step appends its name to calls
// before doing anything else, so even a step that refuses or throws is on record. It keeps a
// reference to the test's OpenJob, which therefore has to outlive it.
class ScriptedSteps final : public TApplyPricesSteps {
 public:
  explicit ScriptedSteps(OpenJob& openJob) : openJob_(openJob) {}

  bool ChoosePriceList() override {
    calls.push_back("price list");
    if (!choosePriceList) return false;
    // The return value only says whether a list was chosen. Which list it is travels through slot
    // 2 of the shared open job, where the command has to pick up its folder and number.
    EXPECT_TRUE(test::ChooseJobIntoSlot(openJob_, kSecondJobSlot, kListFolder, kList));
    return true;
  }
  bool ChooseOptions(TPricingRunOptions& options) override {
    calls.push_back("options");
    if (!acceptOptions) return false;
    // Both values differ from those the manual run is expected to use (OncePerSession and false),
    // so finding them in runOptions proves that the dialog's answer reached the run.
    options.PriceConfirmationMode = TPriceConfirmationMode::Always;
    options.UpdateExistingMasterPriceListPrices = true;
    return true;
  }
  TPricingOutcome RunPricing(const TPricingJobs& jobs, const TPricingRunOptions& options) override {
    calls.push_back("run");
    runJobs = jobs;
    runOptions = options;
    // The lock has to be sampled here, in the middle of the run: once the command has returned the
    // list is free again, and a later look could not tell whether it was ever held.
    priceListLockedDuringRun = JobIsLocked(openJob_.RootDir, kListFolder, kList);
    // Thrown after the arguments are recorded, so a failing run still leaves "run" as the last
    // entry in calls.
    if (runFails) throw std::runtime_error("disk gone");
    return outcome;
  }
  void SortJobForReports(const TJobToSort& job) override {
    calls.push_back("sort job");
    // Both sorts append to the same vector, so its order is the order of sorting; the names in
    // calls tell which of the two steps was used.
    sorted.push_back(job);
  }
  void SortPriceList(const TJobToSort& priceList) override {
    calls.push_back("sort price list");
    sorted.push_back(priceList);
  }

  bool choosePriceList = true;
  bool acceptOptions = true;
  bool runFails = false;
  // In order: cancelled, job items changed, price list changed, error text. The default is a run
  // that finished and changed both, which makes both sorts due.
  TPricingOutcome outcome{false, true, true, {}};

  std::vector<std::string> calls;
  TPricingJobs runJobs;
  TPricingRunOptions runOptions;
  bool priceListLockedDuringRun = false;
  std::vector<TJobToSort> sorted;

 private:
  OpenJob& openJob_;
};

class ApplyPricesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both jobs are real files under one root, with a single line each. Only the first is opened
    // here; the price list enters slot 2 when ChoosePriceList runs.
    test::WriteSortJob(root_.Path(), kJobFolder, kJob, {test::SortLine(kTypeW, "a", 1, 3840, 1200, 260)});
    test::WriteSortJob(root_.Path(), kListFolder, kList, {test::SortLine(kTypeW, "p", 1, 7680, 1200, 260)});
    test::OpenJobInFolder(job_, root_.Path(), kJobFolder, kJob);
    // Set to false because the price list is sorted with true: a command that passed one fixed
    // value for both sorts would fail.
    job_.Shipping.JobUsesNormalPieceMarkScheme = false;
  }
  // The price list is neither held by the command nor named in slot 2.
  void ExpectPriceListFree() {
    // The lock and the slot are checked apart, since clearing the slot numbers alone would leave
    // the list locked, and dropping the lock alone would leave it named. An index of 0 means the
    // slot is empty.
    EXPECT_FALSE(JobIsLocked(root_.Path(), kListFolder, kList));
    EXPECT_EQ(job_.Slot(kSecondJobSlot).Folder.Index, 0);
    EXPECT_EQ(job_.Slot(kSecondJobSlot).Job.Index, 0);
  }

  test::TempFolder root_;
  test::ScriptedUserMessages messages_;
  OpenJob job_;
};

TEST_F(ApplyPricesCommandTest, TheAutomaticRunChoosesThenPricesThenSortsWhatChanged) {
  ScriptedSteps steps(job_);
  messages_.AnswerAllWithDefault();
  ApplyMaterialPrices(job_, true, steps);

  EXPECT_EQ(steps.calls,
            (std::vector<std::string>{"price list", "options", "run", "sort job", "sort price list"}));
  EXPECT_TRUE(steps.priceListLockedDuringRun);
  EXPECT_EQ(steps.runJobs.DataRoot, root_.Path());
  EXPECT_EQ((std::vector<int>{steps.runJobs.JobFolder, steps.runJobs.JobNumber, steps.runJobs.PriceListFolder,
                              steps.runJobs.PriceListJob}),
            (std::vector<int>{kJobFolder, kJob, kListFolder, kList}));
  // The options as the dialog left them, for the automatic run.
  EXPECT_TRUE(steps.runOptions.AppyingPricesFromMasterPriceList);
  EXPECT_EQ(steps.runOptions.PriceConfirmationMode, TPriceConfirmationMode::Always);
  EXPECT_TRUE(steps.runOptions.UpdateExistingMasterPriceListPrices);
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{"The pricing operation is complete."}));
  // The job sorts with its own piece-mark scheme, the price list as a plain list.
  ASSERT_EQ(steps.sorted.size(), 2u);
  EXPECT_EQ(steps.sorted[0].FolderNumber, kJobFolder);
  EXPECT_EQ(steps.sorted[0].JobNumber, kJob);
  EXPECT_FALSE(steps.sorted[0].NormalPieceMarkScheme);
  EXPECT_EQ(steps.sorted[1].FolderNumber, kListFolder);
  EXPECT_EQ(steps.sorted[1].JobNumber, kList);
  EXPECT_TRUE(steps.sorted[1].NormalPieceMarkScheme);
  ExpectPriceListFree();
}

// In the first case the command stops before any list is in slot 2. In the second the list is
// already chosen when the options are refused, so the command has to undo that choice itself.
// Neither case may show a message.
TEST_F(ApplyPricesCommandTest, ACancelAtEitherDialogPricesNothingAndLetsThePriceListGo) {
  struct Case {
    bool choosePriceList;
    std::vector<std::string> calls;
  } cases[] = {
      {false, {"price list"}},
      {true, {"price list", "options"}},
  };
  for (const Case& c : cases) {
    ScriptedSteps steps(job_);
    steps.choosePriceList = c.choosePriceList;
    steps.acceptOptions = false;
    ApplyMaterialPrices(job_, true, steps);
    EXPECT_EQ(steps.calls, c.calls);
    EXPECT_TRUE(messages_.Texts().empty());
    ExpectPriceListFree();
  }
}

// Neither dialog is shown, so the options checked below are the ones the command sets up by
// itself, and the list numbers stay 0.
TEST_F(ApplyPricesCommandTest, TheManualRunAsksForNoListAndConfirmsEachItemOnce) {
  ScriptedSteps steps(job_);
  steps.outcome = {false, true, false, {}};
  messages_.AnswerAllWithDefault();
  ApplyMaterialPrices(job_, false, steps);
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"run", "sort job"}));
  EXPECT_EQ(steps.runJobs.PriceListFolder, 0);
  EXPECT_EQ(steps.runJobs.PriceListJob, 0);
  EXPECT_FALSE(steps.runOptions.AppyingPricesFromMasterPriceList);
  EXPECT_EQ(steps.runOptions.PriceConfirmationMode, TPriceConfirmationMode::OncePerSession);
  EXPECT_FALSE(steps.runOptions.UpdateExistingMasterPriceListPrices);
  EXPECT_FALSE(steps.runOptions.AddNewItemsToMasterPriceList);
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{"The pricing operation is complete."}));
}

// Each case takes the automatic path through both dialogs and varies only what the run reports,
// plus whether the job is nested. A cancelled or failed run still sorts whatever it had changed by
// then.
TEST_F(ApplyPricesCommandTest, TheRunsOutcomeDecidesTheMessageAndTheSorts) {
  struct Case {
    const char* name;
    TPricingOutcome outcome;
    bool nested;
    MessageKind kind;
    std::string message;
    std::vector<std::string> sorts;
  } cases[] = {
      {"nothing changed",
       {false, false, false, {}},
       false,
       MessageKind::Information,
       "The pricing operation is complete.",
       {}},
      {"cancelled after pricing job items",
       {true, true, false, {}},
       false,
       MessageKind::Information,
       "You have canceled the pricing operation.  Job items for which you changed prices before canceling "
       "will keep their new prices.",
       {"sort job"}},
      {"a nested job keeps its sorted copy",
       {false, true, true, {}},
       true,
       MessageKind::Information,
       "The pricing operation is complete.",
       {"sort price list"}},
      {"a file failure is shown instead, and what changed is sorted",
       {false, true, false, "Cannot write the item file."},
       false,
       MessageKind::Error,
       "Cannot write the item file.",
       {"sort job"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string nestResult = LengthNestingResultFileName(root_.Path(), kJobFolder, kJob);
    // The nesting result file is what makes the job count as nested. The outcome of that case
    // reports changed job items, yet only the price list may be sorted.
    if (c.nested) test::WriteFileBytes(nestResult, "nested");
    ScriptedSteps steps(job_);
    steps.outcome = c.outcome;
    messages_.Clear();
    messages_.AnswerAllWithDefault();
    ApplyMaterialPrices(job_, true, steps);
    // Skips "price list", "options" and "run", which come first here because both dialogs accept.
    // What is left are the sorts; fewer than three calls would put the start beyond the end.
    const std::vector<std::string> sorts(steps.calls.begin() + 3, steps.calls.end());
    EXPECT_EQ(sorts, c.sorts);
    // Exactly one message: a failure's text takes the place of the completion message and is not
    // added to it.
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, c.kind);
    EXPECT_EQ(messages_.Shown()[0].text, c.message);
    ExpectPriceListFree();
    // The root is shared by all cases, so a result file left behind would make the next one nested
    // as well. Where no file was written, remove just returns false.
    std::filesystem::remove(nestResult);
  }
}

TEST_F(ApplyPricesCommandTest, AFailureRaisedByAStepStillLetsThePriceListGo) {
  ScriptedSteps steps(job_);
  steps.runFails = true;
  // The exception reaches the caller unchanged and no message is shown, so the price list has to
  // be released while the stack unwinds, not by a statement after the run.
  EXPECT_THROW(ApplyMaterialPrices(job_, true, steps), std::runtime_error);
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"price list", "options", "run"}));
  EXPECT_TRUE(messages_.Texts().empty());
  ExpectPriceListFree();
}

}  // namespace
}  // namespace kv
