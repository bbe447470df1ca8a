#pragma once
// "Length-Nesting Values": the open job's stock lengths and clearances of
// each lineal material type and the two shop limits, in a grid of 18 rows.
// The per-type screen edits one row; the shop limits have their own dialog
// (nesting_shop_limits_form.h). OK with changes writes the job's file, and
// the defaults too when the user says so; Cancel writes nothing. "Load
// Defaults" reads the defaults into the screen; they reach the job's file
// only through OK.
#include <QDialog>
#include <array>
#include <string>

#include "nesting/length_nesting_values.h"
#include "store/job_hold_lost.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace kv {

class TfrmLengthNestingValuesEditingScreen final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmLengthNestingValuesEditingScreen(QWidget* parent = nullptr);

  int MaterialType = 0;
  std::array<int, kStandardStockLengthsPerType> stock_length{};
  int cut_width = 0;
  int mill = 0;
  int square = 0;
  int buffer = 0;
  int preferred_stock = 0;
  bool nest_camber = false;
  bool ChangesMade = false;

  void FormShow();
  void btnOkClick();
  void btnCancelClick();
  void reject() override { btnCancelClick(); }
  void RecordStockLengthChange(int k);
  void RecordPreferredStockChange(int k);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool OnShowEventPreviouslyEncountered_ = false;
  bool filling_ = false;
  std::array<QComboBox*, kStandardStockLengthsPerType> cbStockLength_{};
  std::array<QRadioButton*, kStandardStockLengthsPerType> rbPreferred_{};
  std::array<QComboBox*, 4> cbClearances_{};
  QCheckBox* chkbxNestCamberedItems_;
  QGroupBox* camberGroup_;
  QScrollArea* scrollBox_;
  QPushButton* btnOk_;
};

class TfrmLengthNestingValuesMainScreen final : public QDialog {
  Q_OBJECT

 public:
  TfrmLengthNestingValuesMainScreen(const std::string& dataRoot, int folderNumber, int jobNumber,
                                    QWidget* parent = nullptr);

  void Timer1Timer();
  void LoadGrid();
  void btnEditSelectedTypeClick();
  void btnEditShopLimitsClick();
  void btnLoadDefaultsClick();
  void btnOkClick();
  void btnCancelClick();
  void reject() override { btnCancelClick(); }

  const TLengthNestingValues& Values() const { return values_; }
  bool ChangesMade() const { return changes_; }

  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the job's values file is written, or set aside to load the defaults:
  // where the hold was lost nothing is written, the user is told and the
  // form stays up with the values shown.
  JobHoldCheck AskHold;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Read();
  void EnterBusyState();
  void LeaveBusyState();

  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  TLengthNestingValues values_;
  bool changes_ = false;
  int rememberedRow_ = 0;
  bool OnShowEventPreviouslyEncountered_ = false;
  QTableWidget* ListView1_;
  QLabel* lblAbsoluteLongestStockLengthValue_;
  QLabel* lblPreferredLongestStockLengthValue_;
  QPushButton* btnEditSelectedType_;
  QPushButton* btnOk_;
  QTimer* Timer1_;
};

}  // namespace kv
