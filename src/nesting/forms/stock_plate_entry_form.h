#pragma once
// "Enter / Edit Plate-Nesting Stock": one stock plate of the plate-nesting
// values editor, laid out for its type (plate, checkered plate, bar
// grating). The checks are the nesting core's (nesting/stock_plate_entry.h);
// this form lays out, collects and shows. It closes only by an accepted OK
// or by Cancel. With AutomaticEntryMode (a paste without review of a plate
// that failed its checks) it presses OK itself once shown, so the user sees
// the error at once and corrects the plate or cancels it. Where the user
// last left it (OK or Cancel) is where it opens next.
#include <QDialog>

#include "nesting/stock_plate_entry.h"
#include "store/forms/function_key_typing.h"

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmEnterEditPlateNestingStock final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmEnterEditPlateNestingStock(AltTextsSource altTexts = {}, QWidget* parent = nullptr);

  TEnterEditImportMode UsageMode = TEnterEditImportMode::AddNewItem;
  bool AutomaticEntryMode = false;
  bool UserCanceled = false;
  StockPlateRecord StockPlate;
  TStockPlateDefaultGrades DefaultGrades;
  int ItemErrorCode = 0;

  // Lays out and fills the dialog for StockPlate and UsageMode.
  void Grunt();
  void btnOkClick();
  void btnCancelClick();
  void reject() override { btnCancelClick(); }

  TStockPlateEntryTexts EntryTexts() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddRow(QLabel* label, QWidget* box, QLabel* mark);

  bool OnShowEventPreviouslyEncountered_ = false;
  bool FormCloseAllowed_ = false;
  QGridLayout* grid_;
  QLineEdit* edtQuantity_;
  QLineEdit* edtThickness_;
  QLineEdit* edtWidth_;
  QLineEdit* edtBearingBarDepthHeight_;
  QLineEdit* edtBearingBarWidthThickness_;
  QComboBox* cbMeshType_;
  QLineEdit* edtGratingWidth_;
  QLineEdit* edtLength_;
  QLineEdit* edtGrade_;
  QLineEdit* edtCamber_;
  QLineEdit* edtKerf_;
  QRadioButton* rbAllowFlips_;
  QRadioButton* rbDoNotAllowFlips_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
  std::vector<QWidget*> plateRows_;
  std::vector<QWidget*> gratingRows_;
};

}  // namespace kv
