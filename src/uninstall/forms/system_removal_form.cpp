#include "uninstall/forms/system_removal_form.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "shared/exception_message.h"
#include "shared/forms/background_work.h"
#include "shared/user_messages.h"
#include "start/forms/display_styles.h"
#include "uninstall/second_stage.h"

namespace kv {

TfrmSystemRemoval::TfrmSystemRemoval(std::vector<std::string> arguments, TRemovalTargets targets,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Arguments_(std::move(arguments)),
      Targets_(std::move(targets)) {
  setObjectName(QStringLiteral("frmSystemRemoval"));
  setWindowTitle(QStringLiteral("Kelvatro Uninstaller"));
  setCursor(Qt::WaitCursor);
  lblRemovingSystem_ = new QLabel(QStringLiteral("Removing system...please wait."), this);
  lblRemovingSystem_->setObjectName(QStringLiteral("lblRemovingSystem"));
  lblRemovingSystem_->setAlignment(Qt::AlignCenter);
  // A bar without a range moves by itself: it shows activity, not progress.
  EsActivityBar1_ = new QProgressBar(this);
  EsActivityBar1_->setObjectName(QStringLiteral("EsActivityBar1"));
  EsActivityBar1_->setRange(0, 0);
  EsActivityBar1_->setTextVisible(false);
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);
  connect(Timer1_, &QTimer::timeout, this, &TfrmSystemRemoval::Timer1Timer);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(lblRemovingSystem_);
  layout->addWidget(EsActivityBar1_);
  setMinimumWidth(360);

  // FormCreate.
  OnShowEventPreviouslyEncountered_ = false;
  const TSecondStageArgument check = CheckSecondStageArgument(Arguments_, ProgramDriveAndPath_);
  BadParameters_ = check != TSecondStageArgument::Good;
  MissingParameter_ = check == TSecondStageArgument::Missing;
  NotAFolderNow_ = check == TSecondStageArgument::NotAFolderNow;
  // The user's settings are read before anything of the system is removed.
  if (!BadParameters_) ApplyUsersStyleOfSystem(ProgramDriveAndPath_);
}

void TfrmSystemRemoval::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (OnShowEventPreviouslyEncountered_) return;
  Timer1_->start(300);
  OnShowEventPreviouslyEncountered_ = true;
}

void TfrmSystemRemoval::ShowCheckFailure() {
  lblRemovingSystem_->hide();
  EsActivityBar1_->hide();
  unsetCursor();
  QApplication::processEvents();
}

void TfrmSystemRemoval::Timer1Timer() {
  Timer1_->stop();
  // A check that raises (a system folder this user may not read, say) is
  // told like any refusal: the window must still close, or the program
  // would wait for a user who cannot close it.
  try {
    CheckAndRemove();
  } catch (...) {
    ShowCheckFailure();
    ShowErrorMessage(ExceptionMessage(std::current_exception()));
  }
  // The first stage's copy of this program goes whatever the outcome (a
  // removal took it already): a refusal leaves nothing behind either.
  if (!Targets_.SecondStageCopy.empty()) DeleteFileIfPresent(Targets_.SecondStageCopy, false);
  Finished_ = true;
  close();
}

void TfrmSystemRemoval::CheckAndRemove() {
  if (BadParameters_) {
    ShowCheckFailure();
    ShowErrorMessage(MissingParameter_ ? MissingParameterMessage()
                     : NotAFolderNow_
                         ? NotAFolderNowMessage(ProgramDriveAndPath_)
                         : BadParameterMessage(Arguments_.empty() ? std::string() : Arguments_.front()));
  } else if (SystemFolderMayBeRemoved(ProgramDriveAndPath_)) {
    setCursor(Qt::WaitCursor);
    QApplication::processEvents();
    RemoveSystemThreaded();
    unsetCursor();
    QApplication::processEvents();
    if (Report_.Complete()) {
      ShowInformationMessage(RemovalOutcomeMessage(ProgramDriveAndPath_, Report_));
    } else {
      ShowErrorMessage(RemovalOutcomeMessage(ProgramDriveAndPath_, Report_));
    }
  } else {
    ShowCheckFailure();
    ShowErrorMessage(NoSystemFoundMessage(ProgramDriveAndPath_));
  }
}

void TfrmSystemRemoval::RemoveSystemThreaded() {
  // The removal reads and deletes many files, over a network perhaps: it
  // runs on a pool thread while this thread keeps the window alive. A
  // removal that broke off left the folder, and says why; so does one that
  // could not tell whether this user installed the system, before anything
  // is removed.
  const std::string folder = ProgramDriveAndPath_;
  const TRemovalTargets targets = Targets_;
  const TBackgroundOutcome<TRemovalReport> run = RunOffGuiThread<TRemovalReport>(
      [folder, targets] { return RemoveInstalledSystem(folder, targets, RemoverOfSystem(folder)); });
  Report_ = run.Value.value_or(TRemovalReport{{{folder + " (" + run.Error + ")", ""}}, false, {}});
  RemovalRan_ = true;
}

}  // namespace kv
