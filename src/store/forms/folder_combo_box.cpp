/*
 * Fills a folder drop-down from the choices ReadFolderChoices returns and answers selections by
 * the number stored in each item, not by its row, since rows follow the names' order.
 */
#include "store/forms/folder_combo_box.h"

#include <QComboBox>
#include <QListWidget>

#include "shared/forms/qt_text.h"
#include "store/data_tree.h"

namespace kv {

void LoadFolderComboBox(const std::string& dataRoot, QComboBox& comboBox, TFolderList& folders,
                        int& folderNumber, int& jobNumber) {
  // Cleared before the read, so a failed read leaves no old items behind.
  comboBox.clear();
  std::vector<FolderChoice> choices;
  int selectedRow = 0;
  if (!ReadFolderChoices(dataRoot, folders, choices, folderNumber, jobNumber, selectedRow)) return;
  for (const FolderChoice& choice : choices)
    comboBox.addItem(AnsiToQString(choice.Name), choice.FolderNumber);
  if (!choices.empty()) comboBox.setCurrentIndex(selectedRow);
}

int GetSelectedFolderIndex(const QComboBox& comboBox) {
  return comboBox.currentIndex() < 0 ? 0 : comboBox.currentData().toInt();
}

int GetSelectedJobIndex(const QComboBox& comboBox) {
  return comboBox.currentIndex() < 0 ? 0 : comboBox.currentData().toInt();
}

int GetSelectedJobIndex(const QListWidget& listBox) {
  const QListWidgetItem* item = listBox.currentItem();
  // A list can keep a current item that is no longer selected; that counts as no selection.
  if (item == nullptr || !item->isSelected()) return 0;
  return item->data(Qt::UserRole).toInt();
}

}  // namespace kv
