#pragma once
// "Set Up Estimating Price Units": the price unit of each material type,
// kept for the whole data tree in Estimate.Def.
#include <QDialog>

#include "store/price_units.h"

class QPushButton;
class QTableWidget;

namespace kv {

class TfrmPriceUnits final : public QDialog {
  Q_OBJECT

 public:
  // Reads the units of the data root's Estimate.Def.
  explicit TfrmPriceUnits(const std::string& dataRoot, QWidget* parent = nullptr);
  // Escape and the window's close button act as Cancel.
  void reject() override;

  // The units as read from the file, and as saved.
  TPriceUnitArray PriceUnit{};

  bool PriceUnitsWereChanged() const;

 protected:
 private:
  void btbtnOkClick();
  void btbtnCancelClick();
  TPriceUnitInteger RowUnit(int type) const;
  void CloseForm(bool accepted);

  std::string dataRoot_;
  QTableWidget* ValueListEditor1_;
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
};

}  // namespace kv
