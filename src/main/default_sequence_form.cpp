/*
 * Edits the sequence that new items of the open job take by default. The first show puts the
 * caller's default_sequence into the edit field; Ok normalizes the typed text, asks for the job
 * hold, and then either writes the job's sequence file or removes it, depending on the radio
 * button chosen. The public member is replaced only after that file step has succeeded, so a
 * failure or Cancel leaves the caller's value alone.
 */
#include "main/default_sequence_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/form_widgets.h"
#include "shared/ansi_codec.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {

TfrmSetDefaultSequence::TfrmSetDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber) {
  setObjectName(QStringLiteral("frmSetDefaultSequence"));
  setWindowTitle(QStringLiteral("Set Default Sequence"));
  QLabel* instructions =
      Text("lblInstructions",
           QStringLiteral(
               "By specifying a default sequence, you will not have to enter it for each new item added to "
               "a job.  Another reason to specify a default sequence is that it will be automatically "
               "applied to any items imported via the External Data Interface provided that those items "
               "do not already have sequences assigned to them in the import file."),
           this);
  QLabel* caption = Text("lblDefaultSequence", QStringLiteral("Default Sequence"), this);
  edtDefaultSequence_ = new QLineEdit(this);
  edtDefaultSequence_->setObjectName(QStringLiteral("edtDefaultSequence"));
  ReserveRoomForCapitals(edtDefaultSequence_, kSequenceWidth);
  caption->setBuddy(edtDefaultSequence_);
  // The radio buttons carry no caption, since Qt does not wrap a radio button's text; the wrapping
  // labels beside them hold it. Having the same parent makes the two buttons exclude each other
  // without a button group.
  rbPersistentSequence_ = new QRadioButton(this);
  rbPersistentSequence_->setObjectName(QStringLiteral("rbPersistentSequence"));
  rbTemporarySequence_ = new QRadioButton(this);
  rbTemporarySequence_->setObjectName(QStringLiteral("rbTemporarySequence"));
  lblPersistentSequence_ =
      Text("lblPersistentSequence",
           QStringLiteral(
               "The default sequence will automatically be applied to new items added to this job even if "
               "you close this job and later re-open it.  Even if this option is selected, you of course "
               "can always change to a different default sequence at a later time."),
           this);
  lblTemporarySequence_ =
      Text("lblTemporarySequence",
           QStringLiteral(
               "The default sequence will apply only to this particular entry session.  Once the job is "
               "closed and later re-opened, the default will revert back to a blank sequence."),
           this);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setAutoDefault(false);

  auto* entry = new QHBoxLayout;
  entry->addWidget(caption);
  entry->addWidget(edtDefaultSequence_);
  entry->addStretch(1);
  auto* choices = new QGridLayout;
  choices->addWidget(rbPersistentSequence_, 0, 0, Qt::AlignTop);
  choices->addWidget(lblPersistentSequence_, 0, 1);
  choices->addWidget(rbTemporarySequence_, 1, 0, Qt::AlignTop);
  choices->addWidget(lblTemporarySequence_, 1, 1);
  choices->setColumnStretch(1, 1);
  choices->setVerticalSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instructions);
  layout->addLayout(entry);
  layout->addLayout(choices);
  layout->addLayout(buttons);
  setMinimumWidth(520);
  // The height that wrapped text needs depends on its width, so this follows the finished layout
  // and the minimum width.
  ReserveRoomForWrappedText(this);

  // Labels do not react to clicks by themselves, so the form watches both and passes a click on to
  // the matching button in eventFilter.
  for (QLabel* label : {lblPersistentSequence_, lblTemporarySequence_}) label->installEventFilter(this);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmSetDefaultSequence::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmSetDefaultSequence::btnCancelClick);
}

void TfrmSetDefaultSequence::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmSetDefaultSequence::FormShow() {
  // Typing stops at the width of the stored field, so btnOkClick has no longer text to fit into
  // it.
  edtDefaultSequence_->setMaxLength(kSequenceWidth);
  // The member is a fixed-width character array, so its size is passed along instead of relying on
  // a terminator, and the blanks around the text are dropped for editing.
  edtDefaultSequence_->setText(
      AnsiToQString(TrimSpaces(std::string_view(default_sequence.data(), default_sequence.size()))));
  // Keeping the default is preselected whatever was chosen the last time, so pressing Ok without
  // touching anything writes the job's file.
  rbPersistentSequence_->setChecked(true);
}

// Lets a click on an explanation choose its radio button. The release of any mouse button counts,
// and the event still goes on to the base class instead of being swallowed here.
bool TfrmSetDefaultSequence::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == lblPersistentSequence_) rbPersistentSequence_->setChecked(true);
    if (watched == lblTemporarySequence_) rbTemporarySequence_->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSetDefaultSequence::btnOkClick() {
  // Upper-cases and trims before the text is fitted to the fixed width: " 2b " is stored as "2B".
  // An empty field is accepted and gives a blank default.
  const std::string typed = TrimSpaces(AsciiUpperCase(QStringToAnsi(edtDefaultSequence_->text())));
  const sequence_type chosen = ToFixedChars<kSequenceWidth>(typed);
  try {
    // Stands inside the try and ahead of both branches, so an exception from it leaves the file
    // neither written nor removed.
    AskJobHold(AskHold, JobWrite::Entries);
    if (rbPersistentSequence_->isChecked()) {
      WriteDefaultSequence(dataRoot_, folderNumber_, jobNumber_, chosen);
    } else {
      // A file left from an earlier persistent choice would bring its sequence back when the job
      // is reopened. Having no file is an ordinary case here.
      DeleteFileInJobFolderWherePresent(GetDefaultSequencePath(dataRoot_, folderNumber_, jobNumber_));
    }
  } catch (const std::exception& e) {
    // The dialog stays up with what the user typed.
    ShowErrorMessage(e.what());
    return;
  }
  // Both choices end here, so the session uses the new sequence even when no file keeps it.
  default_sequence = chosen;
  accept();
}

void TfrmSetDefaultSequence::btnCancelClick() { reject(); }

}  // namespace kv
