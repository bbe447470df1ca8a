#include "store/lock_file_try.h"

#include <cerrno>

#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"

namespace kv {

void OpenLockFileOnce(const std::string& path, FileVariable& lockFile) {
  AssignFile(lockFile, path);
  try {
    CreateNewFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, 1);
    return;
  } catch (const KvError& error) {
    if (error.ErrorCode() != EEXIST) throw;
  }
  try {
    OpenFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
  } catch (const KvError& error) {
    if (error.ErrorCode() != ENOENT) throw;
    throw KvInOutError(SharingViolationText(), SharingViolationError());
  }
}

bool TryLockFile(const std::string& path, FileVariable& lockFile) {
  bool taken = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The following file could not be opened with Rewrite: \r\n" + path; },
      [&] {
        try {
          OpenLockFileOnce(path, lockFile);
          taken = true;
        } catch (const KvError& error) {
          CloseFileIgnoringErrors(lockFile);
          if (error.ErrorCode() != SharingViolationError()) throw;
        }
      });
  return taken;
}

}  // namespace kv
