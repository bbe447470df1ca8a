/*
 * Defines the store's shared variables with their starting values, which stand for no job open, no
 * lines and no correction mode chosen.
 */
#include "store/store_state.h"

namespace kv {

std::string RootDir;
std::array<TFolderAndJobCombo, kJobSlotCount + 1> FolderAndJobSlots{};
TMaterialList MaterialList;
int MaterialListLines = 0;
TMaterialLineCount MaterialLines{};
char JobDimensionSystem = '\0';  // no job open
ByMaterialType<FileVariable> MaterialTypeFiles;
TOruSystemInfo OruSystemInfo;
TSDS2MajorMarkCorrectionMode SDS2MajorMarkCorrectionMode = TSDS2MajorMarkCorrectionMode::NotYetDecided;

}  // namespace kv
