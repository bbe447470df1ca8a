#pragma once
// "Apply Prices to Job Items": the window of a pricing run. 300 ms after it
// first shows it runs the whole run (processing/price_job_items.h) and then
// closes itself. Each question is shown here and waited for in a nested
// event loop, so the program stays painted and no time is spent polling;
// the buttons only answer the question being asked (Cancel also stops the
// run between questions). The window has no close button: it is left
// through its buttons.
#include <QDialog>
#include <QEventLoop>
#include <string>

#include "processing/price_job_items.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kv {

class TfrmPriceJobItems final : public QDialog, private TPricingPrompter {
  Q_OBJECT

 public:
  TfrmPriceJobItems(TPricingJobs jobs, QWidget* parent = nullptr);

  // Set by the caller before showing.
  bool AppyingPricesFromMasterPriceList = false;
  TPriceConfirmationMode PriceConfirmationMode = TPriceConfirmationMode::OncePerSession;
  bool UpdateExistingMasterPriceListPrices = false;
  bool AddNewItemsToMasterPriceList = false;

  // Results.
  bool Canceled = false;
  bool JobWasChanged = false;
  bool PriceListWasChanged = false;
  // The failure that stopped the run early, empty when none; the caller
  // shows it once the window has closed.
  std::string FailureText;

  // Runs the pricing now instead of 300 ms after the window shows.
  void Timer1Timer();

  // Whether a question is waiting for its answer (tests).
  bool WaitingForPrice() const { return waitLoop_.isRunning(); }

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape is the Cancel button.
  void reject() override { btbtnCancelClick(); }

 private:
  TPromptAnswer Ask(const TPricePrompt& prompt) override;
  void ShowWaiting(const std::string& text) override;
  bool KeepGoing() override;

  void LoadGUIWithCurrentPrice(const TPricePrompt& prompt);
  void btbtnAcceptPriceMoveToNextItemClick();
  void btbtnGoBackToPreviousItemOfThisMaterialTypeClick();
  void btbtnCancelClick();
  void Answer(TPromptAction action);

  TPricingJobs jobs_;
  bool OnShowEventPreviouslyEncountered_ = false;
  bool cancelRequested_ = false;
  QEventLoop waitLoop_;
  TPromptAnswer answer_;

  QLabel* lblInstructions_;
  QLabel* Label1_;
  QLineEdit* edtPrice_;
  QLabel* lblPriceUnit_;
  QPushButton* btbtnAcceptPriceMoveToNextItem_;
  QPushButton* btbtnGoBackToPreviousItemOfThisMaterialType_;
  QPushButton* btbtnCancel_;
  QTimer* Timer1_;
};

}  // namespace kv
