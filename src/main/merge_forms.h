#pragma once
// The two dialogs of a merge: how many times the other job is merged, and the
// list of piece marks that stop it because they are shipped in the history
// the open job would keep.
#include <QDialog>

#include "store/job_merge.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kv {

class TNumTimesToMergeForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TNumTimesToMergeForm(QWidget* parent = nullptr);
  // Escape and the window's close button act as Cancel.
  void reject() override;

  bool Cancel = false;
  int NumTimesToMerge() const;

 private:
  void bMergeClick();
  void bCancelClick();

  QSpinBox* seNumTimesToMerge_;
  QPushButton* bMerge_;
  QPushButton* bCancel_;
};

class TDuplicatePieceMarksForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TDuplicatePieceMarksForm(QWidget* parent = nullptr);

  TShippingMarkList MajorMarkHistory;
  int NumDupeMarks = 0;
  TDupeMarkList DupeMarkList{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool OnShowEventPreviouslyEncountered = false;
  QListWidget* lbDuplicatePieceMarks_;
};

}  // namespace kv
