/*
 * Deletes one file, by path or by name within an open folder, through a shared routine of two
 * nested loops: the inner poll repeats the unlink while it answers EBUSY, and the outer retry sees
 * only the failures that are thrown.
 */
#include "files/let_go_file_delete.h"

#include <cerrno>
#include <functional>

#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// unlink deletes the file and answers its errno.
LetGoDelete DeleteLetGo(const std::function<int()>& unlink, const std::string& failureText) {
  LetGoDelete outcome = LetGoDelete::Deleted;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return failureText; },
      [&] {
        int error = 0;
        // The last answer stays in error after the poll ends, so a hold that outlasts it reaches
        // the switch below as EBUSY.
        PollUntil([&] {
          error = unlink();
          return error != EBUSY;
        });
        switch (error) {
          case 0:
            outcome = LetGoDelete::Deleted;
            return;
          case ENOENT:
            outcome = LetGoDelete::Absent;
            return;
          // Returned rather than thrown, so the outer retry does not start another round of
          // polling.
          case EBUSY:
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
  return DeleteLetGo([&] { return posix::Unlink(path).error; }, failureText);
}

LetGoDelete DeleteFileLetGoAt(int folderFd, const std::string& name, const std::string& failureText) {
  return DeleteLetGo([&] { return posix::UnlinkAt(folderFd, name, false).error; }, failureText);
}

}  // namespace kv
