#pragma once
// "Setting File Permissions": the window the install dialog shows
// while it sets the system folder's access rights (system_folder_permissions.h).
// The rights are set off the GUI thread a moment after the window opens,
// with a moving activity bar, since a large data tree can take minutes; the
// window cannot be interrupted and closes itself when the work ends. What
// could not be set is shown, each item with its owner, and kept for the
// install dialog; the write test that follows decides whether it goes on.
#include <QDialog>
#include <string>
#include <vector>

#include "setup/system_folder_permissions.h"

class QProgressBar;

namespace kv {

class TfrmSetFilePermissions final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSetFilePermissions(QWidget* parent = nullptr);

  std::string DestinationDriveAndPath;
  // The pause before the work starts, so the window is seen first.
  int StartDelayMs = 5000;
  // After the window closed: the items whose rights could not be set.
  std::vector<TItemNotSet> ItemsNotSet;

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void tmrStartTaskTimer();

  bool started_ = false;
  bool TasksDone_ = false;
  QProgressBar* EsActivityBar1_;
};

}  // namespace kv
