/*
 * Builds a small notice whose text is the caller's UserMessage followed by a fixed explanation,
 * with a check box for not being told again. The constructor lays out the widgets but leaves the
 * label empty; setVisible puts the text together just before each showing, so UserMessage has to
 * be set by then. The check box's state is not stored here: the caller reads it back and acts on
 * it.
 */
#include "main/open_job_required_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/forms/wrapped_text_room.h"

namespace kv {

// These window flags ask for a title bar without a close button. Escape still ends the dialog,
// through QDialog's own reject.
TfrmInformationOpenJobRequiredToAccessMostFunctions::TfrmInformationOpenJobRequiredToAccessMostFunctions(
    QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmInformationOpenJobRequiredToAccessMostFunctions"));
  setWindowTitle(QStringLiteral("Information"));
  lblInfo_ = new QLabel(this);
  lblInfo_->setObjectName(QStringLiteral("lblInfo"));
  lblInfo_->setWordWrap(true);
  lblInfo_->setTextFormat(Qt::PlainText);
  cbHideDialogInFuture_ = new QCheckBox(QStringLiteral("Do not show this message again"), this);
  cbHideDialogInFuture_->setObjectName(QStringLiteral("cbHideDialogInFuture"));
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbHideDialogInFuture_);
  bottom->addStretch(1);
  bottom->addWidget(btnOk_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(lblInfo_);
  layout->addSpacing(10);
  layout->addLayout(bottom);
  setMinimumWidth(460);
}

// Reports the box as it stands, whether Ok or Escape ended the dialog.
bool TfrmInformationOpenJobRequiredToAccessMostFunctions::HideDialogInFutureChecked() const {
  return cbHideDialogInFuture_->isChecked();
}

void TfrmInformationOpenJobRequiredToAccessMostFunctions::setVisible(bool visible) {
  // The text goes in before showing sizes the dialog around it.
  if (visible)
    lblInfo_->setText(
        UserMessage + QStringLiteral("\n\n") + QStringLiteral("The material entry screen and most ") +
        QStringLiteral("menu options will be disabled, as many functions apply only when a job ") +
        QStringLiteral("is open.  To enable full functionality after closing this message dialog, ") +
        QStringLiteral("simply click File | Open Job, and choose the job you wish to work with."));
  // This has to follow setText, since the height of a wrapped label depends on its text.
  if (visible) ReserveRoomForWrappedText(this);
  QDialog::setVisible(visible);
}

}  // namespace kv
