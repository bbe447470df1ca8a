#pragma once
// "Set Default Material Grade": the grade a new line of each material type
// 1..23 takes, for the open job and, when the user says so, for every job
// that has no grades of its own (Grades.Def at the data root). The caller
// fills the three lists before showing the form and takes them back after.
#include <QDialog>
#include <string>

#include "store/job_hold_lost.h"
#include "store/store_types.h"

class QPushButton;
class QTableWidget;

namespace kv {

class TfrmSetDefaultGrades final : public QDialog {
  Q_OBJECT

 public:
  // The job whose grades file Ok writes: folder and job number under dataRoot.
  TfrmSetDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber,
                       QWidget* parent = nullptr);
  // Escape acts as Cancel.
  void reject() override;

  // Types 1..23; element 0 unused. Ok leaves the grades it stored here.
  TDefaultGradePrefixList default_grade_prefix{};
  TDefaultGradeList default_grade{};
  TDefaultGradeSuffixList default_grade_suffix{};
  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // the grades are written: where the hold was lost nothing is written,
  // the user is told and the form stays up with what was typed.
  JobHoldCheck AskHold;

  // A row's text differs (case and blanks count) from the stored grade.
  bool GradesWereChanged() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btbtnOkClick();
  void btbtnCancelClick();
  void LoadDefaults(int column);
  QString RowText(int type) const;
  QString StoredGradeText(int type) const;

  std::string dataRoot_;
  int folderNumber_;
  int jobNumber_;
  bool OnShowEventPreviouslyEncountered_ = false;
  QTableWidget* ValueListEditor1_;
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
  QPushButton* btnLoadMultiCertDefaults_;
  QPushButton* btnLoadUSDefaults_;
  QPushButton* btnLoadCanadianDefaults_;
};

}  // namespace kv
