#pragma once
// "Estimating Values": the editor of the open job's extended estimating
// values (coats, cleaning, welding, shipping and labour rates). It reads the
// job's values once it is on screen, checks every input on Ok, and saves the
// job's file, and the data root's defaults when the user says so, only when
// something changed.
#include <QDialog>
#include <array>
#include <string>

#include "processing/estimating_values_entry.h"
#include "processing/extended_estimating_values.h"
#include "store/job_hold_lost.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kv {

class TfrmEstimatingValues final : public QDialog {
  Q_OBJECT

 public:
  TfrmEstimatingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                       QWidget* parent = nullptr);
  // Escape and the window's close button act as Cancel.
  void reject() override;

  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the values are written: where the hold was lost nothing is written,
  // the user is told and the form stays up with what was typed.
  JobHoldCheck AskHold;

  // Reads the job's values and shows them, once: 300 ms after the first
  // showing. Ok stays disabled until then, so that nothing is saved from
  // the blank inputs the editor starts with.
  void Timer1Timer();
  void LoadGUIWithExtendedEstimatingValues();
  // The record the inputs describe; on an error, its code in error and the
  // focus on the input.
  void TransferGUIDataToDataStructures(extended_estimating_record& newExtendedEstimatingInfo, int& error);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TEstimatingValuesEntry EntryTexts() const;
  void FocusInput(const EstimatingValuesErrorPlace& place);
  void btbtnOkClick();
  void btbtnCancelClick();
  void CloseForm(bool accepted);

  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  bool shown_ = false;
  bool loaded_ = false;
  bool ButtonClickIsAlreadyBeingProcessed = false;
  extended_estimating_record asRead_;
  extended_estimating_record assembled_;

  QTabWidget* pgctrlMain_;
  QTabWidget* pgctrlPaintPrimer_;
  QTabWidget* pgctrlWelding_;
  QLineEdit* lbledtSprayLabor_;
  std::array<QTableWidget*, kMaxCoats> ValueListEditorCoat_{};
  QLineEdit* lbledtSteelCleaningPrepCost_;
  QLineEdit* lbledtAluminumCleaningPrepCost_;
  QTableWidget* ValueListEditorFilletWelds_;
  QTableWidget* ValueListEditorElectrodeCosts_;
  QRadioButton* rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_;
  QRadioButton* rbWeldingElectrodesAreAssumedToBeAluminum_;
  QLineEdit* lbledtShopLabor_;
  QLineEdit* lbledtFieldLabor_;
  QLineEdit* lbledtEquipmentLabor_;
  QLineEdit* lbledtCraneLabor_;
  QLineEdit* lbledtShippingCost_;
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
};

}  // namespace kv
