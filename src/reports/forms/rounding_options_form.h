#pragma once
// "Rounding Options": the decimals report weights are rounded to (0..2) and
// whether every non-zero decimal past them rounds up. The report dialogs
// hand the printout options' values in and take them back on Ok.
#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QSpinBox;

namespace kv {

class TRoundingOptions final : public QDialog {
  Q_OBJECT

 public:
  TRoundingOptions(int decimalPlaces, bool forceRoundUp, QWidget* parent = nullptr);

  int DecimalPlaces() const;
  bool ForceRoundUp() const;
  // bDefault: 2 decimals, normal rounding.
  void SetDefaults();

 private:
  QSpinBox* seDecimalPlaces_;
  QButtonGroup* rgRoundingAction_;
};

// Shows the dialog modally on the two values; Ok stores the dialog's back.
void ShowRoundingOptions(std::uint16_t& decimalPlaces, bool& forceRoundUp, QWidget* parent);

}  // namespace kv
