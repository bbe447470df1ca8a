#pragma once
// One try at a lock file held with nobody else allowed, as the job locks and
// the folder's restore lock take theirs: the one hold of lock_file_hold.h,
// which reaches other computers wherever the place lets anything cross.
#include <string>

#include "files/file_variable.h"

namespace kv {

// One attempt; a holder raises the sharing violation, any other failure its
// own error.
void OpenLockFileOnce(const std::string& path, FileVariable& lockFile);

// The same through the file layer's retry rule; false when another open holds
// the file. A failure that does not pass raises naming the lock file: it says
// nothing of who holds it.
bool TryLockFile(const std::string& path, FileVariable& lockFile);
// The same for the lock file name in the folder open at folderFd
// (TakeLockFileOnceAt; shownPath names it). A link, a FIFO or a folder at
// the name raises KvNotAPlainFileError naming it.
bool TryLockFileAt(int folderFd, const std::string& name, const std::string& shownPath,
                   FileVariable& lockFile);

// A take's failure message, told with the owner of the file at the lock's
// name (shownPath) where the place refused this user (EACCES, EPERM), it
// shows true owners and the file is another user's: a member's file with
// rights for its owner only, say, or a member's folder this user may not
// look into, at the lock's name. Any other failure's
// message is given back as it is; a look that fails adds nothing.
std::string WithOwnerOfRefusedLockFile(const std::string& message, int error, const std::string& shownPath);

}  // namespace kv
