/*
 * Lets the user try display styles on the running program and keep or undo the choice. The
 * constructor notes the style in effect, fills the list and only then connects the signals; from
 * there each pick goes straight to ActivateDisplayStyle. Ok compares the active style with the
 * noted one to tell the caller whether to store it, while Cancel activates the noted one again. A
 * timer started by the first showing reveals the "do not show again" box when the program opened
 * the dialog by itself.
 */
#include "main/style_chooser_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "main/form_timing.h"
#include "shared/forms/wrapped_text_room.h"
#include "start/forms/display_styles.h"

namespace kv {
namespace {

// The name of the default style comes from kDefaultDisplayStyleName, so the text follows a change
// of that constant. The pieces with curly quotes go through fromUtf8.
QString IntroductionText() {
  const QString blankLine = QStringLiteral("\n\n");
  return QString::fromUtf8(
             "Kelvatro supports many different display styles.  These styles are sometimes referred to as "
             "\u201Cthemes,\u201D but they are actually more closely related to a concept often called "
             "\u201Cskins.\u201D") +
         blankLine +
         QString::fromUtf8(
             "The default style that the Windows operating system uses is named, appropriately enough, "
             "\u201CWindows.\u201D  Under ") +
         QStringLiteral(
             "that particular style, all user-interface controls will take on their normal colors and "
             "appearances.") +
         blankLine +
         QString::fromUtf8(
             "Since the \u201CWindows\u201D style appears rather bland under modern versions of the "
             "Windows operating system, ") +
         QString::fromUtf8("Kelvatro uses \u201C") + QString::fromLatin1(kDefaultDisplayStyleName) +
         QString::fromUtf8("\u201D unless you have chosen another style.") + blankLine +
         QString::fromUtf8(
             "All styles other than \u201CWindows\u201D present user-interface elements in some "
             "out-of-the-norm manner.  Several ") +
         QStringLiteral(
             "of the styles make only subtle changes to colors and appearances whereas most others "
             "provide dramatic flare.") +
         blankLine +
         QStringLiteral(
             "You should experiment with the styles listed in the drop-down list to see "
             "which best fits your ") +
         QStringLiteral("personal taste and individual eyesight.");
}

}  // namespace

// The window flags ask for a title bar without a close button. The list must be filled and
// positioned before its signal is connected at the end.
TfrmStyleEntireApplication::TfrmStyleEntireApplication(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmStyleEntireApplication"));
  setWindowTitle(QStringLiteral("Set the Entire Application's Display Style"));

  lblStyle_ = new QLabel(QStringLiteral("Style:"), this);
  lblStyle_->setObjectName(QStringLiteral("lblStyle"));
  cbxVclStyles_ = new QComboBox(this);
  cbxVclStyles_->setObjectName(QStringLiteral("cbxVclStyles"));
  cbxVclStyles_->setEditable(false);
  lblStyle_->setBuddy(cbxVclStyles_);
  lblIntroduction_ = new QLabel(this);
  lblIntroduction_->setObjectName(QStringLiteral("lblIntroduction"));
  lblIntroduction_->setWordWrap(true);
  lblIntroduction_->setTextFormat(Qt::PlainText);
  // Set before the dialog is first sized, which sizes it around the text.
  lblIntroduction_->setText(IntroductionText());
  // A word-wrapped label has no natural width of its own; this gives the text a width to wrap at.
  lblIntroduction_->setMinimumWidth(560);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  cbDoNotAutomaticallyShowAgain_ =
      new QCheckBox(QStringLiteral("Do not automatically display this dialog again"), this);
  cbDoNotAutomaticallyShowAgain_->setObjectName(QStringLiteral("cbDoNotAutomaticallyShowAgain"));
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);

  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(lblStyle_);
  styleRow->addWidget(cbxVclStyles_, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(cbDoNotAutomaticallyShowAgain_);
  buttonRow->addStretch(1);
  buttonRow->addWidget(btnOk_);
  buttonRow->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblIntroduction_);
  layout->addLayout(styleRow);
  layout->addSpacing(8);
  layout->addLayout(buttonRow);
  ReserveRoomForWrappedText(this);

  // FormCreate
  Timer1_->stop();
  cbDoNotAutomaticallyShowAgain_->setChecked(false);
  // The box stays out of sight until Timer1Timer knows whether the caller set CalledAutomatically,
  // which happens only after construction.
  cbDoNotAutomaticallyShowAgain_->setVisible(false);
  // This is the reference for both buttons: Cancel returns to it and Ok measures the change
  // against it.
  styleAtCreation_ = ActiveDisplayStyleName();
  for (const std::string& name : AvailableDisplayStyleNames())
    cbxVclStyles_->addItem(QString::fromStdString(name));
  // findText gives -1 for a style that is not in the list; the box then shows no selection and the
  // style in effect stays as it is.
  cbxVclStyles_->setCurrentIndex(cbxVclStyles_->findText(QString::fromStdString(styleAtCreation_)));

  connect(Timer1_, &QTimer::timeout, this, &TfrmStyleEntireApplication::Timer1Timer);
  // Connected after the list is filled, because the first item added to an empty box becomes
  // current and would otherwise activate that style at once.
  connect(cbxVclStyles_, &QComboBox::currentIndexChanged, this,
          &TfrmStyleEntireApplication::cbxVclStylesChange);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmStyleEntireApplication::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmStyleEntireApplication::btnCancelClick);
}

bool TfrmStyleEntireApplication::DoNotShowAgainChecked() const {
  return cbDoNotAutomaticallyShowAgain_->isChecked();
}

void TfrmStyleEntireApplication::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden window reappears; the timer must start only for the
  // first one.
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  Timer1_->start(DeferredStartMilliseconds(300));
}

// Runs once, shortly after the first showing. A dialog the user opened from the program keeps the
// box hidden and unticked.
void TfrmStyleEntireApplication::Timer1Timer() {
  Timer1_->stop();
  if (CalledAutomatically) {
    cbDoNotAutomaticallyShowAgain_->setChecked(false);
    cbDoNotAutomaticallyShowAgain_->setVisible(true);
    // Lets the newly visible box be laid out and painted right away.
    QCoreApplication::processEvents();
  }
}

// An empty text means that nothing is selected, and no style is activated for it.
void TfrmStyleEntireApplication::cbxVclStylesChange() {
  const QString chosen = cbxVclStyles_->currentText();
  if (!chosen.isEmpty()) ActivateDisplayStyle(chosen.toStdString());
}

void TfrmStyleEntireApplication::btnOkClick() {
  StyleChanged = ActiveDisplayStyleName() != styleAtCreation_;
  // An automatic call with the box left unticked asks for a save even when the style is the same.
  // With the box ticked and the style unchanged the result is false; a changed style gives true in
  // either case.
  CallerNeedsToSaveStyle =
      StyleChanged || (CalledAutomatically && !cbDoNotAutomaticallyShowAgain_->isChecked());
  accept();
}

void TfrmStyleEntireApplication::btnCancelClick() {
  // Activates only on a real difference, which spares the windows a needless restyling.
  if (ActiveDisplayStyleName() != styleAtCreation_) ActivateDisplayStyle(styleAtCreation_);
  StyleChanged = false;
  // Calls the base class directly: this class's own reject leads back here and would recurse
  // without end.
  QDialog::reject();
}

// Sends Qt's own ways of dismissing a dialog through the same restoring of the style as the
// button.
void TfrmStyleEntireApplication::reject() { btnCancelClick(); }

}  // namespace kv
