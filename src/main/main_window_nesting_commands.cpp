// The main window's nesting commands: Nest Material, which decides what
// kinds of material the job has to nest before it starts the nesting form,
// and Build Buy List from Nested Summary, which chooses or creates the job
// that receives the buy list, runs the generator into it, sorts it and
// offers to open it. The forms themselves belong to the nesting feature.
#include <QApplication>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "main/open_job_form.h"
#include "processing/forms/sorting_engine_form.h"
#include "shared/ask_until_answered.h"
#include "shared/file_folder_ops.h"
#include "shared/forms/busy_state.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/forms/target_job_prompts.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Types 10..12 are plate material; the other types up to 21 are lineal;
// bolts, misc items and main members are not nested.
constexpr int kLastNestableType = 21;

bool IsPlateMaterial(int type) {
  return type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeBarGrating;
}

}  // namespace

void TfrmMain::NestMaterialClick() {
  if (!environment_.nestMaterialForm) return;
  WriteJobFirstIfUnsaved();
  bool plate = false;
  bool lineal = false;
  for (int type = 1; type <= kLastNestableType; ++type) {
    if (openJob_.MaterialLines[static_cast<std::size_t>(type)] == 0) continue;
    (IsPlateMaterial(type) ? plate : lineal) = true;
  }
  if (!plate && !lineal) {
    ShowErrorMessage("This job contains no nestable material items." + DoubleLineBreak +
                     "Nesting cannot be performed.");
    return;
  }
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  if (GetJobProcessingState(openJob_.RootDir, job.Folder.Index, job.Job.Index) == kJobNested &&
      !AskYesNo("This job is already nested.  Do you want to re-nest it?")) {
    return;
  }
  const TTypesToNest kinds = plate && lineal ? TTypesToNest::LinealAndPlate
                             : plate         ? TTypesToNest::PlateOnly
                                             : TTypesToNest::LinealOnly;
  environment_.nestMaterialForm(openJob_, kinds, this);
  activateWindow();
}

void TfrmMain::BuildBuyListfromNestedSummary1Click() {
  if (MainFormGUIDisabled_ || !environment_.buyListGenerator) return;
  WriteJobFirstIfUnsaved();
  MainFormGUIDisabled_ = true;
  QCoreApplication::processEvents();
  DisableFormAndMenusForBusyState(this, ListView1_, Qt::WaitCursor);
  QCoreApplication::processEvents();
  // The window comes back however the command ends.
  struct Restore {
    TfrmMain* window;
    ~Restore() {
      window->EnableMainFormGUI();
      window->MainFormGUIDisabled_ = false;
    }
  } restore{this};

  const TFolderAndJobCombo source = openJob_.Slot(kOpenJobSlot);
  const std::string& root = openJob_.RootDir;
  if (GetJobProcessingState(root, source.Folder.Index, source.Job.Index) != kJobNested) {
    if (AskYesNo("This job is not currently nested.  Since this function relies on the nested summary when "
                 "building the buy list, it can operate only on jobs that have been nested." +
                 DoubleLineBreak + "Would you like to nest the job now?")) {
      NestMaterialClick();
    }
    return;
  }

  TOpenJobDialogSpecs specs;
  specs.DefaultSelectionFolderIndex = source.Folder.Index;
  specs.JobLevel = kSecondJobSlot;
  specs.MustSelectFeetInchesOrJustInchesJob = true;
  specs.NewJobMustBeInFeetInches = true;
  if (!ChooseSecondJob(
          {QStringLiteral("Create Job to Become the Buy List for the Current Job"), QStringLiteral("Next"),
           QStringLiteral(
               "A new job will be created as the buy list for this job.  Click below to select the "
               "folder that will hold the job.  You may also click the \"Create New Folder\" button."),
           QStringLiteral(
               "You must create a new job to receive the stock items that make up the buy list.  Type "
               "a name that's not already being used, and click the \"Next\" button."),
           QStringLiteral("New Job Name:")},
          specs))
    return;

  const TFolderAndJobCombo target = openJob_.Slot(kSecondJobSlot);
  bool generated = false;
  try {
    bool anew = true;
    const std::string order = GetUnsortPath(root, target.Folder.Index, target.Job.Index);
    if (FileExists(order) && FileSizeByName(order) > 0) {
      anew = !AskUntilYesOrNo(
          "The Buy List you have selected to receive the nested results already contains some items.  By "
          "default, "
          "this existing Buy List will be appended.  That means that all of its current items will be "
          "retained, and "
          "the nested results from the current job will now be added to that existing Buy List." +
              DoubleLineBreak +
              "Do you want to append the existing Buy List as described above?  Click Yes to add new items "
              "to the "
              "existing list in that manner.  Click No if you\x92"
              "d rather delete all of the existing items so that "
              "the Buy List is created anew during this session.",
          MessageButton::Yes);
    }
    if (anew)
      CopyJobSettingsFiles(root, source.Folder.Index, source.Job.Index, target.Folder.Index,
                           target.Job.Index);
    generated = environment_.buyListGenerator(openJob_, anew, this);
    if (generated) {
      SortBuyListBySize(TJobToSort{root, target.Folder.Index, target.Job.Index,
                                   openJob_.Shipping.JobUsesNormalPieceMarkScheme},
                        this);
    }
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    generated = false;
  }
  if (!generated) {
    UnlockJob(openJob_.FolderAndJobSlots[kSecondJobSlot], openJob_.JobLockFiles[kSecondJobSlot]);
    return;
  }
  OfferToOpenBuyListJob(openJob_, this);
  const TFolderAndJobCombo& now = openJob_.Slot(kOpenJobSlot);
  if (now.Folder.Index != source.Folder.Index || now.Job.Index != source.Job.Index) AdoptOpenJob();
}

}  // namespace kv
