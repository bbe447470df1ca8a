/*
 * Runs one permissions job behind a waiting window. The first show event starts a single-shot
 * timer, whose handler passes the job to a worker, takes back what could not be set and accepts
 * the dialog. TasksDone_ joins the two sides: until the handler sets it, reject and closeEvent
 * both refuse to close the window. DestinationDriveAndPath is read when the timer fires, so it has
 * to be filled in before then.
 */
#include "setup/forms/set_file_permissions_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "setup/system_folder_permissions.h"
#include "shared/forms/background_work.h"
#include "shared/user_messages.h"

namespace kv {

TfrmSetFilePermissions::TfrmSetFilePermissions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetFilePermissions"));
  setWindowTitle(QStringLiteral("Setting File Permissions"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* label = new QLabel(
      QStringLiteral(
          "The setup program is currently setting file permissions for Kelvatro's files and folders.  "
          "This is usually complete within a few seconds, but it can sometimes take several minutes.  "
          "You should NOT interrupt the setup program in any way while file permissions are being set."),
      this);
  label->setObjectName(QStringLiteral("Label1"));
  label->setWordWrap(true);
  label->setCursor(Qt::BusyCursor);
  label->setMinimumWidth(420);
  // A bar without a range moves on its own for as long as it shows.
  EsActivityBar1_ = new QProgressBar(this);
  EsActivityBar1_->setObjectName(QStringLiteral("EsActivityBar1"));
  EsActivityBar1_->setRange(0, 0);
  EsActivityBar1_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(EsActivityBar1_);
}

void TfrmSetFilePermissions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden window reappears; the flag keeps the job to one run
  // per dialog object.
  if (started_) return;
  started_ = true;
  QTimer::singleShot(StartDelayMs, this, &TfrmSetFilePermissions::tmrStartTaskTimer);
}

void TfrmSetFilePermissions::tmrStartTaskTimer() {
  const std::string folder = DestinationDriveAndPath;
  const TBackgroundOutcome<std::vector<TItemNotSet>> run =
      RunOffGuiThread<std::vector<TItemNotSet>>([folder] { return SetSystemFolderPermissions(folder); });
  TasksDone_ = true;
  if (run.Failed()) {
    // A job that failed as a whole has no list, so the folder itself becomes the one entry, with 0
    // as its error. An empty ItemsNotSet after the run therefore means nothing was left unset.
    ItemsNotSet = {{folder, 0, {}}};
    ShowErrorMessage(run.Error);
  } else if (!run.Value->empty()) {
    ItemsNotSet = *run.Value;
    ShowErrorMessage(PermissionsNotSetText(folder, ItemsNotSet));
  }
  accept();
}

// Escape reaches a dialog through reject, so this check makes that key do nothing while the work
// runs.
void TfrmSetFilePermissions::reject() {
  if (TasksDone_) QDialog::reject();
}

void TfrmSetFilePermissions::closeEvent(QCloseEvent* event) {
  if (!TasksDone_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace kv
