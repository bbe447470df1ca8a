// The main window's nesting commands: Nest Material, which decides what
// kinds of material the job has to nest before it starts the nesting form,
// and Build Buy List from Nested Summary, whose steps are the nesting
// area's: the window hands in its nest, its Open Job dialog for the job
// that receives the buy list, and the generator.
#include <QApplication>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "main/open_job_form.h"
#include "nesting/forms/buy_list_command_forms.h"
#include "shared/forms/busy_state.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"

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
  SaveIfDirty();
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
  SaveIfDirty();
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

  TBuyListCommandServices services;
  services.nestJob = [this] { NestMaterialClick(); };
  services.chooseBuyListJob = [this] {
    TOpenJobDialogSpecs specs;
    specs.DefaultSelectionFolderIndex = openJob_.Slot(kOpenJobSlot).Folder.Index;
    specs.JobLevel = kSecondJobSlot;
    specs.MustSelectFeetInchesOrJustInchesJob = true;
    specs.NewJobMustBeInFeetInches = true;
    return ChooseSecondJob(
        {QStringLiteral("Create Job to Become the Buy List for the Current Job"), QStringLiteral("Next"),
         QStringLiteral(
             "A new job will be created as the buy list for this job.  Click below to select the "
             "folder that will hold the job.  You may also click the \"Create New Folder\" button."),
         QStringLiteral(
             "You must create a new job to receive the stock items that make up the buy list.  Type "
             "a name that's not already being used, and click the \"Next\" button."),
         QStringLiteral("New Job Name:")},
        specs);
  };
  services.generateBuyList = environment_.buyListGenerator;
  if (RunBuildBuyList(openJob_, services, this)) AdoptOpenJob();
}

}  // namespace kv
