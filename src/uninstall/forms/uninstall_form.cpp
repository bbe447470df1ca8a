/*
 * Shows which system will be removed and drives the first stage from one button. The constructor
 * builds the labels and buttons around the fixed location, and btnRemoveSystemClick runs the whole
 * sequence of check, role, count, question, copy and start on the GUI thread. Each step returns
 * early on failure, so a later step can rely on the earlier ones. SecondStageStarted_ becomes true
 * only after a successful start, just before the window closes.
 */
#include "uninstall/forms/uninstall_form.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/drives.h"
#include "shared/blank_line.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "start/forms/display_styles.h"
#include "uninstall/first_stage.h"

namespace kv {
namespace {

// Plain text format keeps Qt from reading a folder name that contains something like <b> as
// markup. The label belongs to its parent, which deletes it.
QLabel* WrappedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TfrmUninstall::TfrmUninstall(std::string location, QWidget* parent)
    : QWidget(parent), SystemLocation_(std::move(location)) {
  setObjectName(QStringLiteral("frmUninstall"));
  setWindowTitle(QStringLiteral("Kelvatro Removal Program"));
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* intro = WrappedLabel(
      panel, "lblIntroduction",
      QStringLiteral("This utility will remove the Kelvatro system from the following location:"));
  lblSystemLocation_ = WrappedLabel(panel, "lblSystemLocation", AnsiToQString(SystemLocation_));
  // This is a copy of the label's font, so the bold setting has no effect until it is set back on
  // the label.
  QFont bold = lblSystemLocation_->font();
  bold.setBold(true);
  lblSystemLocation_->setFont(bold);
  auto* shortcuts = WrappedLabel(
      panel, "lblShortcuts",
      QStringLiteral(
          "Any Desktop or Start Menu shortcuts to the system will also be removed, as long as they were "
          "created by Kelvatro's setup utility. "));
  auto* manual = WrappedLabel(
      panel, "lblManualShortcuts",
      QStringLiteral(
          "Shortcuts created manually, as well as those that deviate from the default names used by the "
          "setup utility, will not be automatically deleted."));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(intro);
  panelLayout->addWidget(lblSystemLocation_);
  panelLayout->addSpacing(8);
  panelLayout->addWidget(shortcuts);
  panelLayout->addWidget(manual);

  btnRemoveSystem_ = new QPushButton(QStringLiteral("Remove System"), this);
  btnRemoveSystem_->setObjectName(QStringLiteral("btnRemoveSystem"));
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  connect(btnRemoveSystem_, &QPushButton::clicked, this, &TfrmUninstall::btnRemoveSystemClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmUninstall::btnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnRemoveSystem_);
  buttons->addWidget(btnCancel_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addLayout(buttons);
  // The location is the folder of this program, the system folder.
  ApplyUsersStyleOfSystem(SystemLocation_);
  // Comes last, when all the labels exist and the user's style has been applied, as the height of
  // wrapped text depends on the font.
  ReserveRoomForWrappedText(this);
}

// Nothing is copied or started before the user answers Yes. Up to that point a return leaves the
// buttons as they were; after it, each failure must pass through the restoring lines at the end.
void TfrmUninstall::btnRemoveSystemClick() {
  // 1. and 2.
  const TRemovalCheck check = CheckSystemMayBeRemoved(SystemLocation_);
  // The check has already shown its reason, so a second message here would only repeat it.
  if (!RemovalMayGoOn(check)) return;
  // What this user's removal will do, as the second stage will decide it:
  // the question asks about that, and where it would remove nothing there
  // is no question.
  TRemoverOfSystem remover;
  try {
    remover = RemoverOfSystem(SystemLocation_);
  } catch (const KvError& e) {
    ShowErrorMessage(e.Message() + kBlankLine + kSystemNotRemovedMessage);
    return;
  }
  // This must be ruled out before the warning is built, since RemovalWarning words every role but
  // Member as a full removal.
  if (remover.Role == TRemover::NotKnown) {
    ShowErrorMessage(NothingCanBeRemovedMessage(SystemLocation_));
    return;
  }
  // 3. A data folder whose jobs cannot be counted (its job list not a file,
  // held by another program or missing, a member's link at its name) is
  // told, naming it: the question is not asked with a count that leaves
  // them out.
  TSystemDataCount count;
  try {
    count = CountSystemData(SystemLocation_);
  } catch (const KvError& e) {
    ShowErrorMessage(e.Message() + kBlankLine + kSystemNotRemovedMessage);
    return;
  }
  MessageRequest warning;
  warning.kind = MessageKind::Warning;
  warning.text = RemovalWarning(DriveIsRemote(SystemLocation_), SystemLocation_, count, remover);
  warning.buttons = {MessageButton::Yes, MessageButton::No};
  // Pressing Enter without reading the question keeps the system.
  warning.defaultButton = MessageButton::No;
  // Anything but an explicit Yes counts as a refusal.
  if (Messages().Show(warning) != MessageButton::Yes) return;
  // 4.
  btnRemoveSystem_->setEnabled(false);
  btnCancel_->setEnabled(false);
  setCursor(Qt::WaitCursor);
  // Lets the disabled buttons and the wait cursor appear before the copying occupies this thread.
  // The buttons are disabled first, so a click handled here cannot start a second removal.
  QApplication::processEvents();
  // An empty path means the copying failed and has told why, so control goes straight to restoring
  // the window.
  if (const std::string copy = CopySecondStageToTemporaryFolder(SystemLocation_); !copy.empty()) {
    posix::ChildProcess secondStage;
    const int error = StartSecondStage(copy, SystemLocation_, secondStage);
    if (error == 0) {
      // 5.
      SecondStageStarted_ = true;
      close();
      return;
    }
    ShowErrorMessage(SecondStageNotStartedMessage(copy, error));
  }
  // Reached when either the copy or the start failed. The window becomes usable again, so the user
  // can retry or cancel, and the closing message follows the one that gave the reason.
  unsetCursor();
  btnRemoveSystem_->setEnabled(true);
  btnCancel_->setEnabled(true);
  QApplication::processEvents();
  ShowInformationMessage(kSystemNotRemovedMessage);
}

void TfrmUninstall::btnCancelClick() { close(); }

}  // namespace kv
