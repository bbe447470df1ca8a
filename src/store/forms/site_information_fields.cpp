#include "store/forms/site_information_fields.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// The report title block keeps 35 columns for the company name; a longer
// one would push the report's title and page number out of line. The
// address lines are centred on the ticket, whose lines are 90 columns.
constexpr int kLongestCompanyName = 35;
constexpr int kLongestAddressLine = 60;
// A number that fits beside "Phone: " and "Fax: " on any ticket.
constexpr int kLongestNumber = 30;

QLineEdit* AddField(QWidget* parent, QFormLayout* layout, const char* name, const QString& caption,
                    int longest) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setMaxLength(longest);
  // Room for the longest text the box takes, in the box's own font.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(longest, QLatin1Char('M'))) + 12);
  auto* label = new QLabel(caption, parent);
  label->setBuddy(box);
  layout->addRow(label, box);
  return box;
}

}  // namespace

TSiteInformationFields::TSiteInformationFields(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SiteInformationFields"));
  auto* layout = new QFormLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  eCompanyName_ =
      AddField(this, layout, "eCompanyName", QStringLiteral("Company &Name:"), kLongestCompanyName);
  eCompanyAddress_ =
      AddField(this, layout, "eCompanyAddress", QStringLiteral("Street &Address:"), kLongestAddressLine);
  eCompanyCityStateZip_ = AddField(this, layout, "eCompanyCityStateZip", QStringLiteral("City, State, &ZIP:"),
                                   kLongestAddressLine);
  eCompanyPhone_ = AddField(this, layout, "eCompanyPhone", QStringLiteral("&Phone:"), kLongestNumber);
  eCompanyFax_ = AddField(this, layout, "eCompanyFax", QStringLiteral("&Fax:"), kLongestNumber);
}

void TSiteInformationFields::SetInformation(const TOruSystemInfo& info) {
  eCompanyName_->setText(AnsiToQString(info.CompanyName));
  eCompanyAddress_->setText(AnsiToQString(info.CompanyAddress));
  eCompanyCityStateZip_->setText(AnsiToQString(info.CompanyCityStateZip));
  eCompanyPhone_->setText(AnsiToQString(info.CompanyPhone));
  eCompanyFax_->setText(AnsiToQString(info.CompanyFax));
}

TOruSystemInfo TSiteInformationFields::Information() const {
  TOruSystemInfo info;
  info.CompanyName = QStringToAnsi(eCompanyName_->text().trimmed());
  info.CompanyAddress = QStringToAnsi(eCompanyAddress_->text().trimmed());
  info.CompanyCityStateZip = QStringToAnsi(eCompanyCityStateZip_->text().trimmed());
  info.CompanyPhone = QStringToAnsi(eCompanyPhone_->text().trimmed());
  info.CompanyFax = QStringToAnsi(eCompanyFax_->text().trimmed());
  return info;
}

}  // namespace kv
