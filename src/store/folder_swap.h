#pragma once
// How a complete copy of a folder of the data tree takes the folder's place
// (a restore's extracted folder, an upgrade's converted one), and how a swap
// that a crash cut short is put right. The copy waits complete beside the
// folder as Data_0007.Upgraded; the swap exchanges the two names in one step
// where the file system can, else (NFS, CIFS, many FUSE file systems) in two
// renames: the folder to Data_0007.Replaced, then the copy to Data_0007.
// Between those two the folder is missing; the copy under .Upgraded is
// always complete, so the swap can be finished from it.
//
// Whoever swaps holds the folder's restore lock (folder_restore_lock.h), so
// that nobody else renames or removes these names meanwhile.
#include <string>

#include "platform/posix_io.h"

namespace kv {

// Puts the complete copy at UpgradedFolderPath in the folder's place and
// returns where the old folder is now (for the caller to delete). Each step
// is seen done before the next: the name must hold the folder moved to it
// (same device and inode), so an exchange or rename that a network drive
// acknowledged but did not carry out is tried again and then raised, and the
// caller never deletes the copy it meant to swap in.
std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber);

// The folder's status, its link not followed; a failure to look raises
// KvInOutError.
posix::FileStatus FolderStatus(const std::string& folder);

// Whether name (not followed if a link) is that very folder: same device
// and inode. A missing name gives false; a failure to look raises
// KvInOutError.
bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder);

// Renames a folder without replacing a name already taken (and without the
// file layer's holder probe, which is for files), confirmed as the swap's
// steps are. Raises the file layer's error after its retries.
void RenameFolderConfirmed(const std::string& from, const std::string& to);

// After a crash: when the folder is missing it becomes the complete copy if
// there is one, else the old folder from .Replaced; then whatever is left
// under .Upgraded or .Replaced is a copy nobody needs and goes. Raises the
// file layer's error when a rename, removal or look fails; what is left then
// stays for the next time. Call it only while holding the restore lock.
void FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber);

}  // namespace kv
