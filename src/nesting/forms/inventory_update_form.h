#pragma once
// The small window that stands while the in-house inventory is updated after
// a nest (nesting/inventory_update.h does the work). It starts the update
// 300 ms after it first shows, tells the user about insertions refused at the
// job's limits and about used stocks that were no longer in the inventory,
// and closes itself. CompletionStatus is 99 until the update has run to its
// end, then 1; an update that fails is shown in an error dialog, leaves the
// inventory job as it was and the status at 99.
#include <QDialog>
#include <string>

#include "store/job_hold_lost.h"

class QTimer;

namespace kv {

constexpr int kInventoryUpdateDone = 1;
constexpr int kInventoryUpdateFailed = 99;

class TfrmInventoryUpdate final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInventoryUpdate(QWidget* parent = nullptr);

  // In: the in-house job's folder directory and job file-name suffix, and
  // the Stocks file of the nest.
  std::string InventoryDriveAndPath;
  std::string InHouseInventoryJobFilenameSuffix;
  std::string StocksFilePath;
  // The ask of this program's hold on the in-house job (OpenJob::SlotHoldCheck).
  JobHoldCheck AskHold;
  int CompletionStatus = kInventoryUpdateFailed;  // out

  // The update, run by the timer; the window closes at its end.
  void Timer1Timer();

  // The window closes only when the update is over.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateInventory();

  bool OnShowEventPreviouslyEncountered = false;
  QTimer* Timer1_;
};

// Shows the window modally over parent and returns its CompletionStatus.
int ShowInventoryUpdate(const std::string& inventoryDriveAndPath, const std::string& inHouseSuffix,
                        const std::string& stocksFilePath, const JobHoldCheck& askHold, QWidget* parent);

}  // namespace kv
