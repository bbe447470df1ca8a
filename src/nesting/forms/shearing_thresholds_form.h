#pragma once
// "Plate Shearing Thresholds": for carbon steel, stainless steel and
// aluminum, the thinnest and thickest plate (mm) laid out for a shear and
// whether kerfs are taken as zero when shearing. Reads the open job's
// thresholds (its own file, else the defaults) once shown; OK with changes
// writes the job's file, and the defaults too when the user says so.
#include <QDialog>
#include <array>
#include <string>

#include "nesting/shearing_thresholds.h"
#include "store/job_hold_lost.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace kv {

class TfrmPlateShearingThresholds final : public QDialog {
  Q_OBJECT

 public:
  TfrmPlateShearingThresholds(const std::string& dataRoot, int folderNumber, int jobNumber,
                              QWidget* parent = nullptr);

  void Timer1Timer();
  void btbtnOkClick();
  void btbtnCancelClick();
  void reject() override { btbtnCancelClick(); }
  void LoadGUIWithShearingThresholds(const TShearingThresholds& thresholds);

  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the thresholds are written: where the hold was lost nothing is written,
  // the user is told and the form stays up with what was typed.
  JobHoldCheck AskHold;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  bool OnShowEventPreviouslyEncountered_ = false;
  bool ButtonClickIsAlreadyBeingProcessed_ = false;
  bool loaded_ = false;
  TShearingThresholds starting_;
  QLabel* lblIntroduction_;
  QTabWidget* pgctrlAlloy_;
  std::array<QLineEdit*, 6> edits_{};
  std::array<QRadioButton*, 3> forceZero_{};
  std::array<QRadioButton*, 3> leaveAsIs_{};
  std::array<QLabel*, 3> notes_{};
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
  QTimer* Timer1_;
  QScrollArea* scrollBox_;
};

}  // namespace kv
