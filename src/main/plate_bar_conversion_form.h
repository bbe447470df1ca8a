#pragma once
// The options of "Convert Plates to Bars" and "Convert Bars to Plates": the
// threshold width, the check for commonly available bar sizes (with the
// length-for-width swap) and whether only the selected rows take part. The
// caller sets the direction, the job's dimension system and the number of
// selected rows before showing it, and reads the choices after.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmPlateAndBarConversionGUI final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPlateAndBarConversionGUI(QWidget* parent = nullptr);

  int SelCount = 0;
  bool ConvertingPlatesToBars = true;
  bool MetricJob = false;
  bool Canceled = true;
  int ThresholdWidth = 0;  // sixteenths, or millimetres in a metric job
  bool OnlyConvertSelectedItems = true;
  bool CheckBarsForValidSizes = true;
  bool SwapLengthAndWidthToMakeValidBarSize = false;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnConvertClick();
  void btnCancelClick();
  void cbCheckBarsForValidSizesClick();

  bool OnShowEventPreviouslyEncountered_ = false;
  QLabel* lblIntroduction_;
  QGroupBox* grpbxThresholdWidth_;
  QLabel* lblThresholdWidthDescription_;
  QComboBox* cbThresholdWidth_;
  QLabel* lblThresholdWidthUnit_;
  QGroupBox* grpbxBarValidity_;
  QLabel* lblBarWidthValidityCheck_;
  QCheckBox* cbCheckBarsForValidSizes_;
  QLabel* lblSwapLengthAndWidthToMakeValidBarSize_;
  QCheckBox* cbSwapLengthAndWidthToMakeValidBarSize_;
  QGroupBox* grpbxConversionScope_;
  QLabel* lblConversionScopeDescription_;
  QRadioButton* rbLimitScopeToJustSelectedItems_;
  QRadioButton* rbBroadenScopeToAllItems_;
  QPushButton* btnConvert_;
  QPushButton* btnCancel_;
};

}  // namespace kv
