#pragma once
// The rounding of line weights a report uses: decimal places (0..2) and
// normal or forced round-up rounding, handed in from the printout options
// and stored back only when the user presses OK.
#include <QDialog>

#include "reports/printout_info.h"

class QRadioButton;
class QSpinBox;

namespace kv {

class TRoundingOptions final : public QDialog {
  Q_OBJECT
 public:
  TRoundingOptions(int decimalPlaces, bool forceRoundUp, QWidget* parent = nullptr);

  int DecimalPlaces() const;
  bool ForceRoundUp() const;
  // bDefault: 2 places, normal rounding.
  void SetDefaults();

 private:
  QSpinBox* seDecimalPlaces_;
  QRadioButton* normal_;
  QRadioButton* roundUp_;
};

// Shows the dialog modally with the options' values; OK stores them back.
void ShowRoundingOptions(TPrintoutInfo& info, QWidget* parent);

}  // namespace kv
