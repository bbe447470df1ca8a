#pragma once
// "Rename Job" and "Delete Job": thin forms over job_maintenance.h. The
// user picks a folder, then a job of it; 300 ms after the form shows, the
// lists are filled, and after every rename or deletion they are filled
// again.
#include <QDialog>
#include <string>

#include "store/job_lists.h"
#include "store/store_types.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv {

// What the two forms share: the folder and job drop-downs.
class JobMaintenanceFormBase : public QDialog {
  Q_OBJECT

 public:
  QComboBox* Folders() const { return cbFolders_; }
  QComboBox* Jobs() const { return cbJobs_; }
  // Fills both lists now (the form does so 300 ms after it is shown).
  void FillFolderAndJobLists();
  void reject() override;

 protected:
  JobMaintenanceFormBase(const std::string& dataRoot, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  void FillJobList();
  virtual void cbFoldersChange();

  std::string dataRoot_;
  TFolderList folders_;
  int selectedFolder_ = 0;
  int selectedJob_ = 0;
  bool jobListBusy_ = false;
  bool shown_ = false;
  QComboBox* cbFolders_;
  QComboBox* cbJobs_;
};

class TRenameJobForm final : public JobMaintenanceFormBase {
  Q_OBJECT

 public:
  // openJob: the record of the job open in the main window; its name
  // follows a rename.
  TRenameJobForm(const std::string& dataRoot, TFolderAndJobCombo& openJob, QWidget* parent = nullptr);
  QLineEdit* NewName() const { return eNewJobName_; }
  void bRenameJobClick();

 private:
  void cbFoldersChange() override;
  void cbJobsChange();

  TFolderAndJobCombo& openJob_;
  QLineEdit* eNewJobName_;
};

class TDeleteJobForm final : public JobMaintenanceFormBase {
  Q_OBJECT

 public:
  TDeleteJobForm(const std::string& dataRoot, const TFolderAndJobCombo& openJob, QWidget* parent = nullptr);
  void bDeleteJobClick();

 private:
  const TFolderAndJobCombo& openJob_;
};

}  // namespace kv
