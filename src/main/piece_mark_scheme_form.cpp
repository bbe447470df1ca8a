/*
 * Lets the user choose between two ways of telling major marks from detail marks, for the job in
 * the open-job slot. The constructor reads the job's stored scheme into the shared shipping
 * workspace and sets the radio buttons from it. Ok puts the choice into the same workspace flag,
 * asks whether it should also become the system-wide default, and then writes it to the data root.
 * A job must therefore already be in the slot when the dialog is constructed.
 */
#include "main/piece_mark_scheme_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/form_widgets.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/open_job.h"
#include "store/piece_mark_scheme.h"

namespace kv {

TfrmPieceMarkScheme::TfrmPieceMarkScheme(OpenJob& openJob, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), openJob_(openJob) {
  setObjectName(QStringLiteral("frmPieceMarkScheme"));
  setWindowTitle(QStringLiteral("Specify Piece Mark Scheme for Currently-Open Job"));
  Label1_ = Text(
      "Label1",
      QStringLiteral("Kelvatro groups items into fabricated assemblies by determining whether piece marks "
                     "are major marks or detail marks.  Major marks represent main members (shipping "
                     "marks), and detail marks represent sub-components (detail items).  The system "
                     "distinguishes between major and detail marks according to either of two different "
                     "piece-mark schemes:"),
      this);
  // The radio buttons carry no text of their own; the label beside each serves as its caption.
  // Both have the dialog as parent, which makes them exclusive: checking one unchecks the other.
  rbNormalPieceMarkScheme_ = new QRadioButton(this);
  rbNormalPieceMarkScheme_->setObjectName(QStringLiteral("rbNormalPieceMarkScheme"));
  rbNormalPieceMarkScheme_->setChecked(true);
  lblNormalSchemeDescription_ = Text(
      "lblNormalSchemeDescription",
      QStringLiteral(
          "The normal scheme in which main members are assumed to have major piece marks containing "
          "upper-case letters, such as \"18B2\", without any lower-case letters.  Detail items are "
          "assumed to have minor piece marks containing lower-case letters, such as \"a12.\"  If a mark "
          "contains upper-case and lower-case letters, such as \"17Ab2\", it is considered a detail item."),
      this);
  rbAlternatePieceMarkScheme_ = new QRadioButton(this);
  rbAlternatePieceMarkScheme_->setObjectName(QStringLiteral("rbAlternatePieceMarkScheme"));
  lblAlternateSchemeDescription_ = Text(
      "lblAlternateSchemeDescription",
      QStringLiteral(
          "An alternate scheme in which any item with a piece mark starting with a letter is considered "
          "a main member, and any item with a piece mark starting with a number is a detail item.  Under "
          "this alternate scheme, A1 is a main member whereas 1A1 is a detail item.  Upper- and "
          "lower-case do not matter under this scheme."),
      this);
  Label3_ = Text(
      "Label3",
      QStringLiteral("The Kelvatro User's Gude in the Help menu elaborates on the differences between the "
                     "two schemes."),
      this);
  Label4_ = Text(
      "Label4",
      QStringLiteral("Please select the desired scheme to use for the currently-open job, and click Ok."),
      this);
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  btbtnOk_->setDefault(true);
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  // With autoDefault off, Cancel does not take over from Ok as the default button when it receives
  // the focus.
  btbtnCancel_->setAutoDefault(false);

  auto* schemes = new QGridLayout;
  schemes->addWidget(rbNormalPieceMarkScheme_, 0, 0, Qt::AlignTop);
  schemes->addWidget(lblNormalSchemeDescription_, 0, 1);
  schemes->addWidget(rbAlternatePieceMarkScheme_, 1, 0, Qt::AlignTop);
  schemes->addWidget(lblAlternateSchemeDescription_, 1, 1);
  schemes->setColumnStretch(1, 1);
  schemes->setVerticalSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1_);
  layout->addLayout(schemes);
  layout->addWidget(Label3_);
  layout->addWidget(Label4_);
  layout->addLayout(buttons);
  setMinimumWidth(560);
  // Called once the texts, the layout and the minimum width are in place, because the height of
  // wrapped text depends on both its wording and the width it gets.
  ReserveRoomForWrappedText(this);

  // Clicking a description picks its scheme.
  for (QLabel* label : {lblNormalSchemeDescription_, lblAlternateSchemeDescription_})
    label->installEventFilter(this);
  connect(btbtnOk_, &QPushButton::clicked, this, &TfrmPieceMarkScheme::btbtnOkClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmPieceMarkScheme::btbtnCancelClick);

  // FormCreate
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  // This is a reference into the shipping workspace, so the assignment below changes the state
  // shared through openJob_ as soon as the dialog is constructed, before the user has chosen
  // anything.
  bool& normal = openJob_.Shipping.JobUsesNormalPieceMarkScheme;
  // The read happens here and not on showing, so a dialog object that is kept and shown again does
  // not pick up a scheme stored in the meantime.
  normal = ReadPieceMarkScheme(openJob_.RootDir, job.Folder.Index, job.Job.Index);
  (normal ? rbNormalPieceMarkScheme_ : rbAlternatePieceMarkScheme_)->setChecked(true);
}

// Makes the two description labels act like radio button captions. The release of any mouse button
// counts, since the button is not checked. The event still goes on to the base class, so the
// label's own handling is not cut off.
bool TfrmPieceMarkScheme::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == lblNormalSchemeDescription_) rbNormalPieceMarkScheme_->setChecked(true);
    if (watched == lblAlternateSchemeDescription_) rbAlternatePieceMarkScheme_->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

// Takes the choice from the radio buttons, asks about the default, then stores both answers in one
// write. Answering No does not undo the choice: it is still written for this job, and the answer
// decides only the last argument of the write.
void TfrmPieceMarkScheme::btbtnOkClick() {
  bool& normal = openJob_.Shipping.JobUsesNormalPieceMarkScheme;
  normal = rbNormalPieceMarkScheme_->isChecked();
  // The two words are swapped through one question text. With the alternate button checked, chosen
  // is "alternate" and other is "normal", so the text says the alternate scheme has been chosen
  // instead of the normal one.
  const std::string chosen = normal ? "normal" : "alternate";
  const std::string other = normal ? "alternate" : "normal";
  const std::string question =
      "The " + chosen + " piece mark scheme has been chosen instead of the " + other + " one.  The " +
      chosen + " scheme will always be applied to this " +
      "particular job unless you later decide to change it." + DoubleLineBreak + "You can now specify the " +
      chosen + " piece mark scheme as the system-wide " +
      "default.  It would then automatically apply to any new job that is " +
      "created.  It would also apply to existing jobs for which you have not " +
      "explicitly specified that the " + other + " scheme should be used.  Would you " + "like for the " +
      chosen + " piece mark scheme to become the system-wide " + "default?";
  MessageButton answer;
  // Any answer besides Yes or No brings the question up again, so below this loop "not Yes" can
  // only mean No.
  do {
    answer = Messages().Show({MessageKind::Confirmation,
                              question,
                              {MessageButton::Yes, MessageButton::No},
                              {},
                              MessageButton::No});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  // This stands after the question and directly before the write, so it is the state at the time
  // of writing that gets checked, however long the user took to answer. If it throws, neither the
  // write nor accept() is reached.
  openJob_.RaiseUnlessHoldStands(JobWrite::Entries);
  WritePieceMarkScheme(openJob_.RootDir, job.Folder.Index, job.Job.Index, normal,
                       answer == MessageButton::Yes);
  // Accepting comes last, so an accepted result means that the write has returned without
  // throwing.
  accept();
}

void TfrmPieceMarkScheme::btbtnCancelClick() { reject(); }

}  // namespace kv
