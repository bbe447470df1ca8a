#include "shared/file_polling.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {

bool PollUntil(const std::function<bool()>& condition) {
  const RetryPolicy policy = CurrentRetryPolicy();
  const int checks = policy.pollLimit > 0 ? policy.pollLimit : 1;
  for (int check = 1;; ++check) {
    if (condition()) return true;
    if (check >= checks) return false;
    RetryPause(policy.pollPauseMs);
  }
}

bool FileNamePresent(const std::string& name) {
  bool present = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return FileLookFailedText(name); },
      [&] {
        posix::FileStatus status;
        if (const posix::Result r = posix::Status(name, true, status); !r.Ok()) {
          // A missing name, or a folder in the path that is a file: nothing there.
          if (r.error != ENOENT && r.error != ENOTDIR) throw KvInOutError(posix::ErrorText(r.error), r.error);
          present = false;
          return;
        }
        present = status.type != posix::FileType::Directory;
      });
  return present;
}

std::string FileLookFailedText(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name;
}

bool FolderNamePresent(const std::string& name) {
  posix::FileStatus status;
  return posix::Status(name, true, status).Ok() && status.type == posix::FileType::Directory;
}

}  // namespace kv
