#pragma once
// The options of "Convert TS to HSS" and "Convert HSS to TS": whether only
// listed HSS sizes become HSS, and whether only the selected rows take part.
// The caller sets the direction and the number of selected rows before
// showing it, and reads the choices after.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmTSAndHSSConversionGUI final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmTSAndHSSConversionGUI(QWidget* parent = nullptr);

  int SelCount = 0;
  bool ConvertingTSToHSS = true;
  bool Canceled = true;
  bool OnlyConvertSelectedItems = true;
  bool CheckHSSForValidSizes = true;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnConvertClick();
  void btnCancelClick();

  bool OnShowEventPreviouslyEncountered_ = false;
  QLabel* lblIntroduction_;
  QGroupBox* grpbxConversionScope_;
  QLabel* lblConversionScopeDescription_;
  QRadioButton* rbLimitScopeToJustSelectedItems_;
  QRadioButton* rbBroadenScopeToAllItems_;
  QGroupBox* grpbxHSSValidity_;
  QLabel* lblHSSValidityCheck_;
  QCheckBox* cbCheckHSSForValidSizes_;
  QPushButton* btnConvert_;
  QPushButton* btnCancel_;
};

}  // namespace kv
