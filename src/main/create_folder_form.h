#pragma once
// "Create New Folder": a new folder of the data tree, named by the user and
// entered in folders.txt while that list is held, so that two users never
// take the same slot or the same name.
#include <QDialog>
#include <string>

#include "store/job_lists.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

class TCreateNewFolderDialog final : public QDialog {
  Q_OBJECT

 public:
  // The folder is made under dataRoot.
  explicit TCreateNewFolderDialog(const std::string& dataRoot, QWidget* parent = nullptr);
  void reject() override;

  // In from the caller; out: the new folder's index and 0 when a folder
  // was created, unchanged otherwise.
  int DefaultSelectionFolderIndex = 0;
  int DefaultSelectionJobIndex = 0;

  bool Busy() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillExistingFolders(const TFolderList& folders);
  void lbExistingFoldersClick();
  void lbExistingFoldersDblClick();
  void bCreateClick();
  // The work of bCreateClick; true when the dialog closes.
  bool CreateFolder();

  std::string dataRoot_;

  bool busy_ = true;
  bool closeAtOnce_ = false;
  QLineEdit* eNewFolderName_;
  QListWidget* lbExistingFolders_;
  QPushButton* bCreate_;
  QPushButton* bCancel_;
};

}  // namespace kv
