/*
 * Lets the user rename or delete one job, chosen by folder and then by job. The base form owns
 * both combo boxes and fills them shortly after the first show; each derived form adds its button
 * and calls the matching maintenance function. selectedFolder_ and selectedJob_ say what the next
 * fill should select, so they are set before the lists are reloaded. jobListBusy_ is raised during
 * loading and during a change, and blocks further clicks and closing until it falls.
 */
#include "maintenance/forms/job_maintenance_forms.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "files/file_variable.h"
#include "files/share_locks.h"
#include "maintenance/folder_maintenance.h"
#include "maintenance/job_maintenance.h"
#include "shared/file_error_messages.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/user_messages.h"
#include "store/forms/folder_combo_box.h"

namespace kv {
namespace {

// The new name starts as the old one; selected when the box takes the
// focus, typing replaces it whole, as a user renaming expects.
class SelectAllOnFocus final : public QObject {
 public:
  using QObject::QObject;
  // Install it on a QLineEdit only, as the cast below is unchecked. It returns false for every
  // event, so the box still handles its own focus.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      // After the click that gave the focus has placed the cursor.
      auto* edit = static_cast<QLineEdit*>(watched);
      // A zero timer fires once control returns to the event loop. With edit as the context
      // object, the call is dropped if the box is destroyed first.
      QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return false;
  }
};

}  // namespace

JobMaintenanceFormBase::JobMaintenanceFormBase(const std::string& dataRoot, QWidget* parent)
    : QDialog(parent), dataRoot_(dataRoot) {
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  cbJobs_ = new QComboBox(this);
  cbJobs_->setObjectName(QStringLiteral("cbJobs"));
  // The lists are filled after the dialog shows: room for the longest names
  // from the start, so the user reads which job is renamed or deleted.
  ReserveRoomForCapitals(cbFolders_, kMaxFolderNameLength);
  ReserveRoomForCapitals(cbJobs_, kMaxJobNameLength);
  connect(cbFolders_, &QComboBox::activated, this, [this] { cbFoldersChange(); });
}

void JobMaintenanceFormBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Raised before the timer starts, so for the 300 ms in which the lists are still empty the
  // action buttons and closing do nothing.
  jobListBusy_ = true;
  // The delay lets the dialog appear before the lists are read, which holds up this thread.
  QTimer::singleShot(300, this, [this] {
    DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
    FillFolderAndJobLists();
    EnableFormAfterBusyState(this, Qt::ArrowCursor, cbFolders_);
    jobListBusy_ = false;
  });
}

void JobMaintenanceFormBase::FillFolderAndJobLists() {
  // The loader gets a copy, so whatever it writes there, selectedJob_ reaches FillJobList
  // unchanged.
  int job = selectedJob_;
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, selectedFolder_, job);
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
  FillJobList();
}

// Clears the box first, so without a folder or after a read error it is empty instead of showing
// another folder's jobs.
void JobMaintenanceFormBase::FillJobList() {
  cbJobs_->clear();
  if (selectedFolder_ < 1) return;
  FileVariable file(FileKind::Untyped);
  TJobList jobs;
  int used = 0;
  int free = 0;
  const int code = ReadJobDirectory(file, dataRoot_, selectedFolder_, jobs, used, free, false);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage("Directry");
    return;
  }
  if (code != kFileOpenDone) {
    ShowFileOpenError("Directry", code);
    return;
  }
  // Sorting separates a job's row from its number, so the number is stored with each row as item
  // data: job 7 may stand in row 0.
  SortJobsByName(jobs);
  int row = -1;
  for (const TJob& job : jobs) {
    if (job.Name.empty()) continue;
    // The count before the item is added is the row it will get: with two items present, the next
    // goes to row 2.
    if (job.Index == selectedJob_) row = cbJobs_->count();
    cbJobs_->addItem(AnsiToQString(job.Name), job.Index);
  }
  // If the wanted job is not in the list, it is forgotten and the first row is shown: with job 7
  // gone, row goes from -1 to 0 and selectedJob_ becomes 0. In an empty list row stays -1, which
  // selects nothing.
  if (row < 0) selectedJob_ = 0;
  if (row < 0 && cbJobs_->count() > 0) row = 0;
  cbJobs_->setCurrentIndex(row);
}

void JobMaintenanceFormBase::cbFoldersChange() {
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
  // Job numbers belong to one folder; kept, the old number could select an unrelated job in the
  // new one.
  selectedJob_ = 0;
  FillJobList();
}

// Closing is refused while the lists load or a change runs.
void JobMaintenanceFormBase::reject() {
  if (!jobListBusy_) QDialog::reject();
}

TRenameJobForm::TRenameJobForm(const std::string& dataRoot, TFolderAndJobCombo& openJob, QWidget* parent)
    : JobMaintenanceFormBase(dataRoot, parent), openJob_(openJob) {
  setObjectName(QStringLiteral("RenameJobForm"));
  setWindowTitle(QStringLiteral("Rename Job"));
  // The open job is proposed only when both numbers are set; showEvent's first fill then selects
  // it.
  if (openJob_.Folder.Index > 0 && openJob_.Job.Index > 0) {
    selectedFolder_ = openJob_.Folder.Index;
    selectedJob_ = openJob_.Job.Index;
  }
  eNewJobName_ = new QLineEdit(this);
  eNewJobName_->setObjectName(QStringLiteral("eNewJobName"));
  eNewJobName_->setMaxLength(kMaxJobNameLength);
  // The box is the filter's parent and deletes it along with itself.
  eNewJobName_->installEventFilter(new SelectAllOnFocus(eNewJobName_));
  ReserveRoomForCapitals(eNewJobName_);
  auto* bRenameJob = new QPushButton(QStringLiteral("Rename Job"), this);
  bRenameJob->setDefault(true);
  auto* bClose = new QPushButton(QStringLiteral("Close"), this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Folder to look in:"), this), 0, 0);
  grid->addWidget(cbFolders_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Job to Rename:"), this), 1, 0);
  grid->addWidget(cbJobs_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("New Job Name:"), this), 2, 0);
  grid->addWidget(eNewJobName_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bRenameJob);
  buttons->addWidget(bClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(cbJobs_, &QComboBox::activated, this, &TRenameJobForm::cbJobsChange);
  connect(bRenameJob, &QPushButton::clicked, this, &TRenameJobForm::bRenameJobClick);
  connect(bClose, &QPushButton::clicked, this, &TRenameJobForm::reject);
}

// The text in the box belonged to a job of the previous folder, so it goes.
void TRenameJobForm::cbFoldersChange() {
  JobMaintenanceFormBase::cbFoldersChange();
  eNewJobName_->clear();
}

// Starts from the current name. Moving the focus also triggers SelectAllOnFocus, so typing
// replaces the name and a cursor key keeps it for editing.
void TRenameJobForm::cbJobsChange() {
  eNewJobName_->setText(cbJobs_->currentText());
  eNewJobName_->setFocus();
}

void TRenameJobForm::bRenameJobClick() {
  if (jobListBusy_) return;
  jobListBusy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  try {
    // Numbers and names are read from the boxes at the click, so they match what the user sees.
    const int folder = GetSelectedFolderIndex(*cbFolders_);
    const int job = GetSelectedJobIndex(*cbJobs_);
    if (RenameJobOfFolder(dataRoot_, folder, QStringToAnsi(cbFolders_->currentText()), job,
                          QStringToAnsi(cbJobs_->currentText()), QStringToAnsi(eNewJobName_->text()),
                          openJob_)) {
      // Only a successful rename clears the new name; after a refusal or an error it stays for
      // correction. Keeping the job's number lets the refill find it again wherever its new name
      // sorts.
      eNewJobName_->clear();
      selectedJob_ = job;
    }
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  // Runs after success and failure alike, while jobListBusy_ is still raised, so no click can act
  // on a half-filled list.
  FillFolderAndJobLists();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, eNewJobName_);
  jobListBusy_ = false;
}

TDeleteJobForm::TDeleteJobForm(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                               QWidget* parent)
    : JobMaintenanceFormBase(dataRoot, parent), openJob_(openJob) {
  setObjectName(QStringLiteral("DeleteJobForm"));
  setWindowTitle(QStringLiteral("Delete Job"));
  // Only the folder of the open job is taken over, not the job itself, so the form does not
  // propose the open job for deletion.
  selectedFolder_ = openJob_.Folder.Index;
  auto* bDeleteJob = new QPushButton(QStringLiteral("Delete Job"), this);
  bDeleteJob->setDefault(true);
  auto* bClose = new QPushButton(QStringLiteral("Close"), this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Folder to look in:"), this), 0, 0);
  grid->addWidget(cbFolders_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Job to Delete:"), this), 1, 0);
  grid->addWidget(cbJobs_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bDeleteJob);
  buttons->addWidget(bClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(bDeleteJob, &QPushButton::clicked, this, &TDeleteJobForm::bDeleteJobClick);
  connect(bClose, &QPushButton::clicked, this, &TDeleteJobForm::reject);
}

// Follows the same bracket as a rename: flag up, form disabled, change, refill, form enabled, flag
// down. The catch keeps the closing steps running after an error.
void TDeleteJobForm::bDeleteJobClick() {
  if (jobListBusy_) return;
  jobListBusy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  try {
    const int folder = GetSelectedFolderIndex(*cbFolders_);
    const int job = GetSelectedJobIndex(*cbJobs_);
    // After a deletion the number no longer stands for that job, so it is reset and the refill
    // falls back to the first row.
    if (DeleteJobOfFolder(dataRoot_, folder, QStringToAnsi(cbFolders_->currentText()), job,
                          QStringToAnsi(cbJobs_->currentText()), openJob_))
      selectedJob_ = 0;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  FillFolderAndJobLists();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, cbJobs_);
  jobListBusy_ = false;
}

}  // namespace kv
