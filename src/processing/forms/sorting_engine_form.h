#pragma once
// "Sorting Material": the small modal window shown while a job is sorted
// (processing/sorting_engine.h does the work), and the entry routines every
// feature uses to sort a job. The window sorts once, 300 ms after it first
// shows, keeps the program painted while it works, shows what the sort has
// to say, and closes itself; it has no close button.
//
// The job to sort is handed over by the caller (the open job, or the second
// job: an in-house inventory list, a master price list or a buy list); the
// caller holds its lock, has written its unsaved changes and reloads it
// afterwards.
#include <QDialog>

#include "processing/sorting_engine.h"

class QLabel;
class QTimer;

namespace kv {

class TfrmSortingEngine final : public QDialog {
  Q_OBJECT

 public:
  TfrmSortingEngine(TJobToSort job, QWidget* parent = nullptr);

  TSortingMethod SortingMethod = TSortingMethod::NonPhysicallyBySize;
  // 1 the open job, 2 the second job.
  int OpenJobToSort = 1;
  // 99 until the sort has run to its end, then 1.
  int CompletionStatus = 99;
  // Whether "The job has been physically sorted by ..." follows a physical sort.
  bool ShowCompletionMessage = false;

  void SortMaterial();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape does not end a sort.
  void reject() override {}

 private:
  TJobToSort job_;
  bool OnShowEventPreviouslyEncountered_ = false;
  QLabel* label_;
  QTimer* Timer1_;
};

// Shows the window modally on the job and reports failure: when the sort did
// not run to its end, an error naming the list that was being sorted.
// Returns true when the job is sorted.
bool RunSortingModule(const TJobToSort& job, bool sortInventory, bool sortPriceList, bool sortBuyList,
                      TSortingMethod method, bool completionMessage, QWidget* parent = nullptr);

// The entry routines, each with its method and completion message. Every one
// returns true when the job is sorted.
// For the sorted reports and labels, pricing and nesting, when the job is
// neither sorted nor nested.
bool SortJobBySizeForReports(const TJobToSort& openJob, QWidget* parent = nullptr);
// The three physical sorts the user chooses in "Physical Sorting Options".
bool SortJobPhysicallyBySize(const TJobToSort& openJob, QWidget* parent = nullptr);
bool SortJobByMajorMarkOnly(const TJobToSort& openJob, QWidget* parent = nullptr);
bool SortJobByAnyPieceMark(const TJobToSort& openJob, QWidget* parent = nullptr);
// The second job's lists, sorted physically by size without a message.
bool SortInHouseInventoryBySize(const TJobToSort& secondJob, QWidget* parent = nullptr);
bool SortPriceListBySize(const TJobToSort& secondJob, QWidget* parent = nullptr);

}  // namespace kv
