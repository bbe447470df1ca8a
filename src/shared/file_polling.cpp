#include "shared/file_polling.h"

#include "platform/posix_io.h"
#include "shared/retry_policy.h"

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
  posix::FileStatus status;
  return posix::Status(name, true, status).Ok() && status.type != posix::FileType::Directory;
}

bool FolderNamePresent(const std::string& name) {
  posix::FileStatus status;
  return posix::Status(name, true, status).Ok() && status.type == posix::FileType::Directory;
}

}  // namespace kv
