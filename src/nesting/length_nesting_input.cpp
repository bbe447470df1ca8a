/*
 * Builds the nest's input by joining a type's sorted list with its item file: the list gives order
 * and quantities, the item file gives the lines. Stock jobs are read straight from their item
 * files.
 */
#include "nesting/length_nesting_input.h"

#include "files/file_folder_ops.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "store/sorted_item_file.h"

namespace kv {

std::vector<TNestLine> ReadSortedLinesForNesting(const std::string& dataRoot, int folderNumber, int jobNumber,
                                                 int materialType) {
  std::vector<TNestLine> lines;
  const std::string itemPath = GetMaterialFilePath(materialType, dataRoot, folderNumber, jobNumber);
  // Without items the sorted file is not opened, so it need not exist for such a type.
  if (FileExists(itemPath).Absent()) return lines;
  const TMaterialItemFile items = ReadMaterialItemFile(itemPath, materialType, true);
  const auto entries =
      ReadSortedItemFile(GetSortedMaterialFilePath(materialType, dataRoot, folderNumber, jobNumber),
                         static_cast<int>(items.Items.size()));
  lines.reserve(entries.size());
  for (const auto& entry : entries) {
    TNestLine line;
    line.ItemNumber = entry.RecordNumber;
    // Record numbers start at 1, so record 1 is Items[0].
    line.Item = items.Items[static_cast<std::size_t>(entry.RecordNumber - 1)];
    // A combined quantity replaces the line's own: 4 with a combined 10 nests 10, while a combined
    // 0 keeps the 4.
    if (entry.CombinedQuantity > 0) line.Item.Quantity = entry.CombinedQuantity;
    lines.push_back(std::move(line));
  }
  return lines;
}

void ReadJobSortedLinesForNesting(const std::string& dataRoot, int folderNumber, int jobNumber,
                                  TLengthNestingJob& job) {
  for (int type = 1; type <= kTypeRebar; ++type) {
    // Types from plate to bar grating are skipped, and their entries in job stay untouched.
    if (type >= kTypePlate && type <= kTypeBarGrating) continue;
    job.SortedLines[static_cast<std::size_t>(type)] =
        ReadSortedLinesForNesting(dataRoot, folderNumber, jobNumber, type);
  }
}

// Lines keep the item file's order; the nest sorts matching stocks itself.
std::vector<TMaterialItem> ReadStockJobLines(const std::string& dataRoot, int folderNumber, int jobNumber,
                                             int materialType) {
  const std::string path = GetMaterialFilePath(materialType, dataRoot, folderNumber, jobNumber);
  if (FileExists(path).Absent()) return {};
  return ReadMaterialItemFile(path, materialType, true).Items;
}

}  // namespace kv
