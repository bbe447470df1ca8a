/*
 * Runs the in-house inventory update behind a modal please-wait window and hands back how it went.
 * ShowInventoryUpdate fills the form's inputs and blocks in exec; the first show starts a one-shot
 * timer, whose handler does the update and then closes the window. The outcome travels in
 * CompletionStatus, which starts as failed and turns to done only when the update has returned and
 * its messages have been shown.
 */
#include "nesting/forms/inventory_update_form.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "nesting/inventory_update.h"
#include "shared/user_messages.h"

namespace kv {

TfrmInventoryUpdate::TfrmInventoryUpdate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmInventoryUpdate"));
  setWindowTitle(QStringLiteral("Inventory Update"));
  setCursor(Qt::WaitCursor);
  setMinimumSize(390, 158);
  auto* label = new QLabel(QStringLiteral("Please wait while the in-house inventory is updated..."), this);
  label->setObjectName(QStringLiteral("Label1"));
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  Timer1_ = new QTimer(this);
  Timer1_->setSingleShot(true);
  connect(Timer1_, &QTimer::timeout, this, &TfrmInventoryUpdate::Timer1Timer);
}

void TfrmInventoryUpdate::showEvent(QShowEvent* event) {
  // A window can get further show events, so the flag keeps the update from being started a second
  // time.
  if (!OnShowEventPreviouslyEncountered) {
    OnShowEventPreviouslyEncountered = true;
    Timer1_->start(300);
  }
  QDialog::showEvent(event);
}

void TfrmInventoryUpdate::Timer1Timer() {
  Timer1_->stop();
  UpdateInventory();
  // reject() does nothing in this class, so done() is what ends exec, on success and on failure
  // alike.
  done(CompletionStatus == kInventoryUpdateDone ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmInventoryUpdate::UpdateInventory() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The update blocks this thread; pending paint events are handled first so that the text is on
  // screen meanwhile.
  QApplication::processEvents();
  try {
    const TInventoryUpdateResult result = UpdateInHouseInventory(
        InventoryDriveAndPath, InHouseInventoryJobFilenameSuffix, StocksFilePath, AskHold);
    // Restored before the messages, which would otherwise stand under the wait cursor.
    QApplication::restoreOverrideCursor();
    // A refused insertion or a stock no longer there is told, not a failure:
    // the rest of the update is in the job.
    if (const std::string text = InventoryInsertionOverflowText(result.OverflowReason); !text.empty())
      ShowErrorMessage(text);
    if (const std::string text = InventoryShortfallText(result.Shortfalls); !text.empty())
      ShowErrorMessage(text);
    CompletionStatus = kInventoryUpdateDone;
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ShowErrorMessage(e.what());
  }
}

int ShowInventoryUpdate(const std::string& inventoryDriveAndPath, const std::string& inHouseSuffix,
                        const std::string& stocksFilePath, const JobHoldCheck& askHold, QWidget* parent) {
  TfrmInventoryUpdate form(parent);
  form.InventoryDriveAndPath = inventoryDriveAndPath;
  form.InHouseInventoryJobFilenameSuffix = inHouseSuffix;
  form.StocksFilePath = stocksFilePath;
  form.AskHold = askHold;
  form.exec();
  return form.CompletionStatus;
}

}  // namespace kv
