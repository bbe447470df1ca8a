#pragma once
// "Nest Material": the options of a nest. The main window's nesting command
// shows it on the open job with the kinds of material the job holds. The
// user narrows the kinds, chooses where the length nesting takes its stocks
// from (the stock-list jobs go into open-job slots 2 and 3, locked, through
// the inventory settings), opens the values editors, and sets the
// intensity and the cores. "Begin Nest" runs the nest in its progress
// window (nesting_engine_form.h), then the inventory update when the nest
// asks for it, re-sorts what needs it and closes; the nest's Stocks file is
// gone by then, whether the update used it, failed or never ran. Cancel, a change of
// source and the end of a nest release the stock-list jobs: no job stays
// locked once the dialog is gone.
//
// The inventory settings dialog and the inventory update are handed in as
// services; while the settings are not, the four inventory sources stay
// disabled and every nest takes standard stocks.
#include <QDialog>
#include <functional>
#include <string>

#include "nesting/forms/plate_nesting_values_form.h"
#include "nesting/inventory_choices.h"
#include "nesting/nesting_run.h"
#include "store/open_job.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kv {

struct TNestMaterialServices {
  // Edits the choices for their source and fills open-job slots 2 and 3 with
  // the chosen stock-list jobs (locked); false when the user cancelled.
  std::function<bool(OpenJob& openJob, TInventoryChoices& choices, QWidget* parent)> editInventorySettings;
  // Applies the Stocks file to the in-house inventory job; returns its
  // completion status: 1 done, anything else an error.
  // askHold asks this program's hold on the in-house job before it changes.
  std::function<int(const std::string& inventoryDriveAndPath, const std::string& inHouseSuffix,
                    const std::string& stocksFilePath, const JobHoldCheck& askHold, QWidget* parent)>
      updateInventory;
  // The machine's processors; 0 asks the machine (tests set it).
  int processorCount = 0;
  // The engines; empty functions are the real ones.
  TNestingEngines engines;
  // The prefix of the run's work files; empty is the program's start tag.
  std::string startTag;
  // For the plate-nesting values editor's list colours: the display style
  // that colours lists itself, if one is in effect (the main window knows).
  TListColorStyleCheck listColorStyle;
};

class TNestMaterialForm final : public QDialog {
  Q_OBJECT

 public:
  TNestMaterialForm(OpenJob& openJob, TNestMaterialServices services, QWidget* parent = nullptr);

  // Set by the caller before the dialog shows.
  TTypesToNest TypesToNest = TTypesToNest::LinealOnly;

  const TInventoryChoices& Choices() const { return choices_; }
  int IntensityLevel() const { return IntensityLevel_; }
  int NumThreads() const { return NumThreads_; }

  void FormShow();
  void LaunchInventorySettingsForm();
  void EnableAllInventorySourceButtons();
  void DisableAllInventorySourceButtons();
  void btnBeginNestClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override { btnCancelClick(); }

 private:
  void KindChosen(TTypesToNest kind);
  void SourceChosen(TInventorySource source);
  QRadioButton* SourceButton(TInventorySource source) const;
  TNestingRunJobs RunJobs() const;

  OpenJob& openJob_;
  TNestMaterialServices services_;
  bool OnShowEventPreviouslyEncountered_ = false;
  TInventoryChoices choices_;
  int IntensityLevel_ = 3;
  int NumThreads_ = 1;

  QRadioButton* rbLinealOnly_;
  QRadioButton* rbPlateOnly_;
  QRadioButton* rbLinealAndPlate_;
  QRadioButton* rbStandardStocks_;
  QRadioButton* rbInHouseInventory_;
  QRadioButton* rbSupplierStock_;
  QRadioButton* rbInHouseInventoryThenSupplierStock_;
  QRadioButton* rbInHouseInventoryThenStandardStocks_;
  QSpinBox* spnedtIntensityLevel_;
  QGroupBox* grpbxCPUCoreManagement_;
  QLabel* lblCoreInfo_;
  QSpinBox* spnedtCPUCores_;
  QPushButton* btnInventorySettings_;
  QPushButton* btnBeginNest_;
};

// The main window's Nest Material command: the dialog on the open job for
// the kinds of material it holds.
void ShowNestMaterialForm(OpenJob& openJob, TTypesToNest typesToNest, QWidget* parent,
                          const TNestMaterialServices& services);

}  // namespace kv
