#pragma once
// "Physical Sorting Options": lets the user rearrange the open job's lines
// for good, by major piece mark, by every piece mark, or by material type
// and size, after a warning that spells out what the chosen sort destroys.
// The caller has written the job's unsaved changes first and reloads the job
// afterwards, whether a sort ran or not.
#include <QDialog>

#include "processing/sorting_engine.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace kv {

class TfrmSortingOptions final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSortingOptions(TJobToSort openJob, QWidget* parent = nullptr);

  // The confirmation asked before sorting with item 0, 1 or 2 of the list.
  static std::string ConfirmationText(int item);

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape acts as Cancel.
  void reject() override { btnCancelClick(); }

 private:
  void btnSortClick();
  void btnCancelClick();

  TJobToSort openJob_;
  QScrollArea* ScrollBox1_;
  QLabel* lblInstructions_;
  QRadioButton* methods_[3];
  QPushButton* btnSort_;
  QPushButton* btnCancel_;
  bool sized_ = false;
};

}  // namespace kv
