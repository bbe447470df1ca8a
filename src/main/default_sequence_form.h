#pragma once
// "Set Default Sequence": the sequence new lines of the open job take. Kept
// with the job (its sequence file) or only until the job is closed (the file
// is removed, so the job reopens with a blank default).
#include <QDialog>
#include <string>

#include "store/job_hold_lost.h"
#include "store/store_types.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class TfrmSetDefaultSequence final : public QDialog {
  Q_OBJECT

 public:
  TfrmSetDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                         QWidget* parent = nullptr);

  // Set by the caller before showing; Ok leaves the new default here,
  // Cancel the one it came with.
  sequence_type default_sequence = ToFixedChars<kSequenceWidth>("");
  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the job's file is written: where the hold was lost nothing is written,
  // the user is told and the form stays up with what was typed.
  JobHoldCheck AskHold;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void btnOkClick();
  void btnCancelClick();

  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  bool OnShowEventPreviouslyEncountered_ = false;
  QLineEdit* edtDefaultSequence_;
  QRadioButton* rbPersistentSequence_;
  QRadioButton* rbTemporarySequence_;
  QLabel* lblPersistentSequence_;
  QLabel* lblTemporarySequence_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace kv
