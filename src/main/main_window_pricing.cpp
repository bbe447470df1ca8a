// Estimating > Apply Material Prices: pricing the open job's lines from a
// master price list (automatically) or from prices the user types
// (manually); the command's steps are the processing area's. The run works
// on the job's files, so the window writes its unsaved changes first and
// reloads the list afterwards, whatever happens.
#include <QApplication>
#include <exception>
#include <functional>
#include <utility>

#include "main/main_window.h"
#include "main/material_list_view.h"
#include "main/stock_list_chooser.h"
#include "processing/forms/apply_prices_command_forms.h"
#include "shared/forms/busy_state.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "store/open_job.h"

namespace kv {

void TfrmMain::ApplyMaterialPricesToJob(bool AppyingPricesFromMasterPriceList) {
  if (MainFormGUIDisabled_ || openJob_.AnyItemOperationInProgress()) return;
  WriteJobFirstIfUnsaved();

  const std::vector<int> rows = SelectedListRows();
  const int topRow = ListView1_->FirstVisibleRow();
  MainFormGUIDisabled_ = true;
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  ClearListView(ListView1_, false);
  UpdateStatusLabels();
  QCoreApplication::processEvents();

  // On every way out, once the command has let the price list go.
  const ScopeExit cleanup([this, rows, topRow] {
    try {
      // Leaves the busy state once the list is back.
      ReloadAndReselect(rows, topRow);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
      EnableMainFormGUI();
    }
    MainFormGUIDisabled_ = false;
  });

  RunApplyMaterialPrices(
      openJob_, AppyingPricesFromMasterPriceList, [this] { return SelectPriceListJob(openJob_, this); },
      this);
}

}  // namespace kv
