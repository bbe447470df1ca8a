/*
 * Asks for a folder name and enters it in the first free slot of the folder list. The constructor
 * reads the list to show the existing names and to find out whether a slot is free; CreateFolder
 * reads it again before it decides, because it may have changed in between. The flag busy_ blocks
 * closing while either of them works, and bCreateClick turns CreateFolder's result into closing or
 * staying open.
 */
#include "main/create_folder_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "main/list_name_text.h"
#include "maintenance/folder_maintenance.h"
#include "shared/file_error_messages.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"

namespace kv {
namespace {

constexpr char kFolderListName[] = "folders.txt";

}  // namespace

// The window flags leave a title bar without a close button. The flag busy_ is true from its
// initializer until the last line, so reject() and closeEvent() refuse while messages are shown
// from here.
TCreateNewFolderDialog::TCreateNewFolderDialog(const std::string& dataRoot, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dataRoot_(dataRoot) {
  setObjectName(QStringLiteral("CreateNewFolderDialog"));
  setWindowTitle(QStringLiteral("Create New Folder"));
  auto* nameLabel = new QLabel(QStringLiteral("New Folder Name"), this);
  eNewFolderName_ = new QLineEdit(this);
  eNewFolderName_->setObjectName(QStringLiteral("eNewFolderName"));
  LimitTypedLength(eNewFolderName_, kMaxFolderNameLength);
  ReserveRoomForCapitals(eNewFolderName_, kMaxFolderNameLength);
  nameLabel->setBuddy(eNewFolderName_);
  auto* listLabel = new QLabel(QStringLiteral("Existing Folders"), this);
  lbExistingFolders_ = new QListWidget(this);
  lbExistingFolders_->setObjectName(QStringLiteral("lbExistingFolders"));
  listLabel->setBuddy(lbExistingFolders_);
  bCreate_ = new QPushButton(QStringLiteral("Create"), this);
  bCreate_->setObjectName(QStringLiteral("bCreate"));
  bCreate_->setDefault(true);
  bCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel_->setObjectName(QStringLiteral("bCancel"));
  // Cancel would otherwise become the default button on taking the focus, and Enter would press it
  // instead of Create.
  bCancel_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bCreate_);
  buttons->addWidget(bCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nameLabel);
  layout->addWidget(eNewFolderName_);
  layout->addSpacing(6);
  layout->addWidget(listLabel);
  layout->addWidget(lbExistingFolders_, 1);
  layout->addLayout(buttons);
  resize(360, 380);

  connect(lbExistingFolders_, &QListWidget::itemClicked, this,
          &TCreateNewFolderDialog::lbExistingFoldersClick);
  connect(lbExistingFolders_, &QListWidget::itemDoubleClicked, this,
          &TCreateNewFolderDialog::lbExistingFoldersDblClick);
  connect(bCreate_, &QPushButton::clicked, this, &TCreateNewFolderDialog::bCreateClick);
  connect(bCancel_, &QPushButton::clicked, this, &TCreateNewFolderDialog::reject);

  // FormCreate: the dialog closes itself at once when no folder can be made.
  FileVariable file(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  const int code = ReadFolderList(file, dataRoot_, folders, used, free, false);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage(kFolderListName);
    closeAtOnce_ = true;
  } else if (code != kFileOpenDone) {
    ShowFileOpenError(kFolderListName, code);
    closeAtOnce_ = true;
  } else if (free == 0) {
    ShowMaximumFoldersReachedMessage();
    closeAtOnce_ = true;
  } else {
    FillExistingFolders(folders);
  }
  busy_ = false;
}

void TCreateNewFolderDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The zero timer waits until showing is finished and the event loop runs, since a dialog cannot
  // be closed from its constructor. With this as its context, the call is dropped if the dialog is
  // destroyed first.
  if (closeAtOnce_) QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}

void TCreateNewFolderDialog::FillExistingFolders(const TFolderList& folders) {
  // Sorts a copy: CreateFolder goes on using its list after this call, and there an entry's
  // position is its slot.
  TFolderList sorted = folders;
  SortFoldersByName(sorted);
  lbExistingFolders_->clear();
  for (const TFolder& folder : sorted) {
    if (!folder.Name.empty()) lbExistingFolders_->addItem(AnsiToQString(folder.Name));
  }
  // Selecting a row from code sends no itemClicked, so text already typed in the name field stays.
  if (lbExistingFolders_->count() > 0) lbExistingFolders_->setCurrentRow(0);
}

void TCreateNewFolderDialog::lbExistingFoldersClick() {
  if (QListWidgetItem* item = lbExistingFolders_->currentItem()) eNewFolderName_->setText(item->text());
}

void TCreateNewFolderDialog::lbExistingFoldersDblClick() {
  lbExistingFoldersClick();
  eNewFolderName_->setFocus();
}

void TCreateNewFolderDialog::reject() {
  if (!busy_) QDialog::reject();
}

// A close by the window manager comes here first, so it needs the same busy_ test as reject().
void TCreateNewFolderDialog::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
  } else {
    QDialog::closeEvent(event);
  }
}

void TCreateNewFolderDialog::bCreateClick() {
  if (busy_) return;
  busy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // Stays false when CreateFolder throws, so the dialog remains open for another try.
  bool closes = false;
  try {
    closes = CreateFolder();
  } catch (const std::exception& e) {
    // A dialog left busy could not be closed.
    ShowErrorMessage(e.what());
  }
  // Must come before setFocus below, because a disabled field cannot take the focus.
  EnableFormAfterBusyState(this, Qt::ArrowCursor, nullptr);
  busy_ = false;
  if (closes) {
    QDialog::accept();
  } else {
    eNewFolderName_->setFocus();
  }
}

bool TCreateNewFolderDialog::CreateFolder() {
  // Trimmed before the test, so a name of blanks alone counts as empty.
  const std::string name = TrimTrailingSpaces(QStringToAnsi(eNewFolderName_->text()));
  if (name.empty()) {
    BeepOnce();
    return false;
  }
  // Tests the text as typed, because name has already been through the conversion.
  if (!ListNameTextCanBeStored(eNewFolderName_->text())) {
    ShowErrorMessage(
        "The folder name contains a character that cannot be stored in a folder name.  Please "
        "choose another name.");
    return false;
  }
  FileVariable file(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  const int code = ReadFolderList(file, dataRoot_, folders, used, free, true);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage(kFolderListName);
    return false;
  }
  if (code != kFileOpenDone) {
    ShowFileOpenError(kFolderListName, code);
    // True means only that the dialog closes. It ends as accepted here too, so the caller learns
    // from the unchanged DefaultSelectionFolderIndex that no folder was made.
    return true;
  }
  FillExistingFolders(folders);
  int freeSlot = 0;
  // Slots count from 1 and the array from 0, so slot 5 is folders[4]. The loop goes on past the
  // first free slot because the name may be taken further down: with "A", an empty slot and "B",
  // freeSlot becomes 2, yet typing "B" is still refused at slot 3.
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    const TFolder& folder = folders[static_cast<std::size_t>(slot - 1)];
    if (folder.Name.empty()) {
      if (freeSlot == 0) freeSlot = slot;
      continue;
    }
    if (CompareStringsNaturally(folder.Name, name, false) == 0) {
      // Closed before the message, so the list is not kept open while the user reads it.
      CloseFileWithRetries(file);
      BeepOnce();
      ShowErrorMessage("This folder can't be created, as" + LineBreak + "another folder already has this" +
                       LineBreak + "name.");
      return false;
    }
  }
  // The list may have filled up since the constructor found a free slot.
  if (freeSlot == 0) {
    CloseFileWithRetries(file);
    ShowMaximumFoldersReachedMessage();
    return true;
  }
  // The slot's directory may hold what an earlier folder left there; the
  // new folder starts with an empty job list whatever it held.
  try {
    // Done before the list is changed, so a failure leaves no entry pointing to an unprepared
    // directory.
    PrepareNewFolderDirectory(dataRoot_, freeSlot);
  } catch (const KvError&) {
    // The user has been told; nothing is registered.
    CloseFileIgnoringErrors(file);
    return false;
  }
  // A reference into the array, so the name and index set here are part of what WriteFolderList
  // receives.
  TFolder& folder = folders[static_cast<std::size_t>(freeSlot - 1)];
  folder.Name = name;
  folder.Index = freeSlot;
  DefaultSelectionFolderIndex = freeSlot;
  DefaultSelectionJobIndex = 0;
  WriteFolderList(file, folders, dataRoot_, true, true);
  return true;
}

}  // namespace kv
