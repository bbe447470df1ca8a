#include "main/stock_list_chooser.h"

#include "main/open_job_form.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// The reserved folder "Inventory / Prices" that holds the stock lists.
constexpr int kInventoryAndPricesFolder = 9;

}  // namespace

bool SelectStockListJob(OpenJob& openJob, const std::string& titleBarCaption, int jobSlot, QWidget* parent) {
  TOpenJobDialogSpecs specs;
  specs.DefaultSelectionFolderIndex = kInventoryAndPricesFolder;
  specs.DefaultSelectionJobIndex = 0;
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
    dialog.setWindowTitle(AnsiToQString(titleBarCaption));
    dialog.SetOpenButtonCaption(QStringLiteral("Select"));
    dialog.SetFolderInstructions(QStringLiteral(
        "Stock lists are always contained in the \"Inventory / Prices\" Folder, so there is no need to "
        "select a Folder below."));
    dialog.SetJobInstructions(QStringLiteral(
        "Choose an existing job to use as the source of stocks.  Double clicking a name below is the "
        "fastest way to do this."));
    dialog.SetSelectedJobLabel(QStringLiteral("Stock List:"));
    dialog.OpenJobDialogSpecs = specs;
    dialog.exec();
    specs = dialog.OpenJobDialogSpecs;
  }
  return specs.UserSelectionFolderIndex > 0 && specs.UserSelectionJobIndex > 0;
}

}  // namespace kv
