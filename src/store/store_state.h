#pragma once
// Values the whole main program shares for one run: the data root, the
// three job slots and the open job's lines. They belong to the GUI thread;
// background tasks get copies of what they need before they start.
#include <array>
#include <string>

#include "shared/file_variable.h"
#include "store/store_types.h"

namespace kv {

// The folder that holds folders.txt and the Data directory, with "/"
// separators; set once at start-up.
extern std::string RootDir;

// Slot 1 the open job; 2 the second job of a copy, merge, sequence
// extraction or buy list, or the master price or in-house stock list; 3 the
// supplier-stock list. Element 0 is unused.
constexpr int kJobSlotCount = 3;
constexpr int kOpenJobSlot = 1;
constexpr int kSecondJobSlot = 2;
constexpr int kSupplierStockSlot = 3;
extern std::array<TFolderAndJobCombo, kJobSlotCount + 1> FolderAndJobSlots;

extern TMaterialList MaterialList;
extern int MaterialListLines;
extern TMaterialLineCount MaterialLines;
// 'E' feet and inches, 'I' inches, 'M' millimetres.
extern char JobDimensionSystem;
// The open job's item files by type while the job is read or written.
extern ByMaterialType<FileVariable> MaterialTypeFiles;

extern TOruSystemInfo OruSystemInfo;

extern TSDS2MajorMarkCorrectionMode SDS2MajorMarkCorrectionMode;

}  // namespace kv
