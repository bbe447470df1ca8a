// Material entry from the main window: the 24 insert buttons and Repeat
// Previous Entry run the entry form for a new line, Edit runs it on the
// selected line, and an accepted line enters the open job and the list
// here. Pasting and importing lines come through the same routines.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include "main/function_keys_form.h"
#include "main/main_window.h"
#include "main/material_entry_form.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/wait_cursor.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "store/new_material_item.h"

namespace kv {

// Carries one material line at a time through the entry form and stores what the user accepts. New
// and repeated lines pass the limit check in InsertNewPreInitializedMaterialItem, edits skip it,
// and both then meet in InsertNewOrEditExistingMaterialItem, which fills the form, runs it and
// updates job and list. The insert, repeat and edit commands first ask ItemCommandsRefused and
// hold InsertInProgress or EditInProgress while they run. One form object is shared through
// RetainedEntryForm; a visible run replaces and then releases it, while automatic runs leave it
// alive for the next line.
void TfrmMain::InsertNewMaterialItemOfType(int materialType) {
  // Types count from 1 and buttons from 0, so type 1 gives index 0. Type 0 wraps to the largest
  // size_t, fails the bound test and leaves the focus button unchanged.
  const std::size_t index = static_cast<std::size_t>(materialType - 1);
  if (index < insertButtons_.size()) ButtonToFocusWhenEnablingForm_ = insertButtons_[index];
  InsertNewBlankMaterialItem(materialType);
  activateWindow();
}

bool TfrmMain::ItemCommandsRefused() const {
  return MainFormGUIDisabled_ || openJob_.AnyItemOperationInProgress() || !openJob_.IsOpen();
}

TInsertPosition TfrmMain::InsertPosition() const {
  if (rbInsertAboveCurrentSelection_->isChecked()) return TInsertPosition::AboveSelection;
  if (rbInsertBelowCurrentSelection_->isChecked()) return TInsertPosition::BelowSelection;
  return TInsertPosition::EndOfList;
}

void TfrmMain::SelectAndFocusRow(int row) {
  ListView1_->selectionModel()->setCurrentIndex(
      listModel_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ScrollListItemIntoView(ListView1_, row);
}

void TfrmMain::InsertNewBlankMaterialItem(int materialType) {
  if (ItemCommandsRefused()) return;
  const OpenJobSettings& settings = openJob_.Settings;
  TMaterialItem item;
  item.MaterialType = materialType;
  InitializeNewMaterialItem(item, settings.defaultSequence, settings.defaultGradePrefixes,
                            settings.defaultGrades, settings.defaultGradeSuffixes, settings.priceUnits);
  openJob_.InsertInProgress = true;
  // Clears the flag on every way out, including a refused limit check, a cancelled form or an
  // exception.
  const ScopeExit clear([this] { openJob_.InsertInProgress = false; });
  InsertNewPreInitializedMaterialItem(item, false);
}

int TfrmMain::InsertMaterialItem(const TMaterialItem& item) {
  WaitCursor cursor;
  // The row is fixed before the selection is cleared, because the above and below positions are
  // relative to that selection.
  const int row = DetermineInsertionPoint();
  DeselectAllListItems(ListView1_);
  openJob_.EnterLines(row, {item});
  SelectAndFocusRow(row);
  UpdateStatusLabels();
  return row;
}

TLimitsError TfrmMain::CheckLimitsBeforeAddingNewItem(const TMaterialItem& itemToCheck) {
  // The kv:: prefix is required: without it the name finds this member, which hides the free
  // function of the same name.
  const TLimitsError error = kv::CheckLimitsBeforeAddingNewItem(openJob_, itemToCheck.MaterialType);
  if (error != TLimitsError::NoLimitsError)
    ShowErrorMessage(LimitsErrorMessage(error, itemToCheck.MaterialType));
  return error;
}

bool TfrmMain::InsertNewPreInitializedMaterialItem(const TMaterialItem& newItem, bool useAutomaticEntryForm) {
  if (CheckLimitsBeforeAddingNewItem(newItem) != TLimitsError::NoLimitsError) return false;
  bool canceled = false;
  const int code = InsertNewOrEditExistingMaterialItem(TEnterEditImportMode::AddNewItem, newItem, "", 0,
                                                       useAutomaticEntryForm, canceled);
  return code == 0 && !canceled;
}

// Builds the form on first use and returns the same one until ReleaseEntryForm. The import relies
// on this: it sets its hook on the form, then starts an automatic run that must get that very
// object.
TfrmEnterEditMaterialItem& TfrmMain::RetainedEntryForm() {
  if (!EnterEditMaterialItemFormCreated_ || !entryForm_) {
    ReleaseEntryForm();
    entryForm_ = new TfrmEnterEditMaterialItem(openJob_, this);
    EnterEditMaterialItemFormCreated_ = true;
  }
  return *entryForm_;
}

void TfrmMain::ReleaseEntryForm() {
  delete entryForm_;
  // Clearing the pointer makes a second release harmless, since deleting null does nothing.
  entryForm_ = nullptr;
  EnterEditMaterialItemFormCreated_ = false;
}

int TfrmMain::InsertNewOrEditExistingMaterialItem(TEnterEditImportMode usageMode, const TMaterialItem& item,
                                                  const std::string& redundantMajorPieceMarkToWatchFor,
                                                  int redundantMajorMarkQuantityToWatchFor,
                                                  bool useAutomaticEntryForm, bool& userCanceled) {
  // A visible run starts on a fresh form; automatic runs share one.
  if (!useAutomaticEntryForm) ReleaseEntryForm();
  TfrmEnterEditMaterialItem& form = RetainedEntryForm();
  form.UsageMode = usageMode;
  form.MaterialItem = item;
  form.RedundantMajorPieceMarkToWatchFor = redundantMajorPieceMarkToWatchFor;
  form.RedundantMajorMarkQuantityToWatchFor = redundantMajorMarkQuantityToWatchFor;
  form.MarkPreviousItemForDeletion = false;
  bool accepted = false;
  if (useAutomaticEntryForm) {
    accepted = form.RunAutomatically();
  } else {
    // The job must not change under the form.
    QObject* openJobCommand = Command("OpenJob");
    QObject* closeJobCommand = Command("CloseCurrentJob");
    SetEnabled(openJobCommand, false);
    SetEnabled(closeJobCommand, false);
    QCoreApplication::processEvents();
    accepted = form.RunVisible();
    SetEnabled(openJobCommand, true);
    SetEnabled(closeJobCommand, true);
    QCoreApplication::processEvents();
  }
  // A run that was not accepted counts as cancelled even if the form did not set UserCanceled, so
  // nothing is stored.
  userCanceled = form.UserCanceled || !accepted;
  const int code = form.ItemErrorCode;
  if (!userCanceled) {
    const TMaterialItem acceptedItem = form.MaterialItem;
    if (usageMode == TEnterEditImportMode::EditExistingItem) {
      // Rows come back in ascending order, so the topmost selected line is the one edited; -1 is
      // passed on when nothing is selected any more. EditLine gets the line both before and after
      // the edit.
      const std::vector<int> rows = SelectedListRows();
      openJob_.EditLine(rows.empty() ? -1 : rows.front(), item, acceptedItem);
    } else {
      const int row = InsertMaterialItem(acceptedItem);
      // The marked line is the one directly above the new one: a line entered at row 7 marks row
      // 6. Row 0 has nothing above it.
      if (form.MarkPreviousItemForDeletion && row > 0) LinesMarkedForDeletion_.push_back(row - 1);
    }
  }
  // After an automatic run these steps are left to the caller; the import does them once at its
  // end instead of for each line.
  if (!useAutomaticEntryForm) {
    ReleaseEntryForm();
    ApplyEnablingRules();
    AutoSaveIfDue();
  }
  return code;
}

void TfrmMain::btnRepeatPreviousEntryClick() {
  if (ItemCommandsRefused() || !openJob_.PreviousEntryAvailable()) return;
  openJob_.InsertInProgress = true;
  const ScopeExit clear([this] { openJob_.InsertInProgress = false; });
  RepeatPreviousEntry();
}

void TfrmMain::RepeatPreviousEntry() {
  InsertNewPreInitializedMaterialItem(openJob_.PreviousEntryItem(), false);
}

void TfrmMain::btnEditSelectedItemClick() {
  if (!ListView1_->selectionModel()->hasSelection()) return;
  EditExistingMaterialItem();
}

void TfrmMain::EditExistingMaterialItem() {
  if (ItemCommandsRefused()) return;
  const std::vector<int> rows = SelectedListRows();
  if (rows.empty()) return;
  openJob_.EditInProgress = true;
  const ScopeExit clear([this] { openJob_.EditInProgress = false; });
  bool canceled = false;
  // A copy, because it serves as the line's former state while the list itself is being changed.
  const TMaterialItem line = openJob_.MaterialList()[static_cast<std::size_t>(rows.front())];
  InsertNewOrEditExistingMaterialItem(TEnterEditImportMode::EditExistingItem, line, "", 0, false, canceled);
}

void TfrmMain::DefineAltFKeysClick() {
  WriteJobFirstIfUnsaved();
  TfrmFKeysGUI dialog(openJob_, this);
  dialog.exec();
}

}  // namespace kv
