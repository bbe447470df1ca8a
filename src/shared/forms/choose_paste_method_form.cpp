#include "shared/forms/choose_paste_method_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

TfrmChoosePasteMethod::TfrmChoosePasteMethod(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmChoosePasteMethod"));
  setWindowTitle(QStringLiteral("Choose Paste Method"));
  lblInstructions_ = new QLabel(
      QStringLiteral("Please choose how the 1,234 items on the clipboard will be pasted into the material list:"), this);
  lblInstructions_->setObjectName(QStringLiteral("lblInstructions"));
  lblInstructions_->setWordWrap(true);
  rbPasteOneAtATimeWithReview_ = new QRadioButton(
      QStringLiteral("Paste items one at a time.  This option brings up the Enter New Item dialog for each item so "
                     "you can make changes if desired."),
      this);
  rbPasteOneAtATimeWithReview_->setObjectName(QStringLiteral("rbPasteOneAtATimeWithReview"));
  rbPasteAllAtOnceWithoutReview_ = new QRadioButton(
      QStringLiteral("Paste items all at once.  There is no opportunity to review the individual items or make "
                     "changes."),
      this);
  rbPasteAllAtOnceWithoutReview_->setObjectName(QStringLiteral("rbPasteAllAtOnceWithoutReview"));
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInstructions_);
  layout->addWidget(rbPasteOneAtATimeWithReview_);
  layout->addWidget(rbPasteAllAtOnceWithoutReview_);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TfrmChoosePasteMethod::btnOkClick);
}

void TfrmChoosePasteMethod::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  QDialog::showEvent(event);
}

void TfrmChoosePasteMethod::FormShow() {
  OnShowEventPreviouslyEncountered_ = true;
  (NumClipboardItems < 16 ? rbPasteOneAtATimeWithReview_ : rbPasteAllAtOnceWithoutReview_)->setChecked(true);
  const QString count = QString::number(NumClipboardItems);
  setWindowTitle(QStringLiteral("Choose Paste Method for ") + count + QStringLiteral(" Items on Clipboard"));
  lblInstructions_->setText(lblInstructions_->text().replace(QStringLiteral("1,234"), count, Qt::CaseInsensitive));
}

void TfrmChoosePasteMethod::done(int result) {
  if (!OnShowEventPreviouslyEncountered_) FormShow();
  PasteOneAtATimeWithReview = rbPasteOneAtATimeWithReview_->isChecked();
  QDialog::done(result);
}

}  // namespace kv
