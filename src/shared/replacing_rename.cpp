/*
 * Turns the error of a failed replacing rename into an exception and never returns normally.
 */
#include "shared/replacing_rename.h"

#include <cerrno>

#include "platform/file_system_facts.h"
#include "shared/errno_error.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/share_mode.h"

namespace kv {

void RaiseReplacingRenameFailure(int error, const std::string& to) {
  // EEXIST on a network file system becomes a sharing violation if a regular file holds the name.
  if (error == EEXIST && PathIsOnNetworkFileSystem(to)) {
    const NameLook target = LookUpNameOnce(to, false);
    if (target.Present() && target.Status().type == posix::FileType::Regular)
      throw KvInOutError(SharingViolationText(), SharingViolationError());
  }
  RaiseErrno(error);
}

}  // namespace kv
