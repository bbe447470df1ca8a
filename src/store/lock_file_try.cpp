#include "store/lock_file_try.h"

#include <cerrno>
#include <functional>

#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"

namespace kv {

void OpenLockFileOnce(const std::string& path, FileVariable& lockFile) { TakeLockFileOnce(path, lockFile); }

namespace {

// The retry rule around one take; a name that is no plain file is told
// naming it, as the take raised it.
bool TryTake(const std::string& shown, FileVariable& lockFile, const std::function<void()>& take) {
  bool taken = false;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return "The following file could not be opened with Rewrite: \r\n" + shown; },
        [&] {
          try {
            take();
            taken = true;
          } catch (const KvError& error) {
            CloseFileIgnoringErrors(lockFile);
            if (error.ErrorCode() != SharingViolationError()) throw;
          }
        });
  } catch (const KvNotAPlainFileError&) {
    throw KvNotAPlainFileError(NotAPlainFileText(shown), EINVAL);
  }
  return taken;
}

}  // namespace

bool TryLockFile(const std::string& path, FileVariable& lockFile) {
  return TryTake(path, lockFile, [&] { OpenLockFileOnce(path, lockFile); });
}

bool TryLockFileAt(int folderFd, const std::string& name, const std::string& shownPath,
                   FileVariable& lockFile) {
  return TryTake(shownPath, lockFile, [&] { TakeLockFileOnceAt(folderFd, name, shownPath, lockFile); });
}

}  // namespace kv
