#pragma once
// The inventory settings of a nest: which stock-list jobs the chosen source
// of length-nesting stocks draws on (the in-house inventory job and the
// supplier stock job, picked into slots 2 and 3 of the open job), whether
// the in-house stocks the nest uses are removed from the in-house job
// afterwards, which drops go back into it, and from what length on.
// It reads and writes no file itself: the stock lists are chosen through
// the function the caller hands in (the Open Job dialog lives above this
// area), which fills and locks the slot or leaves it as it was.
#include <QDialog>
#include <functional>
#include <string>

#include "nesting/inventory_choices.h"
#include "store/open_job.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kv {

// Chooses a stock-list job into the slot; true when one was chosen.
using TSelectStockList = std::function<bool(const std::string& titleBarCaption, int jobSlot)>;

class TInventoryForm final : public QDialog {
  Q_OBJECT

 public:
  TInventoryForm(OpenJob& openJob, TSelectStockList selectStockList, QWidget* parent = nullptr);

  bool Cancel = false;  // out: the user left with Cancel
  // In (the source only) and out, as the Nest Material dialog keeps them.
  TInventorySource InventorySource = TInventorySource::StandardStocks;
  bool RemoveInHouseStocks = false;
  bool RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = false;
  TInventoryAddBackMode InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
  int MinDropLengthToAddBack = 5;

  // Escape and the window's close button act as Cancel.
  void reject() override { BitBtn1Click(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void EnableInventoryAddBackButtons(TInventorySource source);
  void DisableInventoryAddBackButtons();
  void EnableMinDropLengthControls(TInventoryAddBackMode mode);
  void DisableMinDropLengthControls();
  void CheckAddBackButton(TInventoryAddBackMode mode);
  void UncheckAddBackButtons();
  QRadioButton* AddBackButton(TInventoryAddBackMode mode) const;
  QString JobNameOfSlot(int slot) const;

  void cbRemoveInHouseStocksClick();
  void rbNoDropsClick();
  void rbInHouseDropsOnlyClick();
  void rbInHouseAndSupplierDropsClick();
  void seMinDropLengthToAddBackChange(int value);
  void btnSelectInHouseInventorySourceClick();
  void btnSelectSupplierStockSourceClick();
  void btnOkClick();
  void BitBtn1Click();

  OpenJob& openJob_;
  TSelectStockList selectStockList_;
  bool OnShowEventPreviouslyEncountered = false;

  QLabel* lblInHouseSource_;
  QPushButton* btnSelectInHouseInventorySource_;
  QLabel* lblSupplierStockSource_;
  QPushButton* btnSelectSupplierStockSource_;
  QCheckBox* cbRemoveInHouseStocks_;
  QRadioButton* rbNoDrops_;
  QRadioButton* rbInHouseDropsOnly_;
  QRadioButton* rbInHouseAndSupplierDrops_;
  QLabel* lblMinDropLengthMainCaption_;
  QSpinBox* seMinDropLengthToAddBack_;
  QLabel* lblMinDropLengthFeetCaption_;
  QPushButton* btnOk_;
  QPushButton* BitBtn1_;
};

// Shows the dialog on the choices (the source is read only) and writes them
// back unless the user cancelled; false when cancelled. Stock lists chosen
// meanwhile stay in their slots either way.
bool ShowInventorySettings(
    OpenJob& openJob, TInventoryChoices& choices,
    const std::function<bool(const std::string& titleBarCaption, int jobSlot)>& selectStockList,
    QWidget* parent);

}  // namespace kv
