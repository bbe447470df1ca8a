#pragma once
// "Rename Folder" and "Delete Folder": thin forms over folder_maintenance.h.
// Rename Folder stays open on the renamed folder; Delete Folder stays open
// with the first folder selected.
#include <QDialog>
#include <string>

#include "store/job_lists.h"
#include "store/store_types.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv {

class TRenameFolderForm final : public QDialog {
  Q_OBJECT

 public:
  // openJob: the record of the job open in the main window (numbers 0 when
  // none); its folder name follows a rename.
  TRenameFolderForm(const std::string& dataRoot, TFolderAndJobCombo& openJob, QWidget* parent = nullptr);

  QComboBox* Folders() const { return cbFolders_; }
  QLineEdit* NewName() const { return eNewFolderName_; }
  void bRenameClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillFolders();
  void cbFoldersChange();

  std::string dataRoot_;
  TFolderAndJobCombo& openJob_;
  TFolderList folders_;
  int loaderFolder_ = 0;
  int loaderJob_ = 0;
  int selectedFolder_ = 0;
  QComboBox* cbFolders_;
  QLineEdit* eNewFolderName_;
  QPushButton* bRename_;
  QPushButton* bClose_;
};

class TDeleteFolderForm final : public QDialog {
  Q_OBJECT

 public:
  TDeleteFolderForm(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                    QWidget* parent = nullptr);

  QComboBox* Folders() const { return cbFolders_; }
  void bDeleteClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillFolders();

  std::string dataRoot_;
  const TFolderAndJobCombo& openJob_;
  TFolderList folders_;
  bool shown_ = false;
  bool deletionInProgress_ = false;
  QComboBox* cbFolders_;
  QPushButton* bDelete_;
  QPushButton* bClose_;
};

}  // namespace kv
