#include "store/failed_folder_swap.h"

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/folder_swap.h"
#include "store/folder_swap_steps.h"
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
    // The names are looked at in the folder of folders as opened, once it is
    // seen still at its name: what a link another member put there leads to
    // is never taken for the swap's.
    const OpenedFoldersFolder opened(dataRoot);
    RaiseUnlessOpened(opened.folders, "Nothing was moved or deleted in it.");
    const SwapFolders names(opened.folders);
    names.StopUnlessInPlace([&] { return LeftAsItIsText(opened.folders); });
    if (names.Holds(live, copy)) {
      look.State = SwapState::Made;
      for (const std::string& place : {complete, replaced})
        if (names.Holds(place, oldFolder)) look.OldCopy = place;
      return look;
    }
    if (names.Holds(live, oldFolder)) {
      look.State = SwapState::NotMade;
      return look;
    }
    // Missing, or only the claim of the failed rename in its place.
    const NameLook there = names.Look(live);
    bool emptyThere = false;
    if (there.IsFolder()) {
      const OpenedFolder claim(opened.folders, FileNameOfPath(live));
      emptyThere = claim.Opened() && ListFolderEntriesAt(claim.Descriptor(), live).empty();
    }
    if ((there.Absent() || emptyThere) && names.Holds(replaced, oldFolder)) {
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
    look.Problem = "Whether the " + copyAdjective + " folder took the place of " + live +
                   " cannot be seen.  " + e.what();
  }
  return look;
}

}  // namespace kv
