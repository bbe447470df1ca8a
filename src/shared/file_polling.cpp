/*
 * Answers whether a name exists and waits for a condition within a limit. The looks end in a posix
 * status call whose result becomes Found, NotFound or a raised KvInOutError, so a failure is not
 * mistaken for an absent file. All but LookUpNameOnce go through LookUp, which retries as the
 * current policy allows.
 */
#include "shared/file_polling.h"

#include <cerrno>

#include "shared/call_failure.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

[[noreturn]] void RaiseLookFailure(const std::string& name, int error) {
  try {
    // Thrown and caught at once so that the message is completed while the exception is being
    // handled. The bare rethrow keeps the same object, with its KvInOutError type and errno.
    throw KvInOutError(posix::ErrorText(error), error);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(FileLookFailedText(name)));
    throw;
  }
}

NameLook LookUp(const std::string& shownName, const std::function<posix::Result(posix::FileStatus&)>& look) {
  for (int failures = 0;;) {
    posix::FileStatus status;
    const posix::Result r = look(status);
    // A successful call can still report a missing name through the status type, so both must be
    // checked.
    if (r.Ok())
      return status.type == posix::FileType::Missing ? NameLook::NotFound() : NameLook::Found(status);
    const CallFailure failure = ClassifyCallFailure(r.error);
    if (LookTakesAsAbsent(failure)) return NameLook::NotFound();
    // Asked only here: most looks answer at once, and a backup makes tens of
    // thousands of them.
    const RetryPolicy policy = CurrentRetryPolicy();
    ++failures;
    // Raises at once for an error that waiting will not cure, on the last attempt, or when a stop
    // is requested. With 3 attempts, the third failure raises after two pauses.
    if (!LookRetries(failure) || failures >= policy.attempts || RetryStopRequested())
      RaiseLookFailure(shownName, r.error);
    RetryPause(policy.shortPauseMs);
  }
}

}  // namespace

bool PollUntil(const std::function<bool()>& condition) {
  const RetryPolicy policy = CurrentRetryPolicy();
  // A limit of zero or less still gives one check, so a condition that already holds is always
  // noticed.
  const int checks = policy.pollLimit > 0 ? policy.pollLimit : 1;
  for (int check = 1;; ++check) {
    if (condition()) return true;
    if (check >= checks) return false;
    RetryPause(policy.pollPauseMs);
  }
}

NameLook LookUpName(const std::string& name, bool followLinks) {
  return LookUp(name, [&](posix::FileStatus& s) { return posix::Status(name, followLinks, s); });
}

// Makes a single attempt: even an error that could pass is raised without a pause.
NameLook LookUpNameOnce(const std::string& name, bool followLinks) {
  posix::FileStatus status;
  const posix::Result r = posix::Status(name, followLinks, status);
  if (r.Ok()) return status.type == posix::FileType::Missing ? NameLook::NotFound() : NameLook::Found(status);
  if (LookTakesAsAbsent(ClassifyCallFailure(r.error))) return NameLook::NotFound();
  RaiseLookFailure(name, r.error);
}

// The name is resolved against the open folder, while shownName serves only for the error text.
NameLook LookUpNameAt(int folderFd, const std::string& name, const std::string& shownName) {
  return LookUp(shownName, [&](posix::FileStatus& s) { return posix::StatusAt(folderFd, name, false, s); });
}

NameLook FileNamePresent(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  // A folder at the name answers NotFound. Links are followed, so a link to a file counts as
  // present and a link to nothing does not.
  return look.IsFolder() ? NameLook::NotFound() : look;
}

NameLook FolderNamePresent(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  return look.IsFolder() ? look : NameLook::NotFound();
}

NameLook EntryNamePresent(const std::string& name) { return LookUpName(name, false); }

std::string FileLookFailedText(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name;
}

}  // namespace kv
