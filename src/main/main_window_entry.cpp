// Material entry from the main window: the 24 insert buttons run the entry
// form for a new line of their type, and an accepted line enters the open
// job and the list here. Editing, repeating, pasting and importing lines
// come through the same two routines.
#include <QAction>
#include <QPushButton>

#include "main/function_keys_form.h"
#include "main/main_window.h"
#include "main/material_entry_form.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "shared/forms/busy_state.h"
#include "store/new_material_item.h"

namespace kv {

void TfrmMain::InsertNewMaterialItemOfType(int materialType) {
  const TFolderAndJobCombo& open = openJob_.Slot(kOpenJobSlot);
  const bool jobIsOpen = open.Folder.Index != 0 || open.Job.Index != 0;
  if (MainFormGUIDisabled_ || openJob_.AnyItemOperationInProgress() || !jobIsOpen) return;
  const OpenJobSettings& settings = openJob_.Settings;
  TMaterialItem item;
  item.MaterialType = materialType;
  InitializeNewMaterialItem(item, settings.defaultSequence, settings.defaultGradePrefixes, settings.defaultGrades,
                            settings.defaultGradeSuffixes, settings.priceUnits);
  openJob_.InsertInProgress = true;
  bool accepted = false;
  {
    TfrmEnterEditMaterialItem form(openJob_, this);
    form.UsageMode = TEnterEditImportMode::AddNewItem;
    form.MaterialItem = item;
    accepted = form.RunVisible();
    item = form.MaterialItem;
  }
  openJob_.InsertInProgress = false;
  if (!accepted) return;
  InsertMaterialItem(item);
  AutoSaveIfDue();
}

void TfrmMain::InsertMaterialItem(const TMaterialItem& item) {
  const int row = DetermineInsertionPoint();
  openJob_.MaterialList.insert(openJob_.MaterialList.begin() + row, item);
  ++openJob_.MaterialLines[static_cast<std::size_t>(item.MaterialType)];
  ++openJob_.UnsavedChangeCount;
  listModel_->LinesInserted(row, 1);
  ListView1_->selectionModel()->setCurrentIndex(listModel_->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ScrollListItemIntoView(ListView1_, row);
  ApplyEnablingRules();
  UpdateStatusLabels();
}

void TfrmMain::DefineAltFKeysClick() {
  if (openJob_.UnsavedChangeCount > 0) WriteJob(TTypesToWrite::AllTypes);
  TfrmFKeysGUI dialog(openJob_, this);
  dialog.exec();
}

}  // namespace kv
