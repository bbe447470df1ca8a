/*
 * Has the user pick an existing job from the reserved inventory folder through the open-job
 * dialog. The two public functions supply the wording and the job slot; SelectInventoryFolderJob
 * sets the restrictions, shows the dialog and reports whether a choice was made.
 */
#include "main/stock_list_chooser.h"

#include "main/open_job_form.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// The reserved folder "Inventory / Prices" that holds the stock lists.
constexpr int kInventoryAndPricesFolder = 9;

struct InventoryJobTexts {
  QString title, folderInstructions, jobInstructions, selectedJobLabel;
};

bool SelectInventoryFolderJob(OpenJob& openJob, const InventoryJobTexts& texts, int jobSlot,
                              QWidget* parent) {
  TOpenJobDialogSpecs specs;
  specs.DefaultSelectionFolderIndex = kInventoryAndPricesFolder;
  specs.DefaultSelectionJobIndex = 0;
  // Zero stands for no choice, so both indexes start there. The final test needs both above zero:
  // folder 9 with job 3 gives true, folder 9 with job 0 gives false.
  specs.UserSelectionFolderIndex = 0;
  specs.UserSelectionJobIndex = 0;
  specs.JobLevel = jobSlot;
  specs.MustCreateNewJob = false;
  specs.MustOpenExistingJob = true;
  specs.StartInInventoryFolder = true;
  specs.InheritPrimaryJobDimensionSystem = false;
  specs.MustSelectFeetInchesOrJustInchesJob = true;
  specs.MustSelectMetricJob = false;
  specs.NewJobMustBeInFeetInches = false;
  {
    TOpenJobForm dialog(openJob, parent);
    dialog.setWindowTitle(texts.title);
    dialog.SetOpenButtonCaption(QStringLiteral("Select"));
    dialog.SetFolderInstructions(texts.folderInstructions);
    dialog.SetJobInstructions(texts.jobInstructions);
    dialog.SetSelectedJobLabel(texts.selectedJobLabel);
    dialog.OpenJobDialogSpecs = specs;
    // The result of exec is not used; the choice is read from the specs alone.
    dialog.exec();
    // Copied out before the block ends, because the dialog and its specs are destroyed there.
    specs = dialog.OpenJobDialogSpecs;
  }
  return specs.UserSelectionFolderIndex > 0 && specs.UserSelectionJobIndex > 0;
}

}  // namespace

bool SelectStockListJob(OpenJob& openJob, const std::string& titleBarCaption, int jobSlot, QWidget* parent) {
  return SelectInventoryFolderJob(
      openJob,
      {AnsiToQString(titleBarCaption),
       QStringLiteral("Stock lists are always contained in the \"Inventory / Prices\" Folder, so there is no "
                      "need to select a Folder below."),
       QStringLiteral("Choose an existing job to use as the source of stocks.  Double clicking a name below "
                      "is the fastest way to do this."),
       QStringLiteral("Stock List:")},
      jobSlot, parent);
}

// Unlike the stock list, the price list has a fixed slot and title, so the caller chooses neither.
bool SelectPriceListJob(OpenJob& openJob, QWidget* parent) {
  return SelectInventoryFolderJob(
      openJob,
      {QStringLiteral("Select Job as Master Price List"),
       QStringLiteral("Price lists are always contained in the \"Inventory / Prices\" Folder, so there is no "
                      "need to select a Folder below."),
       QStringLiteral("Choose an existing job to use as the Master Price List.  Double clicking a name below "
                      "is the fastest way to do this."),
       QStringLiteral("Price List:")},
      kSecondJobSlot, parent);
}

}  // namespace kv
