#pragma once
// The shop-limits dialogs of the length- and plate-nesting values editors:
// the absolute and the preferred longest stock, whole feet from 10 to 105.
// Neither reads or writes a file: the caller sets AbsoluteLongestStock and
// PreferredLongestStock (sixteenths), shows the dialog and reads them back;
// only OK changes them, and an absolute limit below the preferred one is
// refused until corrected.
#include <QDialog>

#include "nesting/nesting_shop_limits.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kv {

class TNestingShopLimitsDialog : public QDialog {
  Q_OBJECT

 public:
  TNestingShopLimitsDialog(TShopLimitsKind kind, QWidget* parent);

  int AbsoluteLongestStock = 0;
  int PreferredLongestStock = 0;

  void btnOkClick();
  void btnCancelClick();
  void reject() override { btnCancelClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();

  TShopLimitsKind kind_;
  bool OnShowEventPreviouslyEncountered_ = false;
  int OriginalAbsoluteLongestStock_ = 0;
  int OriginalPreferredLongestStock_ = 0;
  QComboBox* cbAbsoluteLongestLength_;
  QComboBox* cbPreferredLongestLength_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

class TfrmLengthNestingValuesShopLimits final : public TNestingShopLimitsDialog {
  Q_OBJECT
 public:
  explicit TfrmLengthNestingValuesShopLimits(QWidget* parent = nullptr);
};

class TfrmPlateNestingValuesShopLimits final : public TNestingShopLimitsDialog {
  Q_OBJECT
 public:
  explicit TfrmPlateNestingValuesShopLimits(QWidget* parent = nullptr);
};

}  // namespace kv
