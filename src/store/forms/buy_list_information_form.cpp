#include "store/forms/buy_list_information_form.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv {

TfrmInformationBuyListShouldNotBeNested::TfrmInformationBuyListShouldNotBeNested(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmInformationBuyListShouldNotBeNested"));
  setWindowTitle(QStringLiteral("Information"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(13);
  setFont(tahoma);
  setFixedSize(556, 208);

  ScrollBox1_ = new QScrollArea(this);
  ScrollBox1_->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1_->setFrameShape(QFrame::NoFrame);
  ScrollBox1_->setWidgetResizable(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox1_);

  content_ = new QWidget;
  content_->setFixedSize(556, 208);
  lblInfo_ = new QLabel(content_);
  lblInfo_->setObjectName(QStringLiteral("lblInfo"));
  lblInfo_->setGeometry(8, 8, 524, 130);
  lblInfo_->setWordWrap(true);
  lblInfo_->setTextFormat(Qt::PlainText);
  lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), content_);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setGeometry(233, 144, 75, 25);
  btnOk_->setDefault(true);
  cbHideDialogInFuture_ = new QCheckBox(QStringLiteral("Do not show this message again"), content_);
  cbHideDialogInFuture_->setObjectName(QStringLiteral("cbHideDialogInFuture"));
  cbHideDialogInFuture_->setGeometry(8, 180, 225, 17);
  ScrollBox1_->setWidget(content_);
  // The form itself never scrolls; everything fits its fixed size.
  ScrollBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  connect(btnOk_, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

QString TfrmInformationBuyListShouldNotBeNested::InformationText() {
  const QString apostrophe(QChar(0x2019));
  const QString open(QChar(0x201C));
  const QString close(QChar(0x201D));
  return QStringLiteral("The Buy List was created from the job's nested summary.  Since the Buy List is already "
                        "comprised of nested results, note that there is never any reason to nest the Buy List.") +
         QStringLiteral("\n\n") +
         QStringLiteral("Rather than nesting the Buy List, you should edit it as desired and then ") +
         QStringLiteral("print it directly.  The Sorted Report and the Sorted Estimating Report are ") +
         QStringLiteral("the Buy List") + apostrophe + QStringLiteral("s two most useful printouts.") +
         QStringLiteral("\n\n") + QStringLiteral("For more information on this subject, see the ") + open +
         QStringLiteral("Building a Buy List") + close + QStringLiteral(" section ") +
         QStringLiteral("of the User's Guide.");
}

void TfrmInformationBuyListShouldNotBeNested::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmInformationBuyListShouldNotBeNested::FormShow() {
  lblInfo_->setFixedWidth(ScrollBox1_->viewport()->width() - 2 * lblInfo_->x());
  lblInfo_->setText(InformationText());
}

void TfrmInformationBuyListShouldNotBeNested::btnOkClick() { accept(); }

}  // namespace kv
