/*
 * Builds a modal-style notice with a wrapped text, an Ok button and a check box, all laid out
 * inside a scroll box whose bars are switched off. The constructor sets the text before it
 * measures, so the window's size follows from the wrapped text. Each show sets the same text
 * again, and Ok accepts the dialog. The check box is only displayed here; whoever opens the dialog
 * reads its state through the accessor.
 */
#include "store/forms/buy_list_information_form.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "shared/forms/scrolling_form_size.h"
#include "shared/forms/wrapped_text_room.h"

namespace kv {

// The window flags ask for a title bar without a close button; Esc still rejects the dialog
// through QDialog.
TfrmInformationBuyListShouldNotBeNested::TfrmInformationBuyListShouldNotBeNested(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmInformationBuyListShouldNotBeNested"));
  setWindowTitle(QStringLiteral("Information"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(13);
  setFont(tahoma);

  ScrollBox1_ = NewFormScrollBox(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox1_);

  // Laid out rather than placed at fixed points: the font a desktop has in
  // place of Tahoma may be wider, and the text must show whole in any.
  content_ = new QWidget;
  lblInfo_ = new QLabel(content_);
  lblInfo_->setObjectName(QStringLiteral("lblInfo"));
  lblInfo_->setWordWrap(true);
  // Plain text keeps Qt from guessing at rich text, so the "\n\n" pairs show as blank lines.
  lblInfo_->setTextFormat(Qt::PlainText);
  lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInfo_->setMinimumWidth(524);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), content_);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setMinimumSize(75, 25);
  btnOk_->setDefault(true);
  cbHideDialogInFuture_ = new QCheckBox(QStringLiteral("Do not show this message again"), content_);
  cbHideDialogInFuture_->setObjectName(QStringLiteral("cbHideDialogInFuture"));
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(8, 8, 8, 8);
  contentLayout->addWidget(lblInfo_);
  contentLayout->addWidget(btnOk_, 0, Qt::AlignHCenter);
  contentLayout->addWidget(cbHideDialogInFuture_);
  // content_ was created without a parent; from here the scroll box owns and deletes it, along
  // with the label, button and check box in it.
  ScrollBox1_->setWidget(content_);
  // The form itself never scrolls; it is sized to what it holds.
  ScrollBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The text has to be in place before the lines below, since the size hints they use depend on
  // it.
  lblInfo_->setText(InformationText());
  ReserveRoomForWrappedText(content_);
  ScrollBox1_->setMinimumSize(content_->minimumSizeHint());
  // The size is the larger in each direction: a hint of 600 by 180 gives 600 by 208.
  resize(sizeHint().expandedTo(QSize(556, 208)));

  connect(btnOk_, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

QString TfrmInformationBuyListShouldNotBeNested::InformationText() {
  // The curly apostrophe and quotation marks are given by code point, so the source stays plain
  // ASCII.
  const QString apostrophe(QChar(0x2019));
  const QString open(QChar(0x201C));
  const QString close(QChar(0x201D));
  return QStringLiteral(
             "The Buy List was created from the job's nested summary.  Since the Buy List is already "
             "comprised of nested results, note that there is never any reason to nest the Buy List.") +
         QStringLiteral("\n\n") +
         QStringLiteral("Rather than nesting the Buy List, you should edit it as desired and then ") +
         QStringLiteral("print it directly.  The Sorted Report and the Sorted Estimating Report are ") +
         QStringLiteral("the Buy List") + apostrophe + QStringLiteral("s two most useful printouts.") +
         QStringLiteral("\n\n") + QStringLiteral("For more information on this subject, see the ") + open +
         QStringLiteral("Building a Buy List") + close + QStringLiteral(" section ") +
         QStringLiteral("of the User's Guide.");
}

// The text is set before the base class handles the event. It is the text the constructor
// measured, so the room reserved there still fits.
void TfrmInformationBuyListShouldNotBeNested::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmInformationBuyListShouldNotBeNested::FormShow() { lblInfo_->setText(InformationText()); }

// Closes the dialog with the Accepted result; the check box's state is not stored here.
void TfrmInformationBuyListShouldNotBeNested::btnOkClick() { accept(); }

}  // namespace kv
