/*
 * Runs a sort behind a small modal window and turns its outcome into a bool. The entry routines
 * each pass a fixed method and message setting to RunSortingModule, which fills the form's public
 * fields and calls exec(). The first show starts a one-shot timer, whose timeout runs SortMaterial
 * inside that event loop; done() then ends exec(), and CompletionStatus carries the result back.
 * The fields must therefore be set before exec().
 */
#include "processing/forms/sorting_engine_form.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/user_messages.h"

namespace kv {

TfrmSortingEngine::TfrmSortingEngine(TJobToSort job, QWidget* parent)
    : QDialog(parent),
      job_(std::move(job)),
      label_(new QLabel(QStringLiteral("Please wait while the material is sorted..."), this)),
      Timer1_(new QTimer(this)) {
  setObjectName(QStringLiteral("frmSortingEngine"));
  setWindowTitle(QStringLiteral("Sorting Material"));
  // A title and nothing else: the user cannot end a sort half way.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setCursor(Qt::WaitCursor);
  label_->setObjectName(QStringLiteral("Label1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(label_);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);
  connect(Timer1_, &QTimer::timeout, this, &TfrmSortingEngine::SortMaterial);
}

void TfrmSortingEngine::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can receive more than one show event; without this test a later one would start the
  // timer, and so the sort, again.
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  // The delay returns control to the event loop, so the window can be painted before SortJob
  // occupies this thread.
  Timer1_->start(300);
}

void TfrmSortingEngine::SortMaterial() {
  Timer1_->stop();
  ProcessPendingMessages();
  try {
    // The callback lets waiting events be handled in the middle of the sort, and it returns true
    // on each call.
    const TSortingResult result = SortJob(job_, SortingMethod, [] {
      ProcessPendingMessages();
      return true;
    });
    for (const std::string& message : result.Messages) ShowErrorMessage(message);
    // Messages are shown whatever the outcome, but only Sorted moves the status to 1; another
    // outcome or a KvError leaves it at 99.
    if (result.Outcome == TSortingOutcome::Sorted) {
      if (ShowCompletionMessage && !result.CompletionMessage.empty())
        ShowInformationMessage(result.CompletionMessage);
      CompletionStatus = 1;
    }
  } catch (const KvError& error) {
    // The job is as it was; the caller reports the error status.
    ShowErrorMessage(error.Message());
  }
  // Reached after success and after a KvError alike, so Accepted says nothing about the sort.
  // reject() could not close the window here, since its override is empty.
  done(QDialog::Accepted);
}

bool RunSortingModule(const TJobToSort& job, bool sortInventory, bool sortPriceList, bool sortBuyList,
                      TSortingMethod method, bool completionMessage, QWidget* parent) {
  int status = 99;
  {
    TfrmSortingEngine form(job, parent);
    form.OpenJobToSort = sortInventory || sortPriceList || sortBuyList ? 2 : 1;
    form.SortingMethod = method;
    form.ShowCompletionMessage = completionMessage;
    form.exec();
    // The form is destroyed at the end of this block, so its status is copied out first.
    status = form.CompletionStatus;
  }
  if (status == 1) return true;
  // The flags only choose the wording here and are tested in this order, so the first one set
  // names the list.
  if (sortInventory)
    ShowErrorMessage(
        "The sorting module has terminated with an error status after attempting to sort the inventory "
        "list.");
  else if (sortPriceList)
    ShowErrorMessage(
        "The sorting module has terminated with an error status after attempting to sort the master "
        "price list.");
  else if (sortBuyList)
    ShowErrorMessage(
        "The sorting module has terminated with an error status after attempting to sort the buy list "
        "list.");
  else
    ShowErrorMessage("The sorting module has terminated with an error status.");
  return false;
}

bool SortJobBySizeForReports(const TJobToSort& openJob, QWidget* parent) {
  return RunSortingModule(openJob, false, false, false, TSortingMethod::NonPhysicallyBySize, false, parent);
}
bool SortJobPhysicallyBySize(const TJobToSort& openJob, QWidget* parent) {
  return RunSortingModule(openJob, false, false, false, TSortingMethod::PhysicallyBySize, true, parent);
}
bool SortJobByMajorMarkOnly(const TJobToSort& openJob, QWidget* parent) {
  return RunSortingModule(openJob, false, false, false, TSortingMethod::PhysicallyByMajorMarkOnly, true,
                          parent);
}
bool SortJobByAnyPieceMark(const TJobToSort& openJob, QWidget* parent) {
  return RunSortingModule(openJob, false, false, false, TSortingMethod::PhysicallyByAnyPieceMark, true,
                          parent);
}
bool SortInHouseInventoryBySize(const TJobToSort& secondJob, QWidget* parent) {
  return RunSortingModule(secondJob, true, false, false, TSortingMethod::PhysicallyBySize, false, parent);
}
bool SortPriceListBySize(const TJobToSort& secondJob, QWidget* parent) {
  return RunSortingModule(secondJob, false, true, false, TSortingMethod::PhysicallyBySize, false, parent);
}

}  // namespace kv
