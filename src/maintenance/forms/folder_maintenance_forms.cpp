/*
 * Lets the user rename or delete a folder picked from a combo box. Both forms leave the change to
 * the functions of folder_maintenance.h, show what those throw as a message and then stay open.
 * Folders go by numbers counted from 1, and a number below 1 means none is selected. Each form
 * keeps a reference to the caller's record of the open job, which must outlive the form.
 */
#include "maintenance/forms/folder_maintenance_forms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maintenance/folder_maintenance.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/user_messages.h"
#include "store/forms/folder_combo_box.h"

namespace kv {
namespace {

// The stretch pushes both buttons to the right. The row has no parent yet; the caller's addLayout
// takes ownership.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(first);
  row->addWidget(second);
  return row;
}

std::string SelectedText(const QComboBox& comboBox) { return QStringToAnsi(comboBox.currentText()); }

}  // namespace

TRenameFolderForm::TRenameFolderForm(const std::string& dataRoot, TFolderAndJobCombo& openJob,
                                     QWidget* parent)
    : QDialog(parent), dataRoot_(dataRoot), openJob_(openJob) {
  setObjectName(QStringLiteral("RenameFolderForm"));
  setWindowTitle(QStringLiteral("Rename Folder"));
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  eNewFolderName_ = new QLineEdit(this);
  eNewFolderName_->setObjectName(QStringLiteral("eNewFolderName"));
  // The list is filled after the dialog shows: room for the longest names
  // from the start, so the user reads which folder is renamed.
  ReserveRoomForCapitals(cbFolders_, kMaxFolderNameLength);
  ReserveRoomForCapitals(eNewFolderName_, kMaxFolderNameLength);
  bRename_ = new QPushButton(QStringLiteral("Rename"), this);
  bRename_->setDefault(true);
  bClose_ = new QPushButton(QStringLiteral("Close"), this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Folder to Rename:"), this), 0, 0);
  grid->addWidget(cbFolders_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("New Folder Name:"), this), 1, 0);
  grid->addWidget(eNewFolderName_, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow(bRename_, bClose_));
  connect(cbFolders_, &QComboBox::activated, this, &TRenameFolderForm::cbFoldersChange);
  connect(bRename_, &QPushButton::clicked, this, &TRenameFolderForm::bRenameClick);
  connect(bClose_, &QPushButton::clicked, this, &QDialog::reject);
}

// There is no first-show guard here, so the folder list is read again at each show.
void TRenameFolderForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FillFolders();
}

// Loads the list, with loaderFolder_ naming the folder to come back to after a rename. The
// new-name box keeps its text.
void TRenameFolderForm::FillFolders() {
  eNewFolderName_->setFocus();
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, loaderFolder_, loaderJob_);
  // activated is emitted only for a choice by the user, so after a fill from code the selection
  // must be fetched here.
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
}

// Offers the current name as the starting text, so a small correction need not be typed from
// scratch.
void TRenameFolderForm::cbFoldersChange() {
  selectedFolder_ = GetSelectedFolderIndex(*cbFolders_);
  if (selectedFolder_ >= 1)
    eNewFolderName_->setText(AnsiToQString(folders_[static_cast<std::size_t>(selectedFolder_ - 1)].Name));
  eNewFolderName_->setFocus();
}

void TRenameFolderForm::bRenameClick() {
  if (selectedFolder_ >= 1) {
    try {
      // Number and name go to the rename together; folder 2, for example, is folders_[1].
      const std::string shown = folders_[static_cast<std::size_t>(selectedFolder_ - 1)].Name;
      // On false the list and the typed name stay as they are, ready for another try.
      if (RenameFolderOfDataTree(dataRoot_, selectedFolder_, shown, QStringToAnsi(eNewFolderName_->text()),
                                 openJob_)) {
        // Must come before FillFolders, which hands it to the loader; otherwise the list would not
        // return to the renamed folder.
        loaderFolder_ = selectedFolder_;
        FillFolders();
      }
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
  }
  eNewFolderName_->setFocus();
}

TDeleteFolderForm::TDeleteFolderForm(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                                     QWidget* parent)
    : QDialog(parent), dataRoot_(dataRoot), openJob_(openJob) {
  setObjectName(QStringLiteral("DeleteFolderForm"));
  setWindowTitle(QStringLiteral("Delete Folder"));
  cbFolders_ = new QComboBox(this);
  cbFolders_->setObjectName(QStringLiteral("cbFolders"));
  // Room for the longest name, so the user reads which folder is deleted.
  ReserveRoomForCapitals(cbFolders_, kMaxFolderNameLength);
  bDelete_ = new QPushButton(QStringLiteral("Delete"), this);
  bDelete_->setDefault(true);
  bClose_ = new QPushButton(QStringLiteral("Close"), this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Folder to Delete:"), this));
  row->addWidget(cbFolders_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(ButtonRow(bDelete_, bClose_));
  connect(bDelete_, &QPushButton::clicked, this, &TDeleteFolderForm::bDeleteClick);
  connect(bClose_, &QPushButton::clicked, this, &TDeleteFolderForm::reject);
}

// Only the first show loads the list; after that, bDeleteClick refreshes it after each attempt.
void TDeleteFolderForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FillFolders();
}

// Starts from zeros each time, so the number of a folder just deleted is not asked for again. What
// the loader leaves in the two locals is dropped, as bDeleteClick reads the combo box itself.
void TDeleteFolderForm::FillFolders() {
  int folder = 0;
  int job = 0;
  LoadFolderComboBox(dataRoot_, *cbFolders_, folders_, folder, job);
}

void TDeleteFolderForm::bDeleteClick() {
  if (deletionInProgress_) return;
  const int folder = GetSelectedFolderIndex(*cbFolders_);
  if (folder < 1) return;
  // Set before the form is disabled and cleared after it is enabled, so neither a second click nor
  // reject() gets through in between.
  deletionInProgress_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // Catching here lets the lines below run after a failure too; otherwise the form would stay
  // disabled and refuse to close.
  try {
    DeleteFolderOfDataTree(dataRoot_, folder, SelectedText(*cbFolders_), openJob_);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, nullptr);
  deletionInProgress_ = false;
  // Done after a failure as well, so the list shows the folders as they now are.
  FillFolders();
}

// The Close button, Escape and, through QDialog::closeEvent, the window's close button all end
// here, so this one test holds the dialog open during a deletion.
void TDeleteFolderForm::reject() {
  if (!deletionInProgress_) QDialog::reject();
}

}  // namespace kv
