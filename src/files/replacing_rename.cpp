/*
 * Chooses between a sharing violation and the plain errno for a rename that failed.
 */
#include "files/replacing_rename.h"

#include <cerrno>

#include "files/file_polling.h"
#include "files/share_mode.h"
#include "platform/file_system_facts.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"

namespace kv {

void RaiseReplacingRenameFailure(int error, const std::string& to) {
  if (error == EEXIST && PathIsOnNetworkFileSystem(to)) {
    const NameLook target = LookUpNameOnce(to, false);
    // A folder at the name, or nothing, fails this test and keeps EEXIST.
    if (target.Present() && target.Status().type == posix::FileType::Regular)
      throw KvInOutError(SharingViolationText(), SharingViolationError());
  }
  RaiseErrno(error);
}

}  // namespace kv
