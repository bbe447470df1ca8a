/*
 * Lets the user pick a folder and a backup archive, then replaces the folder's jobs with the
 * archive's off the GUI thread. The first show fills the folder list, ChooseArchive stores the
 * path, and btnRestoreClick judges the archive's name, asks for confirmation, runs
 * RestoreFolderFromArchive and reports the outcome. restoreInProgress_ ties the handlers together:
 * while it is set, a second start is ignored and the dialog refuses to close. cancel_ is set on
 * the GUI thread and handed to the worker by pointer, hence atomic.
 */
#include "maintenance/forms/restore_folder_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "maintenance/forms/folder_restore_dialogs.h"
#include "maintenance/upgrade_files.h"
#include "shared/file_name_of_path.h"
#include "shared/forms/background_work.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/queued_call.h"
#include "shared/user_messages.h"
#include "store/forms/folder_combo_box.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Display text only: an empty archivePath_, not this label, tells btnRestoreClick that no archive
// was chosen.
const char* const kNoArchive = "(no archive has been selected...click Browse to select one)";
// A template: the constructor shows it as it stands, and showEvent replaces it with what
// WithArchiveName makes of it for the installed version's archive name.
const char* const kRestoreInstructions1 =
    "This function allows you to restore one Kelvatro folder at a time.  All jobs in the\n"
    "folder are restored from the contents of an archive such as OruXY.Morvane.\n"
    "\n"
    "Data from older software versions can also be restored.  Kelvatro Version 8.0\n"
    "is the oldest system supported by the Restore function, and any archive Oru80.Morvane through\n"
    "OruXY.Morvane can thus be restored.\n"
    "\n"
    "You can specify below the job folder to be restored as well as the source of the Oru80.Morvane\n"
    "through OruXY.Morvane archive.";
const char* const kRestoreInstructions2 =
    "Click Browse below to locate a Kelvatro backup archive Oru80.Morvane through\nOruXY.Morvane to restore.";

}  // namespace

TfrmRestore1::TfrmRestore1(const std::string& dataRoot, QWidget* parent)
    : QDialog(parent), dataRoot_(dataRoot) {
  setObjectName(QStringLiteral("frmRestore1"));
  setWindowTitle(QStringLiteral("Restore Folder"));
  lblInstructions1_ = new QLabel(QString::fromLatin1(kRestoreInstructions1), this);
  lblInstructions2_ = new QLabel(QString::fromLatin1(kRestoreInstructions2), this);
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  lblArchiveSource_ = new QLabel(QString::fromLatin1(kNoArchive), this);
  lblArchiveSource_->setObjectName(QStringLiteral("lblArchiveSource"));
  btnCreateNewFolder_ = new QPushButton(QStringLiteral("Create New Folder"), this);
  btnBrowse_ = new QPushButton(QStringLiteral("Browse..."), this);
  GaugeLabel_ = new QLabel(QStringLiteral("Restoring:"), this);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  btnRestore_ = new QPushButton(QStringLiteral("Restore Folder"), this);
  btnRestore_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnClose_ = new QPushButton(QStringLiteral("Close"), this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Folder to Restore:"), this), 0, 0);
  grid->addWidget(cbFolders_, 0, 1);
  grid->addWidget(btnCreateNewFolder_, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Archive to restore:"), this), 1, 0);
  grid->addWidget(lblArchiveSource_, 1, 1);
  grid->addWidget(btnBrowse_, 1, 2);
  auto* gaugeRow = new QHBoxLayout;
  gaugeRow->addWidget(GaugeLabel_);
  gaugeRow->addWidget(gauge_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnRestore_);
  buttons->addWidget(btnCancel_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInstructions1_);
  layout->addLayout(grid);
  layout->addWidget(lblInstructions2_);
  layout->addLayout(gaugeRow);
  layout->addLayout(buttons);

  connect(btnBrowse_, &QPushButton::clicked, this, &TfrmRestore1::btnBrowseClick);
  connect(btnCreateNewFolder_, &QPushButton::clicked, this, &TfrmRestore1::btnCreateNewFolderClick);
  connect(btnRestore_, &QPushButton::clicked, this, &TfrmRestore1::btnRestoreClick);
  // Only raises the flag. The form stays busy until RestoreFolderFromArchive returns, and
  // btnRestoreClick then puts it back in order.
  connect(btnCancel_, &QPushButton::clicked, this, [this] { cancel_ = true; });
  connect(btnClose_, &QPushButton::clicked, this, &TfrmRestore1::reject);

  // Has to follow the creation of the gauge, its caption and the Cancel button, since it hides all
  // three until a restore starts.
  DeactivateGauge();
  const TSystemVersion version = ReadSystemVersion(dataRoot_);
  numericVer_ = version.Version;
  completeVer_ = version.VersionText;
}

void TfrmRestore1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends another show event when a hidden dialog reappears; filling the list again would
  // discard the user's selection.
  if (shown_) return;
  shown_ = true;
  // Decided here rather than in the constructor, because the owner can assign CreateNewFolder only
  // once the object exists.
  btnCreateNewFolder_->setVisible(static_cast<bool>(CreateNewFolder));
  int folder = 0;
  int job = 0;
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, folder, job);
  const std::string archive = BackupArchiveName(numericVer_);
  lblInstructions1_->setText(AnsiToQString(WithArchiveName(kRestoreInstructions1, archive)));
  lblInstructions2_->setText(AnsiToQString(WithArchiveName(kRestoreInstructions2, archive)));
}

void TfrmRestore1::btnBrowseClick() {
  const std::string backups = BackupsFolderPath(dataRoot_);
  const QString start = AnsiToQString(FolderExists(backups).Present() ? backups : dataRoot_);
  const QString chosen = QFileDialog::getOpenFileName(
      this, QStringLiteral("Choose archive to restore..."), start,
      QStringLiteral("Oru Backup Archives (*.Morvane *.MORVANE *.morvane)"), nullptr, QFileDialog::ReadOnly);
  // An empty name means the file dialog was cancelled; an archive chosen earlier then stays
  // chosen.
  if (!chosen.isEmpty()) ChooseArchive(QStringToAnsi(chosen));
}

void TfrmRestore1::ChooseArchive(const std::string& path) {
  archivePath_ = path;
  lblArchiveSource_->setText(AnsiToQString(path));
}

void TfrmRestore1::btnCreateNewFolderClick() {
  if (!CreateNewFolder) return;
  // The callback gets the members by reference, so a new folder's number stays in them for the
  // next call. The list below is loaded with copies, which leaves the members as the callback set
  // them.
  CreateNewFolder(selectedFolder_, selectedJob_);
  int folder = selectedFolder_;
  int job = selectedJob_;
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, folder, job);
}

void TfrmRestore1::ActivateGauge(const QString& caption) {
  gauge_->setValue(0);
  gauge_->show();
  GaugeLabel_->setText(caption);
  GaugeLabel_->show();
  btnCancel_->show();
}

void TfrmRestore1::DeactivateGauge() {
  gauge_->setValue(0);
  gauge_->hide();
  GaugeLabel_->clear();
  GaugeLabel_->hide();
  btnCancel_->hide();
}

void TfrmRestore1::btnRestoreClick() {
  if (restoreInProgress_) return;
  const int folderNumber = GetSelectedFolderIndex(*cbFolders_);
  // A number below 1 is no folder to restore into; the click then ends without a message.
  if (folderNumber < 1) return;
  const std::string folderName = QStringToAnsi(cbFolders_->currentText());
  // Only the file name is judged here, not the content or the directory. With no archive chosen an
  // empty name goes in, so that case passes through the same verdict. The data version found here
  // later tells the restore how to read the archive.
  const RecognisedArchive archive =
      RecogniseArchiveName(archivePath_.empty() ? std::string() : FileNameOfPath(archivePath_), numericVer_);
  if (archive.Verdict != ArchiveNameVerdict::Accepted) {
    ShowErrorMessage(RestoreRefusalText(archive.Verdict, completeVer_, numericVer_));
    return;
  }
  if (!ConfirmFolderRestore(dataRoot_, folderNumber, folderName)) return;

  restoreInProgress_ = true;
  // Cleared before the worker starts; the flag from an earlier cancelled run would otherwise still
  // be set when this one begins.
  cancel_ = false;
  DisableFormAndMenusForBusyState(this, btnCancel_, Qt::BusyCursor);
  ActivateGauge(QStringLiteral("Testing..."));
  RestoreControl control;
  control.Progress = ProgressToBar(gauge_);
  control.Cancel = &cancel_;
  // Widgets may be touched only on the GUI thread, so a phase change reported by the worker is
  // queued instead of applied at once. The QPointer becomes null if the label is destroyed first,
  // and the test inside the queued call then drops the late text.
  QPointer<QLabel> label(GaugeLabel_);
  control.PhaseChanged = [label](RestorePhase phase) {
    QueueCall(label.data(), [label, phase] {
      if (label)
        label->setText(phase == RestorePhase::Testing ? QStringLiteral("Testing...")
                                                      : QStringLiteral("Restoring..."));
    });
  };
  const std::string archivePath = archivePath_;
  const std::string dataRoot = dataRoot_;
  // The lambda captures locals by reference. That holds because the call hands back the finished
  // outcome, so the locals outlive the work.
  const TBackgroundOutcome<RestoreOutcome> run = RunOffGuiThread<RestoreOutcome>([&] {
    return RestoreFolderFromArchive(archivePath, archive.DataVersion, dataRoot, folderNumber, folderName,
                                    control);
  });
  // A run that yields no value becomes a Failed outcome carrying its error text, so success and
  // failure share the one report below.
  const RestoreOutcome outcome = run.Value.value_or(RestoreOutcome{RestoreResult::Failed, run.Error, {}});
  DeactivateGauge();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btnClose_);
  // Cleared before the outcome is shown, so that reject and closeEvent work again from then on.
  restoreInProgress_ = false;
  ShowFolderRestoreOutcome(outcome, archivePath, folderName);
}

// Esc and the Close button both arrive here.
void TfrmRestore1::reject() {
  if (restoreInProgress_) return;
  QDialog::reject();
}

void TfrmRestore1::closeEvent(QCloseEvent* event) {
  if (restoreInProgress_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace kv
