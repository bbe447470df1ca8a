#pragma once
// "Backup Folder": backs up one folder of the data tree to an archive named
// after the data version (folder_backup.h). The archive is written off the
// GUI thread with a progress bar; Cancel stops it and leaves any earlier
// archive of that name as it was. The default destination of each folder the
// user picks is made at once; those still empty are removed on close.
#include <QDialog>
#include <atomic>
#include <string>
#include <vector>

#include "store/job_lists.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class TfrmBackup1 final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBackup1(const std::string& dataRoot, QWidget* parent = nullptr);

  QComboBox* Folders() const { return cbFolders_; }
  QLabel* Destination() const { return lblArchiveDestination_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  const std::string& ArchiveName() const { return archiveName_; }

  void btnBackUpClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void cbFoldersChange();
  void SetDestinationFolderLabelBasedOnJobFolder();
  void btnBrowseClick();
  void ActivateGauge(const QString& caption);
  void DeactivateGauge();
  void RemoveEmptyCreatedFolders();

  std::string dataRoot_;
  std::string archiveName_;
  TFolderList folders_;
  int selectedFolder_ = 0;
  int selectedJob_ = 0;
  bool backupInProgress_ = false;
  bool shown_ = false;
  std::atomic<bool> cancel_{false};
  // The folders whose default destinations this dialog made, by name.
  std::vector<std::string> createdFolders_;

  QComboBox* cbFolders_;
  QLabel* lblArchiveDestination_;
  QLabel* lblInstructions1_;
  QLabel* lblInstructions2_;
  QLabel* GaugeLabel_;
  QProgressBar* gauge_;
  QPushButton* btnBrowse_;
  QPushButton* btnBackUp_;
  QPushButton* btnCancel_;
  QPushButton* btnClose_;
};

}  // namespace kv
