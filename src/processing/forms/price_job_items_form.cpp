/*
 * Runs a pricing run from inside a modal window and acts as the prompter that the run calls back.
 * The first showing starts a one-shot timer, whose handler builds the run and stays inside it
 * until it ends. Meanwhile the run comes back through Ask, ShowWaiting and KeepGoing. Ask blocks
 * in waitLoop_ until a button handler stores a reply through Answer, so both sides share answer_
 * and cancelRequested_. The result fields are filled just before the window closes.
 */
#include "processing/forms/price_job_items_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "shared/forms/qt_text.h"

namespace kv {

TfrmPriceJobItems::TfrmPriceJobItems(TPricingJobs jobs, QWidget* parent)
    : QDialog(parent), jobs_(std::move(jobs)) {
  setObjectName(QStringLiteral("frmPriceJobItems"));
  setWindowTitle(QStringLiteral("Apply Prices to Job Items"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  lblInstructions_ = new QLabel(this);
  lblInstructions_->setObjectName(QStringLiteral("lblInstructions"));
  lblInstructions_->setWordWrap(true);
  lblInstructions_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInstructions_->setMinimumSize(560, 300);

  Label1_ = new QLabel(QStringLiteral("Current Price:"), this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  edtPrice_ = new QLineEdit(this);
  edtPrice_->setObjectName(QStringLiteral("edtPrice"));
  lblPriceUnit_ = new QLabel(this);
  lblPriceUnit_->setObjectName(QStringLiteral("lblPriceUnit"));
  auto* priceRow = new QHBoxLayout;
  priceRow->addWidget(Label1_);
  priceRow->addWidget(edtPrice_);
  priceRow->addWidget(lblPriceUnit_);
  priceRow->addStretch();

  btbtnAcceptPriceMoveToNextItem_ = new QPushButton(QStringLiteral("Accept Price / Move to Next Item"), this);
  btbtnAcceptPriceMoveToNextItem_->setObjectName(QStringLiteral("btbtnAcceptPriceMoveToNextItem"));
  btbtnAcceptPriceMoveToNextItem_->setDefault(true);
  btbtnGoBackToPreviousItemOfThisMaterialType_ =
      new QPushButton(QStringLiteral("Go Back to Previous Item"), this);
  btbtnGoBackToPreviousItemOfThisMaterialType_->setObjectName(
      QStringLiteral("btbtnGoBackToPreviousItemOfThisMaterialType"));
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel Rest of Pricing Operation"), this);
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btbtnAcceptPriceMoveToNextItem_);
  buttons->addWidget(btbtnGoBackToPreviousItemOfThisMaterialType_);
  buttons->addWidget(btbtnCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInstructions_, 1);
  layout->addLayout(priceRow);
  layout->addLayout(buttons);

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);
  Timer1_->setInterval(300);
  connect(Timer1_, &QTimer::timeout, this, &TfrmPriceJobItems::Timer1Timer);

  connect(btbtnAcceptPriceMoveToNextItem_, &QPushButton::clicked, this,
          &TfrmPriceJobItems::btbtnAcceptPriceMoveToNextItemClick);
  connect(edtPrice_, &QLineEdit::returnPressed, this,
          &TfrmPriceJobItems::btbtnAcceptPriceMoveToNextItemClick);
  connect(btbtnGoBackToPreviousItemOfThisMaterialType_, &QPushButton::clicked, this,
          &TfrmPriceJobItems::btbtnGoBackToPreviousItemOfThisMaterialTypeClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmPriceJobItems::btbtnCancelClick);

  // Nothing can be accepted or gone back to until the first question is loaded. Cancel stays
  // enabled, and a click before the timer fires is remembered in cancelRequested_.
  btbtnAcceptPriceMoveToNextItem_->setEnabled(false);
  btbtnGoBackToPreviousItemOfThisMaterialType_->setEnabled(false);
}

void TfrmPriceJobItems::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can get more than one show event; the flag keeps a later one from starting a second
  // run.
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  Timer1_->start();
}

void TfrmPriceJobItems::Timer1Timer() {
  // When this is called directly after showing, the pending shot must be dropped, or it would fire
  // inside the run's event processing and start another.
  Timer1_->stop();
  TPricingRunOptions options;
  options.AppyingPricesFromMasterPriceList = AppyingPricesFromMasterPriceList;
  options.PriceConfirmationMode = PriceConfirmationMode;
  options.UpdateExistingMasterPriceListPrices = UpdateExistingMasterPriceListPrices;
  options.AddNewItemsToMasterPriceList = AddNewItemsToMasterPriceList;
  TPricingRun run(jobs_, options, *this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    run.ApplyPrices();
  } catch (const std::exception& e) {
    // The run stops; what was written stays, and the window closes with the
    // results as they stand.
    FailureText = e.what();
  }
  QApplication::restoreOverrideCursor();
  // cancelRequested_ is included because a click may come after the run last asked about it.
  Canceled = run.Canceled || cancelRequested_;
  JobWasChanged = run.JobWasChanged;
  PriceListWasChanged = run.PriceListWasChanged;
  if (!UpdateExistingMasterPriceListPrices && !AddNewItemsToMasterPriceList) PriceListWasChanged = false;
  // The window closes as accepted even after a cancel or a failure, so the caller has to look at
  // Canceled and FailureText. Calling reject() here would only request a cancel.
  done(QDialog::Accepted);
}

TPromptAnswer TfrmPriceJobItems::Ask(const TPricePrompt& prompt) {
  // Once cancelled, later questions are answered at once without being shown.
  if (cancelRequested_) return {TPromptAction::Cancel, {}};
  // Override cursors stack: the arrow covers the run's wait cursor while the user types, and the
  // restore below brings the wait cursor back.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  LoadGUIWithCurrentPrice(prompt);
  btbtnGoBackToPreviousItemOfThisMaterialType_->setEnabled(prompt.GoBackEnabled);
  // Preset so that a loop ended by something other than Answer counts as a cancel and not as the
  // previous question's reply. It must come before exec().
  answer_ = {TPromptAction::Cancel, {}};
  waitLoop_.exec();
  QApplication::restoreOverrideCursor();
  btbtnAcceptPriceMoveToNextItem_->setEnabled(false);
  return answer_;
}

void TfrmPriceJobItems::LoadGUIWithCurrentPrice(const TPricePrompt& prompt) {
  lblPriceUnit_->setText(AnsiToQString(prompt.PriceUnitLabel));
  edtPrice_->setText(AnsiToQString(prompt.PriceText));
  edtPrice_->setFocus();
  edtPrice_->selectAll();
  btbtnAcceptPriceMoveToNextItem_->setEnabled(true);
  lblInstructions_->setText(AnsiToQString(prompt.Instructions));
}

void TfrmPriceJobItems::ShowWaiting(const std::string& text) {
  lblInstructions_->setText(AnsiToQString(text));
  edtPrice_->clear();
  btbtnAcceptPriceMoveToNextItem_->setEnabled(false);
  btbtnGoBackToPreviousItemOfThisMaterialType_->setEnabled(false);
}

bool TfrmPriceJobItems::KeepGoing() {
  // The run holds the GUI thread, so clicks and repaints between questions are only handled here.
  // A Cancel click handled in this call already shows in the value returned.
  QCoreApplication::processEvents();
  return !cancelRequested_;
}

void TfrmPriceJobItems::Answer(TPromptAction action) {
  // Enter in the price box can arrive twice, from returnPressed and from the default button. The
  // first quits the loop, so the second is dropped here and cannot answer the next question.
  if (!waitLoop_.isRunning()) return;
  answer_.Action = action;
  answer_.PriceText = QStringToAnsi(edtPrice_->text());
  waitLoop_.quit();
}

void TfrmPriceJobItems::btbtnAcceptPriceMoveToNextItemClick() {
  if (btbtnAcceptPriceMoveToNextItem_->isEnabled()) Answer(TPromptAction::Accept);
}

void TfrmPriceJobItems::btbtnGoBackToPreviousItemOfThisMaterialTypeClick() {
  if (btbtnGoBackToPreviousItemOfThisMaterialType_->isEnabled()) Answer(TPromptAction::GoBack);
}

void TfrmPriceJobItems::btbtnCancelClick() {
  // Set before Answer, which does nothing when no question is waiting; the flag then carries the
  // cancel to the next KeepGoing or Ask.
  cancelRequested_ = true;
  Answer(TPromptAction::Cancel);
}

}  // namespace kv
