#pragma once
// The five boxes of the site information (the shop's name, street address,
// city line, phone and fax), laid out as label and box rows. The setup
// program asks for them on a new installation and the main program's Site
// Information dialog edits them; both use this one set of boxes.
#include <QWidget>

#include "store/store_types.h"

class QLineEdit;

namespace kv {

class TSiteInformationFields final : public QWidget {
  Q_OBJECT

 public:
  explicit TSiteInformationFields(QWidget* parent = nullptr);

  void SetInformation(const TOruSystemInfo& info);
  TOruSystemInfo Information() const;

  QLineEdit* CompanyName() const { return eCompanyName_; }
  QLineEdit* CompanyAddress() const { return eCompanyAddress_; }
  QLineEdit* CompanyCityStateZip() const { return eCompanyCityStateZip_; }
  QLineEdit* CompanyPhone() const { return eCompanyPhone_; }
  QLineEdit* CompanyFax() const { return eCompanyFax_; }

 private:
  QLineEdit* eCompanyName_;
  QLineEdit* eCompanyAddress_;
  QLineEdit* eCompanyCityStateZip_;
  QLineEdit* eCompanyPhone_;
  QLineEdit* eCompanyFax_;
};

}  // namespace kv
