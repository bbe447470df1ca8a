#pragma once
// The folder drop-down of the dialogs that offer folders, and the selected
// folder or job of such a drop-down or job list. Each item carries its folder
// or job number.
#include <string>

#include "store/job_lists.h"

class QComboBox;
class QListWidget;

namespace kv {

// Fills the drop-down with the used folders under dataRoot in natural order of
// their names and copies the folder list (slot order) into folders. Selects
// the item of folderNumber; when that folder is gone, or folderNumber is 0,
// the first item, and a gone folder sets folderNumber and jobNumber to 0. A
// folder list that cannot be read leaves the drop-down empty, after telling
// the user.
void LoadFolderComboBox(const std::string& dataRoot, QComboBox& comboBox, TFolderList& folders,
                        int& folderNumber, int& jobNumber);

// The folder number of the selected item; 0 when nothing is selected.
int GetSelectedFolderIndex(const QComboBox& comboBox);
// The job number of the selected item; 0 when nothing is selected.
int GetSelectedJobIndex(const QComboBox& comboBox);
int GetSelectedJobIndex(const QListWidget& listBox);

}  // namespace kv
