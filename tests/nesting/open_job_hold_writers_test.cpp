// The writers of the open job's files beside its save, each as the Nest
// Material dialog runs it on a job held by this program: the sort's results
// (a job not yet sorted is sorted before it is nested), a nesting result
// (its engine on a thread of its own, the hold lost before the run or while
// the engine works) and a settings file (the plate-nesting values loaded
// from the defaults). While the job is held each writes; once the hold was
// lost (its lock file let go, as a look that found it lost leaves it) each
// writes nothing, keeping every byte of the job's folder, and the user is
// told why, once, in the words of what that writer was about to write: a
// nest or a load of the defaults is no save of the job's lines.
#include <gtest/gtest.h>

#include <QObject>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "nesting/forms/nest_material_form.h"
#include "nesting/forms/nesting_engine_form.h"
#include "nesting/forms/plate_nesting_values_form.h"
#include "nesting/nest_run_fixture.h"
#include "shared/file_name_of_path.h"
#include "shared/forms/queued_call.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/open_job.h"
#include "support/event_loop_wait.h"
#include "support/fake_sleeper.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

constexpr int kNestWaitMs = 60000;
constexpr const char* kJobName = "Beams";

// The job on disk, open and held in slot 1 as the program holds it.
struct HeldJob {
  HeldJob() {
    job.Write({Beam("B1", 3, 10 * kNestFoot), Beam("B2", 2, 7 * kNestFoot),
               Plate("p1", 4, 12 * kNestInch, 24 * kNestInch)});
    open.RootDir = job.root.Path();
    TFolderAndJobCombo& slot = open.FolderAndJobSlots[kOpenJobSlot];
    slot.Folder.Index = kNestFolder;
    slot.Job.Index = kNestJob;
    slot.Job.Name = kJobName;
    EXPECT_TRUE(LockJob(open.RootDir, kNestFolder, kNestJob, open.JobLockFiles[kOpenJobSlot],
                        open.JobLockMarks[kOpenJobSlot]));
  }
  ~HeldJob() { UnlockJob(open.FolderAndJobSlots[kOpenJobSlot], open.JobLockFiles[kOpenJobSlot]); }
  void LoseHold() { CloseFileIgnoringErrors(open.JobLockFiles[kOpenJobSlot]); }

  NestJobOnDisk job;
  OpenJob open;
};

template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TNestMaterialServices Services() {
  TNestMaterialServices services;
  services.processorCount = 1;
  services.startTag = "4711";
  services.engines = DefaultNestingEngines();
  services.engines.WorkStepsPerSecond = 1000;
  return services;
}

// Begin Nest in the Nest Material dialog on the job's lengths, the run left
// with Ok when it ran to its end. A job not yet sorted is sorted first.
void NestLengths(HeldJob& held, const TNestMaterialServices& services) {
  TNestMaterialForm form(held.open, services);
  form.TypesToNest = TTypesToNest::LinealOnly;
  form.show();
  ModalSteps steps;
  steps.Then("frmNestingEngine", [](QWidget* w) {
    auto* run = qobject_cast<TfrmNestingEngine*>(w);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return run->RunEnded() || !run->isVisible(); }, kNestWaitMs));
    if (run->isVisible()) Find<QPushButton>(w, "btbtnOk")->click();
  });
  Find<QPushButton>(&form, "btnBeginNest")->click();
}

// The engine lets go of the hold on the GUI thread while it works, before
// its result is written.
void NestLengthsLosingTheHoldMeanwhile(HeldJob& held, bool lose) {
  TNestMaterialServices services = Services();
  QObject gui;
  if (lose) {
    services.engines.Length = [real = services.engines.Length, &held, &gui](
                                  const TLengthNestingRunInput& input,
                                  const TLengthNestingRunControl& control) {
      std::promise<void> letGo;
      std::future<void> gone = letGo.get_future();
      QueueCall(&gui, [&] {
        held.LoseHold();
        letGo.set_value();
      });
      gone.wait();
      return real(input, control);
    };
  }
  NestLengths(held, services);
}

// Load Defaults in the plate-nesting values the Nest Material dialog opens.
void LoadPlateNestingDefaults(HeldJob& held) {
  TNestMaterialForm form(held.open, Services());
  form.show();
  ModalSteps steps;
  steps.Then("frmPlateNestingValues", [](QWidget* w) {
    auto* values = qobject_cast<TfrmPlateNestingValues*>(w);
    ASSERT_NE(values, nullptr);
    values->tmrLoadPlateNestingValuesAtFormStartupTimer();
    values->btnLoadDefaultsClick();
    values->close();
  });
  Find<QPushButton>(&form, "btnPlateNestingParameters")->click();
  ASSERT_TRUE(WaitUntil([&] { return steps.Done(); }, kNestWaitMs));
  Find<QPushButton>(&form, "btnCancel")->click();
}

struct Row {
  const char* writer;
  // The hold is let go of while the writer works, not before it starts.
  bool lostWhileWorking;
  std::function<void(HeldJob&)> prepare;
  std::function<void(HeldJob&, bool loseWhileWorking)> write;
  // A file of the job the writer writes.
  std::function<std::string(const HeldJob&)> written;
  // What the user is told once the hold was lost.
  JobWrite told;
};

// The names of the files that came, went or changed.
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) changed.push_back(name);
  return changed;
}

std::string PieceTotals(const HeldJob& held) {
  return GetItemQuantitiesPath(GetFolderDirectory(held.open.RootDir, kNestFolder),
                               GetJobFileSuffix(kNestJob));
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"the sort's results", false, [](HeldJob&) {},
       [](HeldJob& held, bool) { NestLengths(held, Services()); }, PieceTotals, JobWrite::Nest},
      {"a nesting result", false, [](HeldJob& held) { held.job.Sort(); },
       [](HeldJob& held, bool) { NestLengths(held, Services()); },
       [](const HeldJob& held) { return held.job.LengthResult(); }, JobWrite::Nest},
      {"a nesting result, the hold lost while the engine works", true, [](HeldJob& held) { held.job.Sort(); },
       NestLengthsLosingTheHoldMeanwhile, [](const HeldJob& held) { return held.job.LengthResult(); },
       JobWrite::Nest},
      {"a settings file", false,
       [](HeldJob& held) {
         // Defaults that differ from the job's own plates, written through
         // another job of the folder.
         TPlateNestingValues defaults;
         StockPlateRecord sheet;
         sheet.mattype = kTypePlate;
         sheet.quantity = 7;
         sheet.descrip1 = 12;
         sheet.descrip2 = 60 * kNestInch;
         sheet.length = 120 * kNestInch;
         sheet.grade = 50;
         defaults.Plates = {sheet};
         defaults.AbsoluteLongestStock = 30 * kNestFoot;
         defaults.PreferredLongestStock = 10 * kNestFoot;
         WritePlateNestingValues(held.open.RootDir, kNestFolder, kNestJob + 1, defaults, true);
       },
       [](HeldJob& held, bool) { LoadPlateNestingDefaults(held); },
       [](const HeldJob& held) { return PlateStockFileName(held.open.RootDir, kNestFolder, kNestJob); },
       JobWrite::Defaults},
  };
  return rows;
}

TEST(OpenJobHoldWriters, EachWriterWritesWhileTheJobIsHeldAndNothingOnceItsHoldWasLost) {
  for (const Row& row : Rows()) {
    for (const bool lost : {false, true}) {
      SCOPED_TRACE(std::string(row.writer) + (lost ? ", the hold lost" : ", the hold standing"));
      FakeSleeper sleeper;
      ScriptedUserMessages messages;
      HeldJob held;
      row.prepare(held);
      const std::string written = row.written(held);
      const std::map<std::string, std::string> before = held.job.FolderFiles();
      const std::string writtenBefore = before.count(FileNameOfPath(written)) != 0
                                            ? before.at(FileNameOfPath(written))
                                            : std::string("(none)");
      if (lost && !row.lostWhileWorking) held.LoseHold();

      row.write(held, lost);

      const std::vector<std::string> told = messages.Texts();
      const auto toldHoldLost = std::count(told.begin(), told.end(), JobHoldLostText(kJobName, row.told));
      // Nothing speaks of a save, or of lines to copy, that no one asked for.
      for (const std::string& text : told) {
        EXPECT_EQ(text.find("was not saved"), std::string::npos) << text;
        EXPECT_EQ(text.find("clipboard"), std::string::npos) << text;
      }
      if (lost) {
        EXPECT_EQ(ChangedFiles(before, held.job.FolderFiles()), std::vector<std::string>{});
        EXPECT_EQ(toldHoldLost, 1);
        EXPECT_TRUE(held.open.HoldLost());
      } else {
        ASSERT_TRUE(FileExists(written).Present()) << written;
        EXPECT_NE(ReadFileBytes(written), writtenBefore);
        EXPECT_EQ(toldHoldLost, 0);
        EXPECT_FALSE(held.open.HoldLost());
      }
    }
  }
}

}  // namespace
}  // namespace kv::test
