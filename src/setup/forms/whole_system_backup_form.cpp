/*
 * Takes one backup from question to report inside a window. The first show event starts a timer;
 * PerformBackup then asks about an existing archive, runs the writer on a worker, shows the
 * outcome and accepts the dialog. cancel_ carries the user's wish to the worker, and
 * ArchiveProcedureFinished_ keeps the window open until PerformBackup is through. The three path
 * members have to be set before the window is shown.
 */
#include "setup/forms/whole_system_backup_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "setup/forms/whole_system_backup_dialogs.h"
#include "setup/whole_system_backup.h"
#include "shared/forms/background_work.h"

namespace kv {

TfrmBackUpEntireSystemToArchive::TfrmBackUpEntireSystemToArchive(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBackUpEntireSystemToArchive"));
  setWindowTitle(QStringLiteral("Back Up Entire System to Archive"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setCursor(Qt::BusyCursor);
  lblStatus_ = new QLabel(QStringLiteral("Please wait while the system is backed up..."), this);
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  lblProgressGauge_ = new QLabel(QStringLiteral("Progress:"), this);
  lblProgressGauge_->setObjectName(QStringLiteral("lblProgressGauge"));
  RzProgressStatus1_ = new QProgressBar(this);
  RzProgressStatus1_->setObjectName(QStringLiteral("RzProgressStatus1"));
  RzProgressStatus1_->setRange(0, 100);
  RzProgressStatus1_->setMinimumWidth(500);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));

  auto* gauge = new QHBoxLayout;
  gauge->addWidget(lblProgressGauge_);
  gauge->addWidget(RzProgressStatus1_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus_);
  layout->addLayout(gauge);
  layout->addLayout(buttons);

  // The gauge stays hidden while the question about replacing an archive may be up; PerformBackup
  // shows it once there is a backup to measure.
  lblProgressGauge_->hide();
  RzProgressStatus1_->hide();
  // The click only raises the flag; the window stays until the worker has returned.
  connect(btnCancel_, &QPushButton::clicked, this, [this] { cancel_ = true; });
}

void TfrmBackUpEntireSystemToArchive::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  QTimer::singleShot(300, this, &TfrmBackUpEntireSystemToArchive::PerformBackup);
}

void TfrmBackUpEntireSystemToArchive::PerformBackup() {
  // Cleared first, so a declined question, which skips the whole block, leaves the answer at
  // false.
  SystemSuccessfullyBackedUp = false;
  if (ConfirmWholeSystemBackup(DirectoryToBackUp, ArchiveDriveAndPath,
                               ArchiveFileNameWithoutDriveAndPathInfo)) {
    lblProgressGauge_->show();
    RzProgressStatus1_->setValue(0);
    RzProgressStatus1_->show();
    ArchiveControl control;
    control.Progress = ProgressToBar(RzProgressStatus1_);
    // The worker reads the flag through this pointer while the GUI thread may set it, hence the
    // atomic, and the dialog must outlive the run. The flag is not cleared here, so an Escape
    // pressed during the 300 ms start pause is still set when the writer begins.
    control.Cancel = &cancel_;
    const std::string directory = DirectoryToBackUp;
    const std::string folder = ArchiveDriveAndPath;
    const std::string name = ArchiveFileNameWithoutDriveAndPathInfo;
    const TBackgroundOutcome<WholeSystemBackupOutcome> run =
        RunOffGuiThread<WholeSystemBackupOutcome>([directory, folder, name, control] {
          return WriteWholeSystemArchive(directory, folder, name, control);
        });
    // Without a value the job ended in an error instead of an outcome. It is reported as AddFailed
    // with that error as the details: "disk full" would follow a blank line in the message about
    // adding files.
    const WholeSystemBackupOutcome outcome =
        run.Value.value_or(WholeSystemBackupOutcome{WholeSystemBackupResult::AddFailed, run.Error});
    if (outcome.Result == WholeSystemBackupResult::Done)
      lblStatus_->setText(QStringLiteral("Backup complete!"));
    btnCancel_->setEnabled(false);
    ShowWholeSystemBackupOutcome(outcome, folder, name);
    SystemSuccessfullyBackedUp = outcome.Result == WholeSystemBackupResult::Done;
  }
  // Set on the declined path too; otherwise reject and closeEvent would go on refusing.
  ArchiveProcedureFinished_ = true;
  accept();
}

void TfrmBackUpEntireSystemToArchive::reject() {
  // Escape is Cancel while the backup runs; the window closes itself after.
  if (!ArchiveProcedureFinished_) {
    cancel_ = true;
    return;
  }
  QDialog::reject();
}

// QDialog's own closeEvent calls reject, which here would raise cancel_. Ignoring the event first
// means a close request neither closes the window nor cancels the backup.
void TfrmBackUpEntireSystemToArchive::closeEvent(QCloseEvent* event) {
  if (!ArchiveProcedureFinished_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace kv
