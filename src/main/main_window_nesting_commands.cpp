// The main window's nesting commands, whose steps are the nesting area's:
// Nest Material starts the nesting form on the kinds of material the job
// has to nest, and Build Buy List from Nested Summary gets the window's
// nest, its Open Job dialog for the job that receives the buy list, and the
// generator.
#include <QApplication>
#include <optional>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "main/open_job_form.h"
#include "nesting/forms/buy_list_command_forms.h"
#include "nesting/nest_material_command.h"
#include "shared/forms/busy_state.h"
#include "shared/scope_exit.h"

namespace kv {

void TfrmMain::NestMaterialClick() {
  if (!environment_.nestMaterialForm) return;
  WriteJobFirstIfUnsaved();
  const std::optional<TTypesToNest> kinds = KindsToNest(openJob_);
  if (!kinds) return;
  environment_.nestMaterialForm(openJob_, *kinds, this);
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
  const ScopeExit restore([this] {
    EnableMainFormGUI();
    MainFormGUIDisabled_ = false;
  });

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
