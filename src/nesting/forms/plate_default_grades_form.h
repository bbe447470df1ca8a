#pragma once
// "Set Default Material Grades for Plate-Nesting Stocks": the grade a new
// blank stock plate of each plate type receives in the plate-nesting values
// editor, with three preset rows. Reads and writes no file: the caller
// copies its 23 default grades in and takes entries 10..12 back, which only
// a successful OK changes. (The job's own default grades, which a file
// keeps, have their own dialog in the main window.)
#include <QDialog>

#include "store/store_types.h"

class QPushButton;
class QTableWidget;

namespace kv {

class TfrmSetDefaultGradesForPlateNestingStocks final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSetDefaultGradesForPlateNestingStocks(QWidget* parent = nullptr);

  TDefaultGradePrefixList default_grade_prefix{};
  TDefaultGradeList default_grade{};
  TDefaultGradeSuffixList default_grade_suffix{};

  void btbtnOkClick();
  void btbtnCancelClick() { reject(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  void LoadPreset(int preset);

  bool OnShowEventPreviouslyEncountered_ = false;
  QTableWidget* ValueListEditor1_;
};

}  // namespace kv
