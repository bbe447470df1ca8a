/*
 * Asks with two radio buttons how clipboard lines are pasted and turns the choice into a bool.
 * NumClipboardItems must be set before the dialog first shows, since that showing picks the
 * starting choice and writes the number into the texts. The answer is copied from the radio
 * buttons as the dialog closes, so it can be read once exec has returned.
 */
#include "shared/forms/choose_paste_method_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "shared/forms/wrapped_text_room.h"

namespace kv {

// CustomizeWindowHint drops the default title bar buttons, and asking for the title alone leaves
// no close box.
TfrmChoosePasteMethod::TfrmChoosePasteMethod(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmChoosePasteMethod"));
  setWindowTitle(QStringLiteral("Choose Paste Method"));
  // The 1,234 is a placeholder that setVisible searches for and replaces; a change to it here must
  // be made there too.
  lblInstructions_ = new QLabel(
      QStringLiteral(
          "Please choose how the 1,234 items on the clipboard will be pasted into the material list:"),
      this);
  lblInstructions_->setObjectName(QStringLiteral("lblInstructions"));
  lblInstructions_->setWordWrap(true);
  // Makes one radio button and its text, and stores both in the members passed by reference.
  const auto choice = [this](const char* name, const QString& text, QRadioButton*& radio, QLabel*& label) {
    // Both buttons have the dialog as parent, and Qt lets only one of the radio buttons under one
    // parent be checked.
    radio = new QRadioButton(this);
    radio->setObjectName(QString::fromLatin1(name));
    label = new QLabel(text, this);
    // Skips the "rb" of the name: rbPasteAllAtOnceWithoutReview gives
    // lblPasteAllAtOnceWithoutReview.
    label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(name + 2));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->installEventFilter(this);
  };
  choice("rbPasteOneAtATimeWithReview",
         QStringLiteral(
             "Paste items one at a time.  This option brings up the Enter New Item dialog for each item so "
             "you can make changes if desired."),
         rbPasteOneAtATimeWithReview_, lblPasteOneAtATimeWithReview_);
  choice("rbPasteAllAtOnceWithoutReview",
         QStringLiteral(
             "Paste items all at once.  There is no opportunity to review the individual items or make "
             "changes."),
         rbPasteAllAtOnceWithoutReview_, lblPasteAllAtOnceWithoutReview_);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmChoosePasteMethod::btnOkClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(lblInstructions_);
  layout->addSpacing(6);
  for (const auto& [radio, label] :
       {std::pair{rbPasteOneAtATimeWithReview_, lblPasteOneAtATimeWithReview_},
        std::pair{rbPasteAllAtOnceWithoutReview_, lblPasteAllAtOnceWithoutReview_}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(radio, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    layout->addLayout(row);
  }
  layout->addSpacing(10);
  layout->addWidget(btnOk_, 0, Qt::AlignHCenter);
  setMinimumWidth(480);
}

void TfrmChoosePasteMethod::setVisible(bool visible) {
  // The count goes into the texts before the first showing sizes the dialog
  // around them.
  if (visible && !OnShowEventPreviouslyEncountered_) {
    // Later showings keep the user's choice and the texts, as the placeholder is gone by then.
    OnShowEventPreviouslyEncountered_ = true;
    // Fewer than 16 lines start on one at a time.
    if (NumClipboardItems < 16) {
      rbPasteOneAtATimeWithReview_->setChecked(true);
    } else {
      rbPasteAllAtOnceWithoutReview_->setChecked(true);
    }
    const QString count = QString::number(NumClipboardItems);
    setWindowTitle(QStringLiteral("Choose Paste Method for ") + count +
                   QStringLiteral(" Items on Clipboard"));
    lblInstructions_->setText(lblInstructions_->text().replace(QStringLiteral("1,234"), count));
    ReserveRoomForWrappedText(this);
  }
  QDialog::setVisible(visible);
}

// A click on a text checks its button. The event is not consumed, so the label still gets it.
bool TfrmChoosePasteMethod::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == lblPasteOneAtATimeWithReview_) rbPasteOneAtATimeWithReview_->setChecked(true);
    if (watched == lblPasteAllAtOnceWithoutReview_) rbPasteAllAtOnceWithoutReview_->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmChoosePasteMethod::btnOkClick() { accept(); }

// Only Ok closes the dialog.
void TfrmChoosePasteMethod::reject() {}

// accept ends here, so the choice is stored before the base class hides the dialog and sends its
// signals.
void TfrmChoosePasteMethod::done(int result) {
  PasteOneAtATimeWithReview = rbPasteOneAtATimeWithReview_->isChecked();
  QDialog::done(result);
}

bool PasteOneAtATimeWithReview(int clipboardLines, QWidget* parent) {
  // Zero lines, like one, answer true without a dialog.
  if (clipboardLines < 2) return true;
  TfrmChoosePasteMethod dialog(parent);
  dialog.NumClipboardItems = clipboardLines;
  dialog.exec();
  return dialog.PasteOneAtATimeWithReview;
}

}  // namespace kv
