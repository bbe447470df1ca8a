/*
 * Turns a buy list held in memory into one set of file replacements and removals for the receiving
 * job, then applies it. The shared builder reads what the job already has, checks the limits and
 * fills the change without writing to the job, so a limit it finds exceeded stops everything
 * before a file changes. The plain write applies that change directly. The sorted write passes it
 * to the sorting engine first and applies it itself only when no sort took place.
 */
#include "nesting/buy_list_files.h"

#include <memory>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_file_count.h"
#include "store/item_files.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// The change that writes the buy list; returns the type-presence flags it writes.
TTypesPresent BuyListFilesChange(const std::string& dataRoot, int folderNumber, int jobNumber,
                                 const TBuyList& buyList, bool createAnew,
                                 const TBuyListWriteProgress& progress, TJobFilesChange& change) {
  char dimensionSystem = 'E';
  TTypesPresent present{};
  ReadJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem, present);
  // The dimension system read above is kept even for a list made anew, because the types file is
  // rewritten with it below; only the old type flags are dropped.
  if (createAnew) present = TTypesPresent{};

  const std::string orderPath = GetUnsortPath(dataRoot, folderNumber, jobNumber);
  std::string order;
  if (!createAnew && FileExists(orderPath).Present())
    ReadUnsortFile(dataRoot, folderNumber, jobNumber, order);
  // The entry-order file holds one byte per line, so its size is the number of lines the job
  // already has. With 49,990 bytes and 11 new lines the sum is 50,001, one over the limit of
  // 50,000, and the list is refused.
  const int lineCount = static_cast<int>(buyList.Lines.size());
  if (static_cast<long long>(order.size()) + lineCount > kMaxMaterialListLines)
    throw KvError("The buy list would hold " + std::to_string(order.size() + buyList.Lines.size()) +
                  " items, more than the " + std::to_string(kMaxMaterialListLines) +
                  " a job can hold.  Nothing was written.");

  // The new records of each type, in buy-list order.
  ByMaterialType<std::vector<TMaterialItem>> newLines;
  // The type is checked before use because it indexes the per-type table and is stored as a single
  // byte in the entry order.
  for (int n = 1; n <= lineCount; ++n) {
    const TMaterialItem& line = buyList.Lines[static_cast<std::size_t>(n - 1)];
    if (!IsValidMaterialType(line.MaterialType))
      throw KvError("A buy-list line of material type " + std::to_string(line.MaterialType) +
                    " cannot be written.");
    if (progress.Line) progress.Line(n, lineCount);
    newLines[static_cast<std::size_t>(line.MaterialType)].push_back(line);
    order += static_cast<char>(line.MaterialType);
  }

  // The items kept are read through the job's folder as opened: a member's
  // link at its name gets none of theirs written into the job.
  const std::unique_ptr<const OpenedJobFolder> opened =
      createAnew ? nullptr : OpenJobFolderWherePresent(dataRoot, folderNumber);
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    std::vector<TMaterialItem>& lines = newLines[static_cast<std::size_t>(type)];
    // A type without new lines needs no rewrite: when appending its file stays as it is, and when
    // anew its flag is off, so the loop near the end removes its file.
    if (lines.empty()) continue;
    const std::string path = GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber);
    std::string kept;
    int oldCount = 0;
    // A file of a type the job does not have is left over, not the job's.
    if (opened && present[static_cast<std::size_t>(type)]) {
      const OpenedJobFolder& folder = *opened;
      const std::string keptPath = folder.PathOf(path);
      // If the file is absent, the kept bytes stay empty and the old count stays 0, so the file is
      // then built from the new records alone.
      NamingTheJobFolder(folder, [&] {
        if (FileExists(keptPath).Absent()) return;
        ReadFileStartWithRetries(keptPath, -1, kept);
        oldCount = ReadItemFileCount(kept, keptPath);
        kept.erase(0, kItemFileCountBytes);
      });
    }
    const int count = oldCount + static_cast<int>(lines.size());
    if (count > kMaxMaterialLinesOfOneType)
      throw KvError("The buy list would hold " + std::to_string(count) + " " +
                    MaterialTypeName(type, true, true, false) + ", more than the " +
                    std::to_string(kMaxMaterialLinesOfOneType) +
                    " of one material type a job can hold.  Nothing was written.");
    // The encoder puts a count of the new lines alone in front of its records. That count is cut
    // off and replaced by the sum: 3 records kept and 2 new ones give a count of 5, then the 3 old
    // records byte for byte, then the 2 new ones.
    const std::string records = EncodeMaterialItemFile(type, lines).substr(kItemFileCountBytes);
    change.Replaced.emplace_back(path, ItemFileCountBytes(static_cast<std::size_t>(count)) + kept + records);
    present[static_cast<std::size_t>(type)] = true;
  }

  // The order is empty only when there are no new lines and none were kept; the file is then
  // removed instead of being written empty.
  if (order.empty()) {
    change.Removed.push_back(orderPath);
  } else {
    if (progress.File) progress.File(orderPath);
    change.Replaced.emplace_back(orderPath, order);
  }
  const std::string typesPath = GetJobTypesPath(dataRoot, folderNumber, jobNumber);
  if (progress.File) progress.File(typesPath);
  change.Replaced.emplace_back(typesPath, JobTypesFileBytes(dimensionSystem, present));
  // This must follow the loop that sets the flags, so that no item file is both replaced and
  // removed. When appending, it also clears leftover files of types the job does not have.
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    if (!present[static_cast<std::size_t>(type)])
      change.Removed.push_back(GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber));
  }
  if (createAnew) change.Removed.push_back(GetShippedHistoryPath(dataRoot, folderNumber, jobNumber));
  return present;
}

}  // namespace

TTypesPresent WriteBuyListFiles(const std::string& dataRoot, int folderNumber, int jobNumber,
                                const TBuyList& buyList, bool createAnew,
                                const TBuyListWriteProgress& progress) {
  TJobFilesChange change;
  const TTypesPresent present =
      BuyListFilesChange(dataRoot, folderNumber, jobNumber, buyList, createAnew, progress, change);
  ApplyJobFilesChange(dataRoot, folderNumber, jobNumber, std::move(change));
  return present;
}

TSortingResult WriteSortedBuyListFiles(const TJobToSort& job, const TBuyList& buyList, bool createAnew,
                                       const TBuyListWriteProgress& progress,
                                       const SortingProgress& sortingProgress) {
  TJobFilesChange change;
  BuyListFilesChange(job.DataRoot, job.FolderNumber, job.JobNumber, buyList, createAnew, progress, change);
  // The change is not moved here, since the branch below still needs it when the sort does not
  // happen.
  TSortingResult sorted = WriteAndSortJob(job, TSortingMethod::PhysicallyBySize, change, sortingProgress);
  // A sort that was refused or cancelled changed nothing: the buy list is
  // then written as it stands, as it always was before it was sorted.
  if (sorted.Outcome != TSortingOutcome::Sorted) {
    // The hold is asked just before the write, and a fence made from the same check goes along
    // with the change.
    AskJobHold(job.AskHold, JobWrite::Sort);
    ApplyJobFilesChange(job.DataRoot, job.FolderNumber, job.JobNumber, std::move(change),
                        FenceOfJobHold(job.AskHold, JobWrite::Sort));
  }
  // An outcome other than Sorted does not mean that the buy list is missing: it was written
  // unsorted above.
  return sorted;
}

}  // namespace kv
