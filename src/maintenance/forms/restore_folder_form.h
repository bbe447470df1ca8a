#pragma once
// "Restore Folder": replaces the content of one folder with a folder backup
// of this or an older version (folder_restore.h). The archive's version
// comes from its name; the archive is tested and extracted off the GUI
// thread with a progress bar, and Cancel stops it with the folder as it was.
#include <QDialog>
#include <atomic>
#include <functional>
#include <string>

#include "store/job_lists.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class TfrmRestore1 final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmRestore1(const std::string& dataRoot, QWidget* parent = nullptr);

  // Runs the Create New Folder dialog of the main window: in, the folder and
  // job numbers to preselect; out, the new folder's number (job 0) when one
  // was made. Without it the button is hidden.
  std::function<void(int& folderIndex, int& jobIndex)> CreateNewFolder;

  QComboBox* Folders() const { return cbFolders_; }
  QLabel* ArchiveSource() const { return lblArchiveSource_; }
  QPushButton* CancelButton() const { return btnCancel_; }

  // The archive chosen with Browse.
  void ChooseArchive(const std::string& path);
  void btnRestoreClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void btnBrowseClick();
  void btnCreateNewFolderClick();
  void ActivateGauge(const QString& caption);
  void DeactivateGauge();

  std::string dataRoot_;
  int numericVer_ = 0;
  std::string completeVer_;
  std::string archivePath_;
  TFolderList folders_;
  int selectedFolder_ = 0;
  int selectedJob_ = 0;
  bool restoreInProgress_ = false;
  bool shown_ = false;
  std::atomic<bool> cancel_{false};

  QComboBox* cbFolders_;
  QLabel* lblArchiveSource_;
  QLabel* lblInstructions1_;
  QLabel* lblInstructions2_;
  QLabel* GaugeLabel_;
  QProgressBar* gauge_;
  QPushButton* btnCreateNewFolder_;
  QPushButton* btnBrowse_;
  QPushButton* btnRestore_;
  QPushButton* btnCancel_;
  QPushButton* btnClose_;
};

}  // namespace kv
