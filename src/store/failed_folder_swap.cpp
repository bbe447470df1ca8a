#include "store/failed_folder_swap.h"

#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "store/folder_swap.h"
#include "store/job_paths.h"

namespace kv {

SwapLook LookAfterFailedSwap(const std::string& dataRoot, int folderNumber,
                             const posix::FileStatus& oldFolder, const posix::FileStatus& copy,
                             const std::string& copyAdjective) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string complete = UpgradedFolderPath(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  SwapLook look;
  try {
    if (NameHoldsFolder(live, copy)) {
      look.State = SwapState::Made;
      for (const std::string& place : {complete, replaced})
        if (NameHoldsFolder(place, oldFolder)) look.OldCopy = place;
      return look;
    }
    if (NameHoldsFolder(live, oldFolder)) {
      look.State = SwapState::NotMade;
      return look;
    }
    // Missing, or only the claim of the failed rename in its place.
    const NameLook there = LookUpName(live, false);
    if ((there.Absent() || (there.IsFolder() && ListFolderEntries(live).empty())) &&
        NameHoldsFolder(replaced, oldFolder)) {
      try {
        PutFolderBackAfterFailedSwap(dataRoot, folderNumber);
        look.State = SwapState::NotMade;
      } catch (const std::exception& e) {
        look.State = SwapState::FolderMissing;
        look.Problem = "The folder " + live + " is missing: the folder as it was is in " + replaced +
                       " and the " + copyAdjective + " one in " + complete + ". " + e.what();
      }
      return look;
    }
    look.Problem =
        "The folder " + live + " holds neither the folder as it was nor the " + copyAdjective + " one.";
  } catch (const std::exception& e) {
    look.Problem =
        "Whether the " + copyAdjective + " folder took the place of " + live + " cannot be seen. " + e.what();
  }
  return look;
}

}  // namespace kv
