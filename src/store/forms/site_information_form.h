#pragma once
// "Site Information": shows the shop's name, address and numbers as the data
// root's SiteInfo.Txt holds them and writes them back on OK, crash-safe
// (site_info.h). A write that fails is reported and the dialog stays open
// with what was typed, so nothing is lost; Cancel writes nothing.
#include <QDialog>
#include <string>

#include "store/store_types.h"

class QPushButton;

namespace kv {

class TSiteInformationFields;

class TfrmSiteInformation final : public QDialog {
  Q_OBJECT

 public:
  TfrmSiteInformation(std::string dataRoot, const TOruSystemInfo& info, QWidget* parent = nullptr);

  // What was written on OK.
  const TOruSystemInfo& Information() const { return info_; }
  TSiteInformationFields* Fields() const { return fields_; }
  QPushButton* OkButton() const { return btnOk_; }
  QPushButton* CancelButton() const { return btnCancel_; }

 private:
  void btnOkClick();

  std::string dataRoot_;
  TOruSystemInfo info_;
  TSiteInformationFields* fields_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace kv
