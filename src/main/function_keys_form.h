#pragma once
// The editor of the open job's twelve Alt function-key texts ("User-Defined
// Function Keys"). OK saves changed texts to the job's file after asking;
// Cancel with changes asks before it throws them away.
#include <QDialog>

#include "store/open_job.h"

class QTableWidget;

namespace kv {

class TfrmFKeysGUI final : public QDialog {
  Q_OBJECT

 public:
  TfrmFKeysGUI(OpenJob& openJob, QWidget* parent = nullptr);

  bool FunctionKeysWereChanged() const;
  void btbtnOkClick();
  void btbtnCancelClick();
  // The value the editor shows for a blank text.
  static constexpr const char* kNoValueAssigned = "(no value assigned)";

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  // The row's value as typed, the open editor included.
  std::string RowValue(int row) const;

  OpenJob& openJob_;
  QTableWidget* ValueListEditor1_ = nullptr;
  bool shown_ = false;
};

}  // namespace kv
