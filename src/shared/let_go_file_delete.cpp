/*
 * Deletes a file, given by path or by name in an open folder, waiting while another open keeps it
 * busy. The polling runs inside the retry: EBUSY is polled, unexpected errors are thrown to the
 * retry layer, and a file still busy is reported as an outcome.
 */
#include "shared/let_go_file_delete.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {

namespace {

// A negative folderFd takes name as a path.
LetGoDelete DeleteLetGo(int folderFd, const std::string& name, const std::string& failureText) {
  LetGoDelete outcome = LetGoDelete::Deleted;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return failureText; },
      [&] {
        int error = 0;
        PollUntil([&] {
          error = (folderFd < 0 ? posix::Unlink(name) : posix::UnlinkAt(folderFd, name, false)).error;
          // Anything but EBUSY ends the polling at once, success and ENOENT included.
          return error != EBUSY;
        });
        switch (error) {
          case 0:
            outcome = LetGoDelete::Deleted;
            return;
          case ENOENT:
            outcome = LetGoDelete::Absent;
            return;
          case EBUSY:
            // Returning normally here keeps the retry layer from repeating the whole wait.
            outcome = LetGoDelete::KeptByHolder;
            return;
          default:
            throw KvInOutError(posix::ErrorText(error), error);
        }
      });
  return outcome;
}

}  // namespace

LetGoDelete DeleteFileLetGo(const std::string& path, const std::string& failureText) {
  return DeleteLetGo(-1, path, failureText);
}

LetGoDelete DeleteFileLetGoAt(int folderFd, const std::string& name, const std::string& failureText) {
  return DeleteLetGo(folderFd, name, failureText);
}

}  // namespace kv
