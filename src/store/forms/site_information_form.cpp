/*
 * Runs the dialog around one TSiteInformationFields widget: the constructor fills its boxes from
 * info_, and OK reads them back, writes them under dataRoot_ and only then replaces info_. A
 * failed write or Cancel therefore leaves info_ as it was passed in.
 */
#include "store/forms/site_information_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/forms/site_information_fields.h"
#include "store/site_info.h"

namespace kv {

TfrmSiteInformation::TfrmSiteInformation(std::string dataRoot, const TOruSystemInfo& info, QWidget* parent)
    : QDialog(parent), dataRoot_(std::move(dataRoot)), info_(info) {
  setObjectName(QStringLiteral("frmSiteInformation"));
  setWindowTitle(QStringLiteral("Site Information"));
  auto* note = new QLabel(
      QStringLiteral("The shop's name and address, shown on the title screen and printed in report headings, "
                     "shipping tickets and labels.  Every user of this system shares them."),
      this);
  note->setObjectName(QStringLiteral("lblNote"));
  note->setWordWrap(true);
  // The parent given here owns the widget, so fields_ needs no delete and stays valid as long as
  // the dialog does.
  fields_ = new TSiteInformationFields(this);
  fields_->SetInformation(info_);
  btnOk_ = new QPushButton(QStringLiteral("OK"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(fields_);
  layout->addLayout(buttons);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmSiteInformation::btnOkClick);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSiteInformation::btnOkClick() {
  // Taken once, so that what is written and what info_ later holds are the same trimmed texts.
  const TOruSystemInfo typed = fields_->Information();
  try {
    WriteSiteInformation(dataRoot_, typed);
  } catch (const KvError& e) {
    ShowErrorMessage(
        std::string("The site information could not be saved.  What you typed is still in the boxes; "
                    "try again, or Cancel to leave the saved information as it was.") +
        "\r\n\r\n" + e.what());
    // Returning without accept() keeps the dialog open for another try.
    return;
  }
  // Set before accept(), which ends exec(), so a caller finds the new values at once.
  info_ = typed;
  accept();
}

}  // namespace kv
