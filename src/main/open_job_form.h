#pragma once
// The one dialog through which the user names a job: to open it, to receive
// a copy, to merge, to hold extracted sequences or a buy list, or as a price
// or stock list. The caller sets the rules and texts; the dialog asks and
// shows, and the store's routines (store/job_opening.h) do the work: on
// acceptance a new job has been entered in its folder, the job is locked
// into the slot of the open job the caller named, and (for the main job) its
// folder is the current one.
#include <QDialog>
#include <QString>
#include <functional>

#include "store/job_lists.h"
#include "store/job_opening.h"
#include "store/open_job.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace kv {

struct TOpenJobDialogSpecs {
  int DefaultSelectionFolderIndex = 0;  // 0: the first folder of the sorted list
  int DefaultSelectionJobIndex = 0;     // 0: the first job
  int UserSelectionFolderIndex = 0;     // result; 0 after Cancel
  int UserSelectionJobIndex = 0;        // result; 0 after Cancel
  int JobLevel = 1;                     // open-job record 1..3 that receives the job
  bool MustCreateNewJob = false;
  bool MustOpenExistingJob = false;
  bool StartInInventoryFolder = false;
  bool InheritPrimaryJobDimensionSystem = false;
  bool MustSelectFeetInchesOrJustInchesJob = false;
  bool MustSelectMetricJob = false;
  bool NewJobMustBeInFeetInches = false;
};

class TOpenJobForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TOpenJobForm(OpenJob& openJob, QWidget* parent = nullptr);
  ~TOpenJobForm() override;
  // Escape and the window's close button act as Cancel, which waits while
  // the dialog is busy.
  void reject() override;

  TOpenJobDialogSpecs OpenJobDialogSpecs;

  void SetOpenButtonCaption(const QString& caption);
  void SetFolderInstructions(const QString& text);
  void SetJobInstructions(const QString& text);
  void SetSelectedJobLabel(const QString& text);

  bool Busy() const { return busy_; }

  // Fills the lists now instead of 300 ms after the dialog is shown.
  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillFolderAndJobLists();
  void FillJobList(int folderIndex);
  void ShowMaximumJobsReachedMessage();
  // Runs work with the dialog busy and gives it back usable however the
  // work ends.
  void RunInBusyState(const std::function<void()>& work);
  void RefillInBusyState();
  void cbFoldersChange(int row);
  void lbJobsClick();
  void eJobNameChange(const QString& text);
  void bCreateNewFolderClick();
  void bOpenClick();
  void bCancelClick();
  // The work of bOpenClick; true when a job was accepted.
  bool ChooseJob();
  // Tells the user why a job was refused; true when it was not.
  bool ShowRefusal(const TJobRefusal& refusal);
  // Shows lblHoldsNotCarried_ where the data root carries no holds, or
  // where that could not be found out.
  void ShowWhetherHoldsReachOtherComputers();

  OpenJob& openJob_;
  bool OnShowEventPreviouslyEncountered = false;
  bool busy_ = false;
  TFolderList folders_;
  TJobList jobs_;

  QLabel* Label1_;
  QLabel* FolderInstructionsLabel_;
  QLabel* JobInstructionsLabel_;
  // Shown where the place carries no holds between computers.
  QLabel* lblHoldsNotCarried_;
  QLabel* SelectedJobLabel_;
  QLabel* Label3_;
  QComboBox* cbFolders_;
  QPushButton* bCreateNewFolder_;
  QLineEdit* eJobName_;
  QListWidget* lbJobs_;
  QPushButton* bOpen_;
  QPushButton* bCancel_;
  QTimer* Timer1_;
};

}  // namespace kv
