#pragma once
// What a swap of a complete copy for a folder (folder_swap.h) that raised
// has really done. The exchange, or the rename of the two-step swap, may have
// been made before a look at it failed, and a failed look may hide that: the
// answer comes from what the names hold (device and inode), never from where
// the swap raised.
#include <string>

#include "platform/posix_io.h"

namespace kv {

enum class SwapState {
  NotMade,        // the folder is as it was
  Made,           // the folder is the copy
  FolderMissing,  // stopped between the two renames, and the folder could not be put back
  Unknown,        // it cannot be seen which
};

struct SwapLook {
  SwapState State = SwapState::Unknown;
  std::string OldCopy;  // where the folder as it was is, once the swap was made
  std::string Problem;  // for the user, unless made or not made
};

// Where the swap left the folder and the copy. oldFolder and copy are their
// statuses from before the swap; copyAdjective names the copy in the problem
// text ("restored", "converted"). Stopped between the two renames of the
// two-step swap, the folder as it was is put back (not made). The names are
// looked at through the data tree's folder of folders opened beneath the
// system folder, no link followed; once that folder no longer stands at its
// name, the answer is Unknown, saying so. Raises nothing: a look that fails
// gives Unknown.
SwapLook LookAfterFailedSwap(const std::string& dataRoot, int folderNumber,
                             const posix::FileStatus& oldFolder, const posix::FileStatus& copy,
                             const std::string& copyAdjective);

}  // namespace kv
