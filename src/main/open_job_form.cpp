/*
 * Lets the user choose a folder and then pick or type a job name, and places the chosen job in the
 * open job's slot. OpenJobDialogSpecs carries the caller's rules and default selection in and the
 * chosen folder and job index out, both zero after a cancel. A timer fills the lists after the
 * first showing. That fill, later ones and the opening itself go through RunInBusyState, whose
 * busy_ flag makes the button and folder handlers ignore input meanwhile. ChooseJob does the
 * checking and opening, and the dialog is accepted only when it returns true.
 */
#include "main/open_job_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "main/create_folder_form.h"
#include "main/dimension_system_form.h"
#include "main/form_timing.h"
#include "main/list_name_text.h"
#include "maintenance/folder_maintenance.h"
#include "maintenance/job_maintenance.h"
#include "shared/file_error_messages.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/forms/folder_combo_box.h"
#include "store/job_files.h"
#include "store/job_list_name.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"

namespace kv {
namespace {

QLabel* WrappedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  // Plain text keeps Qt from guessing at rich text, so a "<" in a caller's instructions is shown
  // as it stands.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TOpenJobForm::TOpenJobForm(OpenJob& openJob, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), openJob_(openJob) {
  setObjectName(QStringLiteral("OpenJobForm"));
  setWindowTitle(QStringLiteral("Open Job"));

  Label1_ = new QLabel(QStringLiteral("Folder:"), this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  FolderInstructionsLabel_ = WrappedLabel("FolderInstructionsLabel", this);
  JobInstructionsLabel_ = WrappedLabel("JobInstructionsLabel", this);
  SelectedJobLabel_ = new QLabel(QStringLiteral("Job to Open:"), this);
  SelectedJobLabel_->setObjectName(QStringLiteral("SelectedJobLabel"));
  Label3_ = new QLabel(QStringLiteral("Existing Jobs:"), this);
  Label3_->setObjectName(QStringLiteral("Label3"));
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  cbFolders_->setEditable(false);
  // Room for the longest folder name, so the user reads it whole.
  ReserveRoomForCapitals(cbFolders_, kMaxFolderNameLength);
  Label1_->setBuddy(cbFolders_);
  bCreateNewFolder_ = new QPushButton(QStringLiteral("Create New Folder"), this);
  bCreateNewFolder_->setObjectName(QStringLiteral("bCreateNewFolder"));
  // Push buttons in a dialog are auto-default and take the Enter key while focused. Turning that
  // off here and for Cancel leaves Enter to Open.
  bCreateNewFolder_->setAutoDefault(false);
  eJobName_ = new QLineEdit(this);
  eJobName_->setObjectName(QStringLiteral("eJobName"));
  LimitTypedLength(eJobName_, kMaxJobNameLength);
  ReserveRoomForCapitals(eJobName_, kMaxJobNameLength);
  SelectedJobLabel_->setBuddy(eJobName_);
  lbJobs_ = new QListWidget(this);
  lbJobs_->setObjectName(QStringLiteral("lbJobs"));
  Label3_->setBuddy(lbJobs_);
  bOpen_ = new QPushButton(QStringLiteral("Open"), this);
  bOpen_->setObjectName(QStringLiteral("bOpen"));
  bOpen_->setDefault(true);
  bCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel_->setObjectName(QStringLiteral("bCancel"));
  bCancel_->setAutoDefault(false);
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(Label1_);
  folderRow->addWidget(cbFolders_, 1);
  folderRow->addWidget(bCreateNewFolder_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bOpen_);
  buttons->addWidget(bCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FolderInstructionsLabel_);
  layout->addLayout(folderRow);
  layout->addSpacing(8);
  layout->addWidget(JobInstructionsLabel_);
  layout->addWidget(SelectedJobLabel_);
  layout->addWidget(eJobName_);
  layout->addWidget(Label3_);
  layout->addWidget(lbJobs_, 1);
  layout->addLayout(buttons);
  resize(520, 520);

  connect(Timer1_, &QTimer::timeout, this, &TOpenJobForm::Timer1Timer);
  // The activated signal comes only when the user chooses an entry, not when code selects one, so
  // filling the box does not start a second reading of the jobs.
  connect(cbFolders_, &QComboBox::activated, this, &TOpenJobForm::cbFoldersChange);
  connect(lbJobs_, &QListWidget::currentItemChanged, this, &TOpenJobForm::lbJobsClick);
  // Clicking the row that is already current changes no current item, yet its name must still go
  // to the name box: after a fill, for example, when the first row is preselected and the box is
  // empty.
  connect(lbJobs_, &QListWidget::itemClicked, this, &TOpenJobForm::lbJobsClick);
  connect(lbJobs_, &QListWidget::itemDoubleClicked, this, &TOpenJobForm::bOpenClick);
  connect(eJobName_, &QLineEdit::textChanged, this, &TOpenJobForm::eJobNameChange);
  connect(bCreateNewFolder_, &QPushButton::clicked, this, &TOpenJobForm::bCreateNewFolderClick);
  connect(bOpen_, &QPushButton::clicked, this, &TOpenJobForm::bOpenClick);
  connect(bCancel_, &QPushButton::clicked, this, &TOpenJobForm::bCancelClick);

  // FormCreate
  bOpen_->setEnabled(false);
  busy_ = false;
}

TOpenJobForm::~TOpenJobForm() = default;

void TOpenJobForm::SetOpenButtonCaption(const QString& caption) { bOpen_->setText(caption); }
void TOpenJobForm::SetFolderInstructions(const QString& text) { FolderInstructionsLabel_->setText(text); }
void TOpenJobForm::SetJobInstructions(const QString& text) { JobInstructionsLabel_->setText(text); }
void TOpenJobForm::SetSelectedJobLabel(const QString& text) { SelectedJobLabel_->setText(text); }

void TOpenJobForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  // Reading the lists can take a while on a shared drive; starting it from a timer lets the event
  // loop paint the dialog first. The guard above keeps a second showing from starting it again.
  Timer1_->start(DeferredStartMilliseconds(300));
}

void TOpenJobForm::Timer1Timer() {
  Timer1_->stop();
  RefillInBusyState();
}

// Runs the work with the form disabled and busy_ set, then restores both even if the work throws a
// standard exception, which is shown to the user and goes no further. A caller that needs to know
// whether the work succeeded must carry that out itself, as bOpenClick does with accepted.
void TOpenJobForm::RunInBusyState(const std::function<void()>& work) {
  busy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // Whatever goes wrong is told and the dialog comes back: a dialog left
  // busy could be neither used nor cancelled.
  try {
    work();
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, eJobName_);
  // Set again after each busy spell, so a caller that insists on an existing job never leaves the
  // user with a usable button for new folders.
  bCreateNewFolder_->setEnabled(!OpenJobDialogSpecs.MustOpenExistingJob);
  busy_ = false;
}

void TOpenJobForm::RefillInBusyState() {
  RunInBusyState([this] { FillFolderAndJobLists(); });
  QCoreApplication::processEvents();
}

void TOpenJobForm::FillFolderAndJobLists() {
  // Emptying the box also disables Open through eJobNameChange, until a job is picked or a name
  // typed.
  eJobName_->clear();
  {
    const QSignalBlocker blocker(cbFolders_);
    LoadFolderComboBox(openJob_.RootDir, *cbFolders_, folders_,
                       OpenJobDialogSpecs.DefaultSelectionFolderIndex,
                       OpenJobDialogSpecs.DefaultSelectionJobIndex);
  }
  FillJobList(GetSelectedFolderIndex(*cbFolders_));
}

void TOpenJobForm::FillJobList(int folderIndex) {
  // The blocker lasts to the end of the method, so neither the clearing nor the row preselected at
  // the end reaches lbJobsClick. The name box keeps its text until the user acts on the list.
  const QSignalBlocker blocker(lbJobs_);
  lbJobs_->clear();
  // Zero or less means no folder is selected; the list then stays empty, without a message.
  if (folderIndex <= 0) return;
  FileVariable file(FileKind::Untyped);
  int used = 0;
  int free = 0;
  // This reading is for display only. ChooseJob reads the list again with true as the last
  // argument before it decides on a name, since another user may have changed the list by then.
  const int code = ReadJobListForOpening(file, openJob_.RootDir, folderIndex, jobs_, used, free, false);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage(kJobListName);
    return;
  }
  if (code != kFileOpenDone) {
    ShowFileOpenError(kJobListName, code);
    return;
  }
  // Only a copy is sorted, because jobs_ is addressed by slot: job 3 sits at jobs_[2].
  TJobList sorted = jobs_;
  SortJobsByName(sorted);
  int selectedRow = -1;
  for (const TJob& job : sorted) {
    if (job.Name.empty()) continue;
    auto* item = new QListWidgetItem(AnsiToQString(job.Name), lbJobs_);
    // After sorting, the row no longer tells the slot, so each item carries its job's index.
    item->setData(Qt::UserRole, job.Index);
    if (OpenJobDialogSpecs.DefaultSelectionJobIndex != 0 &&
        job.Index == OpenJobDialogSpecs.DefaultSelectionJobIndex) {
      selectedRow = lbJobs_->count() - 1;
    }
  }
  // A default job that is not in this folder's list is forgotten, so later fills do not look for
  // it again. The first row is then preselected instead.
  if (OpenJobDialogSpecs.DefaultSelectionJobIndex != 0 && selectedRow < 0) {
    OpenJobDialogSpecs.DefaultSelectionJobIndex = 0;
  }
  if (selectedRow < 0 && lbJobs_->count() > 0) selectedRow = 0;
  if (selectedRow >= 0) lbJobs_->setCurrentRow(selectedRow);
}

void TOpenJobForm::cbFoldersChange(int row) {
  if (busy_) return;
  OpenJobDialogSpecs.DefaultSelectionFolderIndex = cbFolders_->itemData(row).toInt();
  // The former default belonged to another folder, where the same index names a different job.
  OpenJobDialogSpecs.DefaultSelectionJobIndex = 0;
  eJobName_->clear();
  eJobName_->setFocus();
  RunInBusyState([this] { FillJobList(OpenJobDialogSpecs.DefaultSelectionFolderIndex); });
}

void TOpenJobForm::lbJobsClick() {
  // The current item can be null, for instance when the list is emptied; the name box then keeps
  // what it has.
  if (QListWidgetItem* item = lbJobs_->currentItem()) eJobName_->setText(item->text());
}

void TOpenJobForm::eJobNameChange(const QString& text) { bOpen_->setEnabled(!text.isEmpty()); }

void TOpenJobForm::bCreateNewFolderClick() {
  if (busy_) return;
  {
    // The defaults go into the dialog and come back from it, so the refill below starts from
    // whatever selection it leaves. The inner block destroys the dialog before the form turns
    // busy.
    TCreateNewFolderDialog dialog(openJob_.RootDir, this);
    dialog.DefaultSelectionFolderIndex = OpenJobDialogSpecs.DefaultSelectionFolderIndex;
    dialog.DefaultSelectionJobIndex = OpenJobDialogSpecs.DefaultSelectionJobIndex;
    dialog.exec();
    OpenJobDialogSpecs.DefaultSelectionFolderIndex = dialog.DefaultSelectionFolderIndex;
    OpenJobDialogSpecs.DefaultSelectionJobIndex = dialog.DefaultSelectionJobIndex;
  }
  RefillInBusyState();
}

void TOpenJobForm::bCancelClick() {
  // Cancel is refused while work runs, since ending the dialog in the middle of an opening could
  // leave the caller with half a choice.
  if (busy_) return;
  OpenJobDialogSpecs.UserSelectionFolderIndex = 0;
  OpenJobDialogSpecs.UserSelectionJobIndex = 0;
  QDialog::reject();
}

void TOpenJobForm::reject() { bCancelClick(); }

void TOpenJobForm::closeEvent(QCloseEvent* event) {
  // Only Open and Cancel end the dialog.
  if (result() == QDialog::Accepted) {
    QDialog::closeEvent(event);
    return;
  }
  // Once Open has set the result to Accepted, the close goes through above. Any other close is
  // held back here and left to bCancelClick, which also turns it down while busy_ is set.
  event->ignore();
  bCancelClick();
}

void TOpenJobForm::bOpenClick() {
  if (busy_) return;
  bool accepted = false;
  // After a refusal the lists are read anew in the same busy spell, which also empties the typed
  // name. If ChooseJob throws, accepted stays false and the dialog stays open.
  RunInBusyState([this, &accepted] {
    accepted = ChooseJob();
    if (!accepted) FillFolderAndJobLists();
  });
  QCoreApplication::processEvents();
  if (accepted) {
    QDialog::accept();
  } else {
    // ChooseJob stores the folder index before its checks, so a refused attempt must clear it, or
    // the caller would find a folder without a job.
    OpenJobDialogSpecs.UserSelectionFolderIndex = 0;
    OpenJobDialogSpecs.UserSelectionJobIndex = 0;
  }
}

// Checks the folder and the name, looks the name up in the folder's job list, then opens the job
// found or enters a new one. It returns true only after the job's slot has been filled; each
// refusal on the way returns false.
bool TOpenJobForm::ChooseJob() {
  TOpenJobDialogSpecs& specs = OpenJobDialogSpecs;
  // 2.
  specs.UserSelectionFolderIndex = GetSelectedFolderIndex(*cbFolders_);
  const int folder = specs.UserSelectionFolderIndex;
  if (folder <= 0) {
    BeepOnce();
    return false;
  }
  // The folder box may be older than the disk: another user can have removed the folder since it
  // was filled.
  if (SelectedFolderNoLongerExists(openJob_.RootDir, QStringToAnsi(cbFolders_->currentText()), folder))
    return false;
  // 3.
  specs.UserSelectionJobIndex = 0;
  // Two forms of the name are kept. The Unicode text serves the later check for characters that
  // cannot be stored, which the converted form might no longer reveal; the converted form is the
  // one compared and entered.
  const QString typed = eJobName_->text().trimmed();
  const std::string name = TrimSpaces(QStringToAnsi(eJobName_->text()));
  if (name.empty()) {
    BeepOnce();
    return false;
  }
  // 4. The folder's job list is held from here until the job is found,
  // refused or entered, so no other user changes it meanwhile.
  HeldJobList held;
  int used = 0;
  int free = 0;
  const int code = ReadJobListForOpening(held.File(), openJob_.RootDir, folder, jobs_, used, free, true);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage(kJobListName);
    return false;
  }
  if (code != kFileOpenDone) {
    ShowFileOpenError(kJobListName, code);
    return false;
  }
  // 5.
  int found = 0;
  // Slots count from 1, so 0 can mean "not found": a match at jobs_[4] gives 5. Slots without a
  // name are skipped, and the first match ends the search.
  for (int slot = 1; slot <= kListSlotCount && found == 0; ++slot) {
    const TJob& job = jobs_[static_cast<std::size_t>(slot - 1)];
    if (!job.Name.empty() && CompareStringsNaturally(job.Name, name, false) == 0) found = slot;
  }
  TJobChoiceRules rules;
  rules.MustCreateNewJob = specs.MustCreateNewJob;
  rules.MustSelectFeetInchesOrJustInchesJob = specs.MustSelectFeetInchesOrJustInchesJob;
  rules.MustSelectMetricJob = specs.MustSelectMetricJob;
  // The new job's lock is taken before anybody else can see the job.
  FileVariable lock(FileKind::Untyped);
  // Both branches below fill the lock and the mark, and step 8 passes them to the job slot, so
  // they have to outlive the branches.
  HeldLockFileMark mark;
  int jobIndex = 0;
  if (found > 0) {
    // 6.
    held.Close();
    if (!ShowRefusal(OpenExistingJob(openJob_, folder, found, rules, lock, mark))) return false;
    jobIndex = found;
  } else {
    // 7.
    if (specs.MustOpenExistingJob) {
      ShowErrorMessage(
          "This function requires that you select an existing job rather than typing the name of a "
          "new one to create.");
      return false;
    }
    if (!ListNameTextCanBeStored(typed)) {
      ShowErrorMessage(
          "The job name contains a character that cannot be stored in a job name.  Please choose "
          "another name.");
      return false;
    }
    // A caller that demands a new job has already settled the question, so the user is not asked.
    if (!specs.MustCreateNewJob &&
        !AskYesNo("This job does not exist." + DoubleLineBreak + "Do you want to create it?")) {
      return false;
    }
    // The dimension question comes while the list is held, as the
    // question before it; the name is listed once the job's files exist.
    const auto chooseDimensionSystem = [this, &specs] {
      if (specs.InheritPrimaryJobDimensionSystem) return JobDimensionSystemOf(openJob_, kOpenJobSlot);
      if (specs.NewJobMustBeInFeetInches) return 'E';
      TDimensionSystemForm form(this);
      form.exec();
      return form.ReturnValue;
    };
    const TJobRefusal refusal =
        EnterNewJob(openJob_.RootDir, held, jobs_, folder, name, chooseDimensionSystem, lock, mark, jobIndex);
    // The message about a full folder waits for the user, so the list is released first and others
    // are not kept out meanwhile.
    if (refusal.Kind == TJobRefusalKind::NoFreeSlot) held.Close();
    if (!ShowRefusal(refusal)) return false;
  }

  // 8. Accepted.
  specs.UserSelectionJobIndex = jobIndex;
  // Folder indexes count from 1, so folder 3 is folders_[2]. An index beyond the loaded list falls
  // back on the name shown in the box.
  const std::string folderName = static_cast<std::size_t>(folder) <= folders_.size()
                                     ? folders_[static_cast<std::size_t>(folder - 1)].Name
                                     : QStringToAnsi(cbFolders_->currentText());
  // The job's name is taken from the list entry, not from the typed text. The lock is moved into
  // the slot, so the local variable must not be used after this call.
  FillJobSlot(openJob_, specs.JobLevel, folderName, folder,
              jobs_[static_cast<std::size_t>(jobIndex - 1)].Name, jobIndex, std::move(lock), mark);
  // Caught here and not left to RunInBusyState: there the exception would skip the true result,
  // and the dialog would treat a job already in its slot as refused.
  try {
    LoadPieceMarkScheme(openJob_);
  } catch (const KvError& e) {
    // The job is open all the same; it keeps the scheme in effect.
    ShowErrorMessage(e.Message());
  }
  return true;
}

// Tells the user why a job was refused and returns true only when there was no refusal, so a
// caller can use it directly as the condition for going on.
bool TOpenJobForm::ShowRefusal(const TJobRefusal& refusal) {
  switch (refusal.Kind) {
    case TJobRefusalKind::None:
      return true;
    case TJobRefusalKind::Message:
      ShowErrorMessage(refusal.Message);
      break;
    case TJobRefusalKind::InUse:
      ShowJobInUseMessage();
      break;
    case TJobRefusalKind::NoFreeSlot:
      ShowMaximumJobsReachedMessage();
      break;
    case TJobRefusalKind::NotLocked:
      break;  // LockJob has told the user
  }
  return false;
}

void TOpenJobForm::ShowMaximumJobsReachedMessage() {
  BeepOnce();
  // Cancel is the only button, so the answer carries no choice and is not looked at.
  Messages().Show(
      {MessageKind::Error,
       "The maximum number of jobs permitted by Kelvatro in any one folder has already been reached." +
           DoubleLineBreak + "Please try again after deleting" +
           " one or more unnecessary jobs, or try another folder.",
       {MessageButton::Cancel},
       {},
       MessageButton::Cancel});
}

}  // namespace kv
