#pragma once
// "Apply Material Prices": the options of an automatic pricing run, asked
// after the user has chosen the master price list. Cancel (or Escape)
// leaves Cancel set and nothing is priced.
#include <QDialog>

#include "processing/price_job_items.h"

class QPushButton;
class QRadioButton;

namespace kv {

class TApplyPricesForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TApplyPricesForm(QWidget* parent = nullptr);

  bool Cancel = true;
  TPriceConfirmationMode PriceConfirmationMode = TPriceConfirmationMode::OncePerSession;
  bool UpdateExistingMasterPriceListPrices = false;
  bool AddNewItemsToMasterPriceList = false;

  void Button1Click();
  void bCancelClick();

 protected:
  void reject() override { bCancelClick(); }

 private:
  QRadioButton* confirmationItems_[3];
  QRadioButton* updateItems_[2];
  QPushButton* Button1_;
  QPushButton* bCancel_;
};

}  // namespace kv
