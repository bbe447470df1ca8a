#include "store/lock_file_try.h"

#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"

namespace kv {

void OpenLockFileOnce(const std::string& path, FileVariable& lockFile) { TakeLockFileOnce(path, lockFile); }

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
