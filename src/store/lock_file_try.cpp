/*
 * Makes one try at a lock file, by path or by name in an open folder, and sorts the outcome into
 * three: taken (true), held by another (false), or an exception whose text names the file. Both
 * public tries hand their take as a callback to TryTake, which runs it under the file layer's
 * retry rule and rewrites the errors that come out.
 */
#include "store/lock_file_try.h"

#include <cerrno>
#include <functional>

#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {

void OpenLockFileOnce(const std::string& path, FileVariable& lockFile) { TakeLockFileOnce(path, lockFile); }

namespace {

// The retry rule around one take; a name that is no plain file is told
// naming it, as the take raised it.
bool TryTake(const std::string& shown, FileVariable& lockFile, const std::function<void()>& take) {
  // Set only after take returns, so a swallowed sharing violation leaves it false.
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
            // Closed before the error is judged, so that neither a further attempt nor the caller
            // is left with a half-opened variable.
            CloseFileIgnoringErrors(lockFile);
            // A sharing violation is an answer, not a failure: the step ends normally and is not
            // retried. Other errors go on to the retry rule.
            if (error.ErrorCode() != SharingViolationError()) throw;
          }
        });
  } catch (const KvNotAPlainFileError&) {
    throw KvNotAPlainFileError(NotAPlainFileText(shown), EINVAL);
  } catch (KvError& error) {
    // The caught error itself is changed and rethrown, so its type and code reach the caller
    // unchanged.
    error.SetMessage(WithOwnerOfRefusedLockFile(error.Message(), error.ErrorCode(), shown));
    throw;
  }
  return taken;
}

}  // namespace

std::string WithOwnerOfRefusedLockFile(const std::string& message, int error, const std::string& shownPath) {
  if (error != EACCES && error != EPERM) return message;
  posix::FileStatus status;
  if (!posix::Status(shownPath, false, status).Ok() || status.type == posix::FileType::Missing ||
      status.owner == posix::EffectiveUserId() || !PathShowsTrueOwners(shownPath))
    return message;
  std::string owner = posix::UserNameOfId(status.owner);
  // An owner without a user name is told by number, as "the user with the number 1002".
  if (owner.empty()) owner = "the user with the number " + std::to_string(status.owner);
  // A member's folder at the name (a claim this user may not look into) is
  // told as the folder it is.
  const char* what = status.type == posix::FileType::Directory ? "folder" : "file";
  return message + "\r\n\r\nThe " + what + " at that name belongs to " + owner +
         ", not to you, and may not be opened by you: ask " + owner +
         ", or the system's administrator, to delete it.";
}

bool TryLockFile(const std::string& path, FileVariable& lockFile) {
  return TryTake(path, lockFile, [&] { OpenLockFileOnce(path, lockFile); });
}

bool TryLockFileAt(int folderFd, const std::string& name, const std::string& shownPath,
                   FileVariable& lockFile) {
  return TryTake(shownPath, lockFile, [&] { TakeLockFileOnceAt(folderFd, name, shownPath, lockFile); });
}

}  // namespace kv
