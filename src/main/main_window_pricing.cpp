// Estimating > Apply Material Prices: pricing the open job's lines from a
// master price list (automatically) or from prices the user types
// (manually). The run works on the job's files, so the window writes its
// unsaved changes first and reloads the list afterwards, whatever happens.
#include <QApplication>
#include <exception>
#include <functional>
#include <utility>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "main/open_job_form.h"
#include "processing/forms/apply_prices_form.h"
#include "processing/forms/price_job_items_form.h"
#include "processing/forms/sorting_engine_form.h"
#include "processing/pricing_texts.h"
#include "shared/forms/busy_state.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/open_job.h"

namespace kv {
namespace {

constexpr int kInventoryAndPricesFolder = 9;

// Runs its work when the command is left, normally or by an exception.
class CommandCleanup {
 public:
  explicit CommandCleanup(std::function<void()> work) : work_(std::move(work)) {}
  ~CommandCleanup() { work_(); }
  CommandCleanup(const CommandCleanup&) = delete;
  CommandCleanup& operator=(const CommandCleanup&) = delete;

 private:
  std::function<void()> work_;
};

}  // namespace

void TfrmMain::ApplyMaterialPricesToJob(bool AppyingPricesFromMasterPriceList) {
  // 1.
  if (MainFormGUIDisabled_ || openJob_.AnyItemOperationInProgress()) return;
  WriteJobFirstIfUnsaved();

  // 2.
  const std::vector<int> rows = SelectedListRows();
  const int topRow = ListView1_->FirstVisibleRow();
  MainFormGUIDisabled_ = true;
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  ClearListView(ListView1_, false);
  UpdateStatusLabels();
  QCoreApplication::processEvents();

  // 7., on every way out.
  bool priceListLocked = false;
  CommandCleanup cleanup([this, &priceListLocked, rows, topRow] {
    try {
      if (priceListLocked)
        UnlockJob(openJob_.FolderAndJobSlots[kSecondJobSlot], openJob_.JobLockFiles[kSecondJobSlot]);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
    try {
      // Leaves the busy state once the list is back.
      ReloadAndReselect(rows, topRow);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
      EnableMainFormGUI();
    }
    MainFormGUIDisabled_ = false;
  });

  // 3.
  TApplyPricesForm options(this);
  if (AppyingPricesFromMasterPriceList) {
    TOpenJobDialogSpecs specs;
    specs.DefaultSelectionFolderIndex = kInventoryAndPricesFolder;
    specs.DefaultSelectionJobIndex = 0;
    specs.JobLevel = kSecondJobSlot;
    specs.MustOpenExistingJob = true;
    specs.StartInInventoryFolder = true;
    specs.MustSelectFeetInchesOrJustInchesJob = true;
    {
      TOpenJobForm dialog(openJob_, this);
      dialog.setWindowTitle(QStringLiteral("Select Job as Master Price List"));
      dialog.SetOpenButtonCaption(QStringLiteral("Select"));
      dialog.SetFolderInstructions(QStringLiteral(
          "Price lists are always contained in the \"Inventory / Prices\" Folder, so there is no need "
          "to select a Folder below."));
      dialog.SetJobInstructions(QStringLiteral(
          "Choose an existing job to use as the Master Price List.  Double clicking a name below is "
          "the fastest way to do this."));
      dialog.SetSelectedJobLabel(QStringLiteral("Price List:"));
      dialog.OpenJobDialogSpecs = specs;
      dialog.exec();
      specs = dialog.OpenJobDialogSpecs;
    }
    if (specs.UserSelectionFolderIndex <= 0 || specs.UserSelectionJobIndex <= 0) return;
    priceListLocked = true;
    options.exec();
    if (options.Cancel) return;
  }

  // 4.
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  const TFolderAndJobCombo& priceList = openJob_.Slot(kSecondJobSlot);
  TPricingJobs jobs{openJob_.RootDir, job.Folder.Index, job.Job.Index,
                    AppyingPricesFromMasterPriceList ? priceList.Folder.Index : 0,
                    AppyingPricesFromMasterPriceList ? priceList.Job.Index : 0};
  bool canceled = false;
  bool jobWasChanged = false;
  bool priceListWasChanged = false;
  std::string failure;
  {
    TfrmPriceJobItems run(jobs, this);
    run.AppyingPricesFromMasterPriceList = AppyingPricesFromMasterPriceList;
    if (AppyingPricesFromMasterPriceList) {
      run.PriceConfirmationMode = options.PriceConfirmationMode;
      run.UpdateExistingMasterPriceListPrices = options.UpdateExistingMasterPriceListPrices;
      run.AddNewItemsToMasterPriceList = options.AddNewItemsToMasterPriceList;
    } else {
      run.PriceConfirmationMode = TPriceConfirmationMode::OncePerSession;
      run.UpdateExistingMasterPriceListPrices = false;
      run.AddNewItemsToMasterPriceList = false;
    }
    run.exec();
    canceled = run.Canceled;
    jobWasChanged = run.JobWasChanged;
    priceListWasChanged = run.PriceListWasChanged;
    failure = run.FailureText;
  }

  // 5. A run stopped by a file failure says so instead.
  if (!failure.empty())
    ShowErrorMessage(failure);
  else
    ShowInformationMessage(PricingCompletionMessage(canceled, jobWasChanged, priceListWasChanged));

  // 6. The sorted copies follow the new prices, unless the job's nesting
  // result would lose its footing.
  if (jobWasChanged && GetJobProcessingState(openJob_.RootDir, job.Folder.Index, job.Job.Index) != kJobNested)
    SortJobBySizeForReports(TJobToSort{openJob_.RootDir, job.Folder.Index, job.Job.Index,
                                       openJob_.Shipping.JobUsesNormalPieceMarkScheme},
                            this);
  if (priceListWasChanged)
    SortPriceListBySize(TJobToSort{openJob_.RootDir, priceList.Folder.Index, priceList.Job.Index, true},
                        this);
}

}  // namespace kv
