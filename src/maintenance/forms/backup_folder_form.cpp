/*
 * Runs the dialog that backs up one job folder: the first show fills the folder list and proposes
 * a destination, and the backup click confirms, archives off the GUI thread and reports the
 * result. selectedFolder_, a number counted from 1, ties these steps together; below 1 no folder
 * is chosen, and neither a destination nor a backup follows. backupInProgress_ spans the run and
 * blocks a second start and closing, because the work uses members of this object until it ends.
 * Destinations the dialog had to make are remembered by folder name and, when it closes, removed
 * if still empty.
 */
#include "maintenance/forms/backup_folder_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/system_folder.h"
#include "maintenance/folder_backup.h"
#include "maintenance/forms/folder_backup_dialogs.h"
#include "shared/forms/background_work.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "store/forms/folder_combo_box.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Both texts go into their labels as written here; the first show sets them again through
// WithArchiveName with archiveName_.
const char* const kInstructions1 =
    "This function allows you to back up one Kelvatro job folder at a time.  All jobs in the folder are "
    "backed up to\n"
    "an archive named OruXY.Morvane.  You can specify below the job folder to back up as well as the "
    "destination of "
    "the OruXY.Morvane\narchive.";
const char* const kInstructions2 =
    "Click the Browse button below if you want to select a different directory as the destination for the "
    "OruXY.Morvane backup\narchive.";

}  // namespace

TfrmBackup1::TfrmBackup1(const std::string& dataRoot, QWidget* parent)
    : QDialog(parent), dataRoot_(dataRoot) {
  setObjectName(QStringLiteral("frmBackup1"));
  setWindowTitle(QStringLiteral("Backup Folder"));
  lblInstructions1_ = new QLabel(QString::fromLatin1(kInstructions1), this);
  lblInstructions2_ = new QLabel(QString::fromLatin1(kInstructions2), this);
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  lblArchiveDestination_ = new QLabel(this);
  lblArchiveDestination_->setObjectName(QStringLiteral("lblArchiveDestination"));
  btnBrowse_ = new QPushButton(QStringLiteral("Browse..."), this);
  GaugeLabel_ = new QLabel(QStringLiteral("Backing Up..."), this);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  btnBackUp_ = new QPushButton(QStringLiteral("Back up Folder"), this);
  btnBackUp_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnClose_ = new QPushButton(QStringLiteral("Close"), this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Job Folder to back  up:"), this), 0, 0);
  grid->addWidget(cbFolders_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Destination of archive:"), this), 1, 0);
  grid->addWidget(lblArchiveDestination_, 1, 1);
  grid->addWidget(btnBrowse_, 1, 2);
  auto* gaugeRow = new QHBoxLayout;
  gaugeRow->addWidget(GaugeLabel_);
  gaugeRow->addWidget(gauge_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnBackUp_);
  buttons->addWidget(btnCancel_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInstructions1_);
  layout->addLayout(grid);
  layout->addWidget(lblInstructions2_);
  layout->addLayout(gaugeRow);
  layout->addLayout(buttons);

  connect(cbFolders_, &QComboBox::activated, this, &TfrmBackup1::cbFoldersChange);
  connect(btnBrowse_, &QPushButton::clicked, this, &TfrmBackup1::btnBrowseClick);
  connect(btnBackUp_, &QPushButton::clicked, this, &TfrmBackup1::btnBackUpClick);
  // Only raises the flag and leaves the dialog open. The running backup holds the flag's address
  // through control.Cancel; it is atomic because this thread sets it while another reads it.
  connect(btnCancel_, &QPushButton::clicked, this, [this] { cancel_ = true; });
  connect(btnClose_, &QPushButton::clicked, this, &TfrmBackup1::reject);

  // The progress row and Cancel stay hidden until a backup starts.
  DeactivateGauge();
  // Read once, so the question, the archive and the report use the same name for the life of the
  // dialog.
  archiveName_ = BackupArchiveName(ReadSystemVersion(dataRoot_).Version);
}

// A dialog gets this event each time it is shown. shown_ limits the loading to the first, so a
// later show keeps the folder and destination already chosen.
void TfrmBackup1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, selectedFolder_, selectedJob_);
  // Filling the box from code does not emit activated, so cbFoldersChange does not run and the
  // number must be read here.
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
  SetDestinationFolderLabelBasedOnJobFolder();
  const std::string archive = archiveName_;
  lblInstructions1_->setText(AnsiToQString(WithArchiveName(kInstructions1, archive)));
  lblInstructions2_->setText(AnsiToQString(WithArchiveName(kInstructions2, archive)));
  // The texts make the form larger: it is placed for its final size.
  layout()->activate();
}

void TfrmBackup1::cbFoldersChange() {
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
  selectedJob_ = 0;
  SetDestinationFolderLabelBasedOnJobFolder();
}

// Replaces the destination with the default of the selected folder, dropping one picked with
// Browse, and has that directory made at once.
void TfrmBackup1::SetDestinationFolderLabelBasedOnJobFolder() {
  if (selectedFolder_ < 1) return;
  // Folder numbers start at 1 and the list at 0: folder 3 is folders_[2]. This relies on folders_
  // and the combo box being filled together.
  const std::string& folderName = folders_[static_cast<std::size_t>(selectedFolder_ - 1)].Name;
  lblArchiveDestination_->setText(AnsiToQString(DefaultBackupDestination(dataRoot_, folderName)));
  try {
    // Only a name for which the call returns true is recorded, so a directory that already stood
    // there is not considered for removal on close. If the call throws, the label keeps the path
    // set above.
    if (MakeDefaultBackupDestination(dataRoot_, folderName)) createdFolders_.push_back(folderName);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
}

void TfrmBackup1::btnBrowseClick() {
  const QString prompt =
      AnsiToQString("Select the folder that will hold the " + archiveName_ + " backup archive.");
  const QString chosen = QFileDialog::getExistingDirectory(this, prompt, lblArchiveDestination_->text());
  // An empty result means the picker was cancelled; the destination stays.
  if (chosen.isEmpty()) return;
  // btnBackUpClick adds its own separator, so trailing slashes go: "/data/x//" becomes "/data/x".
  // The size test keeps a lone "/" from becoming empty.
  QString path = chosen;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  lblArchiveDestination_->setText(path);
}

// Shows Cancel together with the bar, so it can be clicked only while there is a run to stop.
void TfrmBackup1::ActivateGauge(const QString& caption) {
  gauge_->setValue(0);
  gauge_->show();
  GaugeLabel_->setText(caption);
  GaugeLabel_->show();
  btnCancel_->show();
}

void TfrmBackup1::DeactivateGauge() {
  gauge_->setValue(0);
  gauge_->hide();
  GaugeLabel_->clear();
  GaugeLabel_->hide();
  btnCancel_->hide();
}

// Carries one backup from question to report. A refusal returns before any state changes, so the
// dialog stays as it was.
void TfrmBackup1::btnBackUpClick() {
  if (backupInProgress_ || selectedFolder_ < 1) return;
  const std::string destination = QStringToAnsi(lblArchiveDestination_->text());
  // A copy, like the other texts taken here, so the report after the run names the same folder as
  // the question before it.
  const std::string folderName = folders_[static_cast<std::size_t>(selectedFolder_ - 1)].Name;
  const std::string archivePath = destination + "/" + archiveName_;
  if (!ConfirmFolderBackup(folderName, archivePath)) return;
  backupInProgress_ = true;
  // A Cancel from an earlier run would otherwise stop this one at its start.
  cancel_ = false;
  DisableFormAndMenusForBusyState(this, btnCancel_, Qt::BusyCursor);
  ActivateGauge(QStringLiteral("Backing Up..."));
  ArchiveControl control;
  control.Progress = ProgressToBar(gauge_);
  control.Cancel = &cancel_;
  const std::string folderDirectory = GetFolderDirectory(dataRoot_, selectedFolder_);
  // The lambda captures locals and members by reference; they stay valid because this call returns
  // only with the outcome.
  const TBackgroundOutcome<BackupOutcome> run = RunOffGuiThread<BackupOutcome>(
      [&] { return BackUpFolderToFile(destination, archiveName_, folderDirectory, control); });
  // Without a value the work ended in an error: that becomes a Failed outcome whose details are
  // run.Error, so the report below needs no case of its own.
  const BackupOutcome outcome = run.Value.value_or(BackupOutcome{BackupResult::Failed, run.Error});
  DeactivateGauge();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btnClose_);
  // Cleared before the report, so the dialog can be closed again afterwards.
  backupInProgress_ = false;
  ShowFolderBackupOutcome(outcome, folderName, archivePath);
}

void TfrmBackup1::RemoveEmptyCreatedFolders() {
  // On the window's thread, as it closes: one attempt at each removal.
  for (const std::string& folderName : createdFolders_)
    RemoveDefaultBackupDestinationIfEmpty(dataRoot_, folderName);
  // Emptied so that a second pass finds nothing to do: QDialog::closeEvent calls reject() on a
  // visible dialog, which comes back here.
  createdFolders_.clear();
}

// Reached by the Close button and the Escape key; during a backup it does nothing, and the user
// has to cancel first.
void TfrmBackup1::reject() {
  if (backupInProgress_) return;
  RemoveEmptyCreatedFolders();
  QDialog::reject();
}

// The window's own close button arrives here. Ignoring the event keeps the dialog, and the members
// the work is using, alive.
void TfrmBackup1::closeEvent(QCloseEvent* event) {
  if (backupInProgress_) {
    event->ignore();
    return;
  }
  RemoveEmptyCreatedFolders();
  QDialog::closeEvent(event);
}

}  // namespace kv
