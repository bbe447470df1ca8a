#include "shared/file_polling.h"

#include <cerrno>

#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

[[noreturn]] void RaiseLookFailure(const std::string& name, int error) {
  try {
    throw KvInOutError(posix::ErrorText(error), error);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(FileLookFailedText(name)));
    throw;
  }
}

bool LookUp(const std::string& shownName, const std::function<posix::Result(posix::FileStatus&)>& look,
            posix::FileStatus& status) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int failures = 0;;) {
    const posix::Result r = look(status);
    if (r.Ok()) return status.type != posix::FileType::Missing;
    const LookFailure failure = ClassifyLookFailure(r.error);
    if (failure == LookFailure::Absent) {
      status = posix::FileStatus{};
      return false;
    }
    ++failures;
    if (failure == LookFailure::Lasting || failures >= policy.attempts || RetryStopRequested())
      RaiseLookFailure(shownName, r.error);
    RetryPause(policy.shortPauseMs);
  }
}

}  // namespace

bool PollUntil(const std::function<bool()>& condition) {
  const RetryPolicy policy = CurrentRetryPolicy();
  const int checks = policy.pollLimit > 0 ? policy.pollLimit : 1;
  for (int check = 1;; ++check) {
    if (condition()) return true;
    if (check >= checks) return false;
    RetryPause(policy.pollPauseMs);
  }
}

LookFailure ClassifyLookFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:  // a part of the path is a plain file
    case ENAMETOOLONG:
    case ELOOP:
      return LookFailure::Absent;
    // A network share that is slow, was remounted or lost its server for a
    // moment; a call interrupted.
    case EIO:
    case ESTALE:
    case ETIMEDOUT:
    case EAGAIN:
    case EINTR:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case ENOLINK:
      return LookFailure::Passing;
    default:
      return LookFailure::Lasting;
  }
}

bool LookUpName(const std::string& name, bool followLinks, posix::FileStatus& status) {
  return LookUp(
      name, [&](posix::FileStatus& s) { return posix::Status(name, followLinks, s); }, status);
}

bool LookUpNameAt(int folderFd, const std::string& name, const std::string& shownName,
                  posix::FileStatus& status) {
  return LookUp(
      shownName, [&](posix::FileStatus& s) { return posix::StatusAt(folderFd, name, false, s); }, status);
}

bool FileNamePresent(const std::string& name) {
  posix::FileStatus status;
  return LookUpName(name, true, status) && status.type != posix::FileType::Directory;
}

bool FolderNamePresent(const std::string& name) {
  posix::FileStatus status;
  return LookUpName(name, true, status) && status.type == posix::FileType::Directory;
}

bool EntryNamePresent(const std::string& name) {
  posix::FileStatus status;
  return LookUpName(name, false, status);
}

std::string FileLookFailedText(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name;
}

}  // namespace kv
