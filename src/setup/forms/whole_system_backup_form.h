#pragma once
// "Back Up Entire System to Archive": the small window the install dialog
// shows before it installs over an existing system. Shown, it starts the
// backup at once (whole_system_backup.h), off the GUI thread with a progress
// bar, and closes itself when done; the user cannot close it before, but
// Cancel stops the backup (which then counts as not made). The caller reads
// SystemSuccessfullyBackedUp.
#include <QDialog>
#include <atomic>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class TfrmBackUpEntireSystemToArchive final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBackUpEntireSystemToArchive(QWidget* parent = nullptr);

  std::string DirectoryToBackUp;
  std::string ArchiveDriveAndPath;
  std::string ArchiveFileNameWithoutDriveAndPathInfo;
  bool SystemSuccessfullyBackedUp = false;

  QPushButton* CancelButton() const { return btnCancel_; }
  QProgressBar* Gauge() const { return RzProgressStatus1_; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PerformBackup();

  bool OnShowEventPreviouslyEncountered_ = false;
  bool ArchiveProcedureFinished_ = false;
  std::atomic<bool> cancel_{false};
  QLabel* lblStatus_;
  QLabel* lblProgressGauge_;
  QProgressBar* RzProgressStatus1_;
  QPushButton* btnCancel_;
};

}  // namespace kv
