// The Nest Material dialog and the run it starts, offscreen, on a job on
// disk with fakes for the inventory settings and the inventory update: the
// dialog's opening state, the stock-list jobs it holds and releases, the two
// engines side by side or one after the other under fixed work budgets, the
// inventory update and its error, and an abort or an error that leaves the
// job as it was.
#include "nesting/forms/nest_material_form.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "nesting/forms/nesting_engine_form.h"
#include "nesting/nest_run_fixture.h"
#include "shared/date_time.h"
#include "shared/kv_error.h"
#include "store/job_locks.h"
#include "support/event_loop_wait.h"
#include "support/fake_sleeper.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

using S = TInventorySource;

template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// A nest runs on its engines' threads here, for real: a minute at most.
constexpr int kNestWaitMs = 60000;

// What the progress window showed when its run ended.
struct RunSeen {
  bool ended = false;
  bool aborted = false;
  std::int64_t lengthSeconds = 0;
  std::int64_t plateSeconds = 0;
  QString overallTime;
  bool clickOkShown = false;
};

class NestMaterialFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    job.Write({Beam("B1", 3, 10 * kNestFoot), Beam("B2", 2, 7 * kNestFoot),
               Plate("p1", 4, 12 * kNestInch, 24 * kNestInch),
               Plate("p2", 2, 20 * kNestInch, 30 * kNestInch)});
    job.Sort();
    job.WriteStockJob(kInHouseJob, {Beam("", 4, 32 * kNestFoot)});
    job.WriteStockJob(kSupplierJob, {Beam("", 9, 25 * kNestFoot)});
    openJob.RootDir = job.root.Path();
    TFolderAndJobCombo& open = openJob.FolderAndJobSlots[kOpenJobSlot];
    open.Folder.Index = kNestFolder;
    open.Job.Index = kNestJob;
    // Held as the program holds the job it opened: the nest asks.
    ASSERT_TRUE(LockJob(openJob.RootDir, kNestFolder, kNestJob, openJob.JobLockFiles[kOpenJobSlot],
                        openJob.JobLockMarks[kOpenJobSlot]));
    services.processorCount = 4;
    services.startTag = "4711";
    services.engines = DefaultNestingEngines();
    services.engines.WorkStepsPerSecond = 1000;
  }
  void TearDown() override {
    ReleaseStockListSlotsOf(openJob);
    UnlockJob(openJob.FolderAndJobSlots[kOpenJobSlot], openJob.JobLockFiles[kOpenJobSlot]);
  }
  static void ReleaseStockListSlotsOf(OpenJob& j) {
    for (int slot : {kSecondJobSlot, kSupplierStockSlot})
      UnlockJob(j.FolderAndJobSlots[static_cast<std::size_t>(slot)],
                j.JobLockFiles[static_cast<std::size_t>(slot)]);
  }

  // Inventory settings that choose the stock jobs the source needs and the
  // given removal choices; cancelled while cancelSettings is set.
  void FakeInventorySettings(bool remove) {
    services.editInventorySettings = [this, remove](OpenJob& j, TInventoryChoices& choices, QWidget*) {
      ++settingsShown;
      if (cancelSettings) return false;
      const auto hold = [&](int slot, int stockJob) {
        auto& record = j.FolderAndJobSlots[static_cast<std::size_t>(slot)];
        record.Folder.Index = kStockFolder;
        record.Job.Index = stockJob;
        EXPECT_TRUE(
            LockJob(j.RootDir, kStockFolder, stockJob, j.JobLockFiles[static_cast<std::size_t>(slot)]));
      };
      const S source = choices.InventorySource;
      if (source == S::SupplierStock) {
        hold(kSecondJobSlot, kSupplierJob);
      } else {
        hold(kSecondJobSlot, kInHouseJob);
        if (source == S::InHouseInventoryThenSupplierStock) hold(kSupplierStockSlot, kSupplierJob);
      }
      choices.RemoveInHouseStocks = remove;
      choices.InventoryAddBackMode =
          remove ? TInventoryAddBackMode::InHouseDropsOnly : TInventoryAddBackMode::NoDrops;
      choices.MinDropLengthToAddBack = 0;
      return true;
    };
  }

  // The dialog as the main window shows it: Begin Nest, then the run.
  void BeginNestAndEndRunWithOk(ModalSteps& steps, RunSeen& seen) {
    steps.Then("NestMaterialForm", [](QWidget* w) { Find<QPushButton>(w, "btnBeginNest")->click(); });
    EndRunWithOk(steps, seen);
  }

  // The progress window, once its run has ended: what it shows, then Ok.
  void EndRunWithOk(ModalSteps& steps, RunSeen& seen) {
    steps.Then("frmNestingEngine", [&seen](QWidget* w) {
      auto* run = qobject_cast<TfrmNestingEngine*>(w);
      ASSERT_NE(run, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return run->RunEnded() || !run->isVisible(); }, kNestWaitMs));
      seen.ended = run->RunEnded();
      seen.aborted = run->AbortedNest();
      seen.lengthSeconds = run->TotalLengthNestingSeconds();
      seen.plateSeconds = run->TotalPlateNestingSeconds();
      seen.overallTime = Find<QLabel>(w, "lblOverallTime")->text();
      seen.clickOkShown = Find<QLabel>(w, "lblClickOkToExit")->isVisibleTo(w);
      if (run->isVisible()) Find<QPushButton>(w, "btbtnOk")->click();
    });
  }

  bool Locked(int stockJob) const { return JobIsLocked(job.root.Path(), kStockFolder, stockJob); }

  FakeSleeper sleeper;
  ScriptedUserMessages messages;
  NestJobOnDisk job;
  OpenJob openJob;
  TNestMaterialServices services;
  int settingsShown = 0;
  bool cancelSettings = false;
};

TEST_F(NestMaterialFormTest, OpensOnTheKindsTheJobHoldsAndTheCoresTheMachineHas) {
  struct Case {
    TTypesToNest kinds;
    int processors;
    int cores;  // 1: the cores group is hidden
  };
  for (const Case c : {Case{TTypesToNest::LinealOnly, 1, 1}, Case{TTypesToNest::PlateOnly, 2, 1},
                       Case{TTypesToNest::LinealAndPlate, 4, 3}, Case{TTypesToNest::LinealAndPlate, 8, 3},
                       Case{TTypesToNest::LinealOnly, 3, 2}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kinds)) + " on " + std::to_string(c.processors));
    services.processorCount = c.processors;
    FakeInventorySettings(false);  // as the program hands them in
    TNestMaterialForm form(openJob, services);
    form.TypesToNest = c.kinds;
    form.show();
    const bool plateOnly = c.kinds == TTypesToNest::PlateOnly;
    EXPECT_EQ(Find<QRadioButton>(&form, "rbLinealOnly")->isChecked(), c.kinds == TTypesToNest::LinealOnly);
    EXPECT_EQ(Find<QRadioButton>(&form, "rbPlateOnly")->isChecked(), plateOnly);
    EXPECT_EQ(Find<QRadioButton>(&form, "rbLinealAndPlate")->isChecked(),
              c.kinds == TTypesToNest::LinealAndPlate);
    // Only a job of both kinds may narrow them.
    const bool both = c.kinds == TTypesToNest::LinealAndPlate;
    EXPECT_EQ(Find<QRadioButton>(&form, "rbLinealOnly")->isEnabled(),
              both || c.kinds == TTypesToNest::LinealOnly);
    EXPECT_EQ(Find<QRadioButton>(&form, "rbPlateOnly")->isEnabled(), both || plateOnly);
    EXPECT_EQ(Find<QRadioButton>(&form, "rbStandardStocks")->isEnabled(), !plateOnly);
    EXPECT_EQ(Find<QRadioButton>(&form, "rbStandardStocks")->isChecked(), !plateOnly);
    // Every inventory source may be chosen for lineal material; standard
    // stocks, chosen at the start, need no settings.
    for (const char* source : {"rbInHouseInventory", "rbSupplierStock", "rbInHouseInventoryThenSupplierStock",
                               "rbInHouseInventoryThenStandardStocks"}) {
      EXPECT_EQ(Find<QRadioButton>(&form, source)->isEnabled(), !plateOnly) << source;
    }
    EXPECT_FALSE(Find<QPushButton>(&form, "btnInventorySettings")->isEnabled());
    EXPECT_EQ(settingsShown, 0);
    EXPECT_TRUE(Find<QPushButton>(&form, "btnBeginNest")->isEnabled());
    EXPECT_EQ(Find<QGroupBox>(&form, "grpbxCPUCoreManagement")->isVisibleTo(&form), c.cores > 1);
    EXPECT_EQ(Find<QSpinBox>(&form, "spnedtCPUCores")->maximum(), c.cores);
    EXPECT_EQ(form.NumThreads(), c.cores);
    EXPECT_TRUE(Find<QLabel>(&form, "lblCoreInfo")
                    ->text()
                    .startsWith(QStringLiteral("Nesting can utilize up to %1 CPU cores.").arg(c.cores)));
    EXPECT_EQ(form.IntensityLevel(), 3);
  }
}

TEST_F(NestMaterialFormTest, StockListJobsAreHeldOnlyWhileTheirSourceIsChosen) {
  FakeInventorySettings(false);
  TNestMaterialForm form(openJob, services);
  form.TypesToNest = TTypesToNest::LinealAndPlate;
  form.show();
  auto* beginNest = Find<QPushButton>(&form, "btnBeginNest");
  // Choosing an inventory source opens the settings at once; cancelled, no
  // job is chosen and the nest cannot begin.
  cancelSettings = true;
  Find<QRadioButton>(&form, "rbInHouseInventory")->click();
  EXPECT_EQ(settingsShown, 1);
  EXPECT_FALSE(beginNest->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(&form, "btnInventorySettings")->isEnabled());
  cancelSettings = false;
  Find<QPushButton>(&form, "btnInventorySettings")->click();
  EXPECT_EQ(settingsShown, 2);
  EXPECT_TRUE(beginNest->isEnabled());
  EXPECT_TRUE(Locked(kInHouseJob));
  // A plate-only nest lets the stock list go.
  Find<QRadioButton>(&form, "rbPlateOnly")->click();
  EXPECT_FALSE(Locked(kInHouseJob));
  EXPECT_EQ(openJob.Slot(kSecondJobSlot).Job.Index, 0);
  EXPECT_FALSE(Find<QRadioButton>(&form, "rbStandardStocks")->isEnabled());
  EXPECT_TRUE(beginNest->isEnabled());
  // Back to both kinds: standard stocks; then two stock lists, and Cancel.
  Find<QRadioButton>(&form, "rbLinealAndPlate")->click();
  EXPECT_TRUE(Find<QRadioButton>(&form, "rbStandardStocks")->isChecked());
  Find<QRadioButton>(&form, "rbInHouseInventoryThenSupplierStock")->click();
  EXPECT_EQ(form.Choices().InventorySource, S::InHouseInventoryThenSupplierStock);
  EXPECT_TRUE(beginNest->isEnabled());
  EXPECT_TRUE(Locked(kInHouseJob));
  EXPECT_TRUE(Locked(kSupplierJob));
  Find<QPushButton>(&form, "btnCancel")->click();
  EXPECT_FALSE(Locked(kInHouseJob));
  EXPECT_FALSE(Locked(kSupplierJob));
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

// Both engines start and wait for each other: with three cores they meet;
// one after the other the plate engine starts only after the length engine
// has ended. The work budgets are counted in search steps, so the seconds
// are the same on any machine.
TEST_F(NestMaterialFormTest, WithThreeCoresBothEnginesRunAtOnceAndTheNestTakesAsLongAsTheLongerOne) {
  for (const int processors : {4, 1}) {
    SCOPED_TRACE(std::to_string(processors) + " processors");
    DeleteJobNestingResults(job.root.Path(), kNestFolder, kNestJob);
    const bool sideBySide = processors == 4;
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool met = false;
    std::atomic<bool> lengthEnded{false};
    std::atomic<bool> plateStartedAfterLength{false};
    const auto arrive = [&] {
      std::unique_lock lock(m);
      ++started;
      cv.notify_all();
      if (sideBySide) met = cv.wait_for(lock, std::chrono::seconds(20), [&] { return started == 2; });
    };
    const TNestingEngines real = DefaultNestingEngines();
    services.processorCount = processors;
    services.engines.Length = [&](const TLengthNestingRunInput& input,
                                  const TLengthNestingRunControl& control) {
      arrive();
      auto result = real.Length(input, control);
      lengthEnded = true;
      return result;
    };
    services.engines.Plate = [&](const TPlateNestingRunInput& input, const NestingRunControl& control) {
      plateStartedAfterLength = lengthEnded.load();
      arrive();
      return real.Plate(input, control);
    };
    RunSeen seen;
    {
      ModalSteps steps;
      BeginNestAndEndRunWithOk(steps, seen);
      ShowNestMaterialForm(openJob, TTypesToNest::LinealAndPlate, nullptr, services);
    }
    ASSERT_TRUE(seen.ended);
    EXPECT_FALSE(seen.aborted);
    EXPECT_EQ(met, sideBySide);
    EXPECT_EQ(plateStartedAfterLength.load(), !sideBySide);
    const std::int64_t overall =
        sideBySide ? std::max(seen.lengthSeconds, seen.plateSeconds) : seen.lengthSeconds + seen.plateSeconds;
    EXPECT_EQ(seen.overallTime.toStdString(),
              "Total Length- and Plate-Nesting processing time: " +
                  DurationText(static_cast<std::int32_t>(overall), true, false));
    EXPECT_TRUE(seen.clickOkShown);
    EXPECT_TRUE(FileExists(job.LengthResult()).Present());
    EXPECT_TRUE(FileExists(job.PlateResult()).Present());
    EXPECT_TRUE(messages.Shown().empty());
  }
}

// What the progress window says while both engines are mid-type and once
// they have ended: the type being nested, the gauge and its description,
// the group, the passes, each engine's totals and time, the overall figures,
// the caption and the buttons. The fake engines wait mid-type until the
// window has been read.
TEST_F(NestMaterialFormTest, TheProgressWindowTellsEachStageInItsOwnWords) {
  std::atomic<bool> finish{false};
  services.engines.Length = [&](const TLengthNestingRunInput&, const TLengthNestingRunControl& control) {
    using E = TLengthNestingProgress::Event;
    control.Progress({E::TypeStarted, 15, 40, 0, 0, 0, 0});
    control.Progress({E::GroupStarted, 15, 40, 0, 12, 0, 0});
    control.Progress({E::ItemsNested, 15, 40, 10, 12, 0, 0});
    while (!finish.load() && !control.AbortRequested()) std::this_thread::yield();
    TLengthNestingRunResult result;
    result.Seconds = 3725;
    result.Outcome.Passes = 1234567;
    return result;
  };
  services.engines.Plate = [&](const TPlateNestingRunInput&, const NestingRunControl& control) {
    control.Progress({11, 3, 8, 5, 0});
    while (!finish.load() && !control.Aborted()) std::this_thread::yield();
    PlateNestingOutcome outcome;
    outcome.Seconds = 59;
    outcome.SearchSteps = 2500;
    return outcome;
  };
  struct Shown {
    const char* widget;
    QString text;
  };
  const std::vector<Shown> running = {
      {"lblMaterialTypeLengthNesting", "Material Type now being nested: Square/Rectangular Tubes"},
      {"lblGaugeDescriptionLengthNesting",
       "Overall progress for a total of 40 Square/Rectangular Tubes to nest: "},
      {"lblNumSimilarItemsLengthNesting",
       "Number of similar (all same section size) Sq/Rect Tubes now being nested:  12"},
      {"lblOptimizationPassesForThisSectionSizeLengthNesting",
       "Passes through optimization engine (for this section size):"},
      {"lblOptimizationCountLengthNesting", "1"},
      {"lblMaterialTypePlateNesting", "Material Type now being nested: Checkered Plates"},
      {"lblGaugeDescriptionPlateNesting", "Overall progress for a total of 8 Checkered Plates to nest: "},
      {"lblNumSimilarItemsPlateNesting",
       "Number of similar (all same section size) Chk Plates now being nested:  5"},
      {"lblOptimizationCountPlateNesting", "1"},
      {"btnMinimize", "Minimize Until Nest Finishes"},
  };
  const std::vector<Shown> ended = {
      {"lblNestingIsCompleteLengthNesting", "The Length-Nesting process is now complete."},
      {"lblTotalOptimizationPassesLengthNesting",
       "Total passes through the optimization engine for all section sizes: 1,234,567"},
      {"lblTotalNestingTimeLengthNesting", "Length-Nesting processing time: 1 Hour, 2 Minutes, 5 Seconds"},
      {"lblNestingIsCompletePlateNesting", "The Plate-Nesting process is now complete."},
      {"lblTotalOptimizationPassesPlateNesting",
       "Total passes through the optimization engine for all section sizes: 2,500"},
      {"lblTotalNestingTimePlateNesting", "Plate-Nesting processing time: 59 Seconds"},
      {"lblOverallPasses",
       "Total optimization passes through the Length- and Plate-Nesting Modules: 1,237,067"},
      {"lblOverallTime", "Total Length- and Plate-Nesting processing time: 1 Hour, 2 Minutes, 5 Seconds"},
      {"lblClickOkToExit", "Click Ok to exit..."},
  };
  const auto expectShown = [](QWidget* w, const std::vector<Shown>& texts) {
    for (const Shown& shown : texts) {
      QWidget* child = Find<QWidget>(w, shown.widget);
      ASSERT_NE(child, nullptr);
      EXPECT_TRUE(child->isVisibleTo(w)) << shown.widget;
      if (auto* label = qobject_cast<QLabel*>(child)) {
        EXPECT_EQ(label->text(), shown.text) << shown.widget;
      }
      if (auto* button = qobject_cast<QPushButton*>(child)) {
        EXPECT_EQ(button->text(), shown.text) << shown.widget;
      }
    }
  };
  bool minimizedWhileRunning = false;
  bool restoredAtTheEnd = false;
  {
    ModalSteps steps;
    steps.Then("NestMaterialForm", [](QWidget* w) { Find<QPushButton>(w, "btnBeginNest")->click(); });
    steps.Then("frmNestingEngine", [&](QWidget* w) {
      auto* run = qobject_cast<TfrmNestingEngine*>(w);
      ASSERT_NE(run, nullptr);
      // The engines end however this step ends.
      struct Finish {
        std::atomic<bool>& flag;
        ~Finish() { flag = true; }
      } guard{finish};
      ASSERT_TRUE(WaitUntil(
          [&] {
            return Find<QLabel>(w, "lblNumSimilarItemsLengthNesting")
                       ->text()
                       .endsWith(QStringLiteral("  12")) &&
                   Find<QLabel>(w, "lblNumSimilarItemsPlateNesting")->text().endsWith(QStringLiteral("  5"));
          },
          kNestWaitMs));
      expectShown(w, running);
      EXPECT_EQ(Find<QProgressBar>(w, "RzProgressStatusLengthNesting")->value(), 25);
      EXPECT_EQ(Find<QProgressBar>(w, "RzProgressStatusPlateNesting")->value(), 37);
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Material Nesting Now in Progress..."));
      EXPECT_FALSE(Find<QPushButton>(w, "btbtnOk")->isEnabled());
      EXPECT_TRUE(Find<QPushButton>(w, "btbtnCancel")->isEnabled());
      Find<QPushButton>(w, "btnMinimize")->click();
      minimizedWhileRunning = w->isMinimized();
      finish = true;
      ASSERT_TRUE(WaitUntil([&] { return run->RunEnded(); }, kNestWaitMs));
      restoredAtTheEnd = !w->isMinimized();
      expectShown(w, ended);
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Material Nesting Complete"));
      EXPECT_TRUE(Find<QPushButton>(w, "btbtnOk")->isEnabled());
      EXPECT_FALSE(Find<QPushButton>(w, "btbtnCancel")->isEnabled());
      EXPECT_FALSE(Find<QPushButton>(w, "btnMinimize")->isEnabled());
      Find<QPushButton>(w, "btbtnOk")->click();
    });
    ShowNestMaterialForm(openJob, TTypesToNest::LinealAndPlate, nullptr, services);
  }
  EXPECT_TRUE(minimizedWhileRunning);
  EXPECT_TRUE(restoredAtTheEnd);
  EXPECT_TRUE(messages.Shown().empty());
}

// Before its run has ended the window offers no Ok: the nest cannot be left
// as if it had finished.
TEST_F(NestMaterialFormTest, OkEndsOnlyAFinishedRun) {
  TfrmNestingEngine run({job.root.Path(), kNestFolder, kNestJob}, services.engines, "4711", true);
  run.show();  // the run starts 300 ms later
  auto* ok = Find<QPushButton>(&run, "btbtnOk");
  EXPECT_FALSE(ok->isEnabled());
  run.btbtnOkClick();
  EXPECT_TRUE(run.isVisible());
  EXPECT_EQ(run.result(), 0);
}

// The nest asks for the inventory update; its status decides whether the
// in-house job is sorted afterwards. The stock lists are released and the
// Stocks file removed either way.
TEST_F(NestMaterialFormTest, TheInventoryUpdateRunsOnTheStocksFileAndItsStatusDecidesTheSort) {
  FakeInventorySettings(true);
  // The in-house job is not sorted until a successful update sorts it.
  for (const int status : {99, 1}) {
    SCOPED_TRACE(status);
    std::string drive, suffix, stocks;
    bool stocksThere = false;
    services.updateInventory = [&](const std::string& d, const std::string& s, const std::string& f,
                                   const JobHoldCheck&, QWidget*) {
      drive = d;
      suffix = s;
      stocks = f;
      stocksThere = FileExists(f).Present();
      return status;
    };
    if (status != 1) messages.Answer(MessageButton::Ok);
    TNestMaterialForm form(openJob, services);
    form.TypesToNest = TTypesToNest::LinealOnly;
    form.show();
    Find<QRadioButton>(&form, "rbInHouseInventory")->click();
    ASSERT_TRUE(Locked(kInHouseJob));
    RunSeen seen;
    {
      ModalSteps steps;
      EndRunWithOk(steps, seen);
      Find<QPushButton>(&form, "btnBeginNest")->click();
    }
    EXPECT_TRUE(seen.ended);
    EXPECT_EQ(drive, GetFolderDirectory(job.root.Path(), kStockFolder));
    EXPECT_EQ(suffix, "_0001");
    EXPECT_EQ(stocks, BuildStocksFileName(GetFolderDirectory(job.root.Path(), kNestFolder), "4711", "_0005"));
    EXPECT_TRUE(stocksThere);
    EXPECT_EQ(GetJobProcessingState(job.root.Path(), kStockFolder, kInHouseJob) == kJobSorted, status == 1);
    if (status != 1) {
      EXPECT_EQ(messages.Texts().back(),
                "The Inventory update operation has terminated with an error status.");
    }
    EXPECT_FALSE(Locked(kInHouseJob));
    EXPECT_EQ(openJob.Slot(kSecondJobSlot).Job.Index, 0);
    // Nothing would read it again: a failed update does not leave it behind.
    EXPECT_FALSE(FileExists(stocks).Present());
  }
}

// Cancel answered No goes on; Yes stops the plate engine, which was still
// running when the length engine had written its result and Stocks file,
// and everything the nest wrote is removed: the job's folder is as it was.
TEST_F(NestMaterialFormTest, AbortAnsweredYesRemovesTheResultsAndTheStocksFileAndLeavesTheJobAsItWas) {
  FakeInventorySettings(true);
  bool updated = false;
  services.updateInventory = [&](const std::string&, const std::string&, const std::string&,
                                 const JobHoldCheck&, QWidget*) {
    updated = true;
    return 1;
  };
  const TNestingEngines real = DefaultNestingEngines();
  std::atomic<bool> plateSawAbort{false};
  services.engines.Plate = [&](const TPlateNestingRunInput& input, const NestingRunControl& control) {
    while (!control.Aborted()) std::this_thread::yield();
    const PlateNestingOutcome outcome = real.Plate(input, control);
    plateSawAbort = outcome.Aborted;
    return outcome;
  };
  TNestMaterialForm form(openJob, services);
  form.TypesToNest = TTypesToNest::LinealAndPlate;
  form.show();
  Find<QRadioButton>(&form, "rbInHouseInventory")->click();
  const auto before = job.FolderFiles();
  const std::string stocks =
      BuildStocksFileName(GetFolderDirectory(job.root.Path(), kNestFolder), "4711", "_0005");
  bool stocksWritten = false;
  bool wentOnAfterNo = false;
  bool closedItself = false;
  {
    ModalSteps steps;
    steps.Then("frmNestingEngine", [&](QWidget* w) {
      auto* run = qobject_cast<TfrmNestingEngine*>(w);
      ASSERT_TRUE(WaitUntil(
          [&] { return Find<QLabel>(w, "lblNestingIsCompleteLengthNesting")->isVisibleTo(w); }, kNestWaitMs));
      stocksWritten = FileExists(stocks).Present() && FileExists(job.LengthResult()).Present();
      messages.Answer(MessageButton::No);
      Find<QPushButton>(w, "btbtnCancel")->click();
      QCoreApplication::processEvents();
      wentOnAfterNo = !run->RunEnded() && run->isVisible();
      messages.Answer(MessageButton::Yes);
      Find<QPushButton>(w, "btbtnCancel")->click();
      closedItself = WaitUntil([&] { return !w->isVisible(); }, kNestWaitMs);
    });
    Find<QPushButton>(&form, "btnBeginNest")->click();
  }
  EXPECT_TRUE(stocksWritten);
  EXPECT_TRUE(wentOnAfterNo);
  EXPECT_TRUE(closedItself);
  EXPECT_TRUE(plateSawAbort.load());
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>(2, "Are you sure you want to abort the nesting process?")));
  EXPECT_FALSE(FileExists(stocks).Present());
  EXPECT_FALSE(FileExists(job.LengthResult()).Present());
  EXPECT_FALSE(FileExists(job.PlateResult()).Present());
  EXPECT_EQ(job.FolderFiles(), before);
  EXPECT_FALSE(updated);
  EXPECT_FALSE(Locked(kInHouseJob));
}

// An error in an engine, or a limit it meets, is reported with a Cancel
// button and aborts the nest; the other engine stops, nothing is kept.
TEST_F(NestMaterialFormTest, AnEngineErrorOrLimitAbortsTheWholeNest) {
  const TNestingEngines real = DefaultNestingEngines();
  struct Case {
    bool plateThrows;
    std::string message;
  };
  for (const Case& c : {Case{true, NestingErrorText("The disk is full.")}, Case{false, "Too many stocks."}}) {
    SCOPED_TRACE(c.message);
    messages.Clear();
    services.engines = DefaultNestingEngines();
    services.engines.WorkStepsPerSecond = 1000;
    if (c.plateThrows) {
      services.engines.Plate = [](const TPlateNestingRunInput&,
                                  const NestingRunControl&) -> PlateNestingOutcome {
        throw KvError("The disk is full.");
      };
    } else {
      services.engines.Length = [](const TLengthNestingRunInput&, const TLengthNestingRunControl&) {
        TLengthNestingRunResult result;
        result.Outcome.Aborted = true;
        result.Outcome.AbortMessage = "Too many stocks.";
        return result;
      };
    }
    messages.Answer(MessageButton::Cancel);
    RunSeen seen;
    {
      ModalSteps steps;
      BeginNestAndEndRunWithOk(steps, seen);
      ShowNestMaterialForm(openJob, TTypesToNest::LinealAndPlate, nullptr, services);
    }
    EXPECT_TRUE(seen.aborted);
    ASSERT_FALSE(messages.Shown().empty());
    EXPECT_EQ(messages.Shown().front().text, c.message);
    EXPECT_EQ(messages.Shown().front().buttons, std::vector<MessageButton>{MessageButton::Cancel});
    EXPECT_FALSE(FileExists(job.LengthResult()).Present());
    EXPECT_FALSE(FileExists(job.PlateResult()).Present());
    // The job is sorted again after an error.
    EXPECT_EQ(GetJobProcessingState(job.root.Path(), kNestFolder, kNestJob), kJobSorted);
  }
}

}  // namespace
}  // namespace kv::test
