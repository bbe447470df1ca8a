#include "shared/opened_folder.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

// One open through the retrying layer: a failure that can pass is tried
// again; -1 and the last errno when it did not pass.
int OpenRetried(const std::string& shown, int& error, const std::function<posix::Result()>& open) {
  int fd = -1;
  error = 0;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().longPauseMs, [&] { return "Could not open " + shown + "."; },
        [&] {
          const posix::Result opened = open();
          if (!opened.Ok()) throw KvInOutError(posix::ErrorText(opened.error), opened.error);
          fd = static_cast<int>(opened.value);
        });
  } catch (const KvError& e) {
    error = e.ErrorCode();
  }
  return fd;
}

}  // namespace

OpenedFolder::OpenedFolder(const std::string& path) : path_(path) {
  std::string parent;
  bool noParent = false;
  SplitParentFolder(path, parent, noParent);
  if (noParent) return;
  name_ = path.substr(path.rfind('/') + 1);
  int error = 0;
  // The folders above are the user's choice and nobody else's to change;
  // only the last part lies where other members may write. Removing a
  // folder takes only the right to write and pass through the one that
  // holds it, not to read it.
  parentFd_ = OpenRetried(parent, error, [&] {
    return posix::Open(parent.empty() ? std::string("/") : parent,
                       posix::kOpenPathOnly | posix::kOpenDirectory);
  });
  if (parentFd_ < 0) return;
  fd_ = OpenRetried(path, error, [&] {
    return posix::OpenAt(parentFd_, name_, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
  });
  if (fd_ < 0) {
    goneAtOpen_ = error == ENOENT || error == ENOTDIR || error == ELOOP;
    return;
  }
  posix::FileStatus status;
  if (!posix::StatusOfDescriptor(fd_, status).Ok()) {
    // Without its identity nothing can be shown to be this folder.
    posix::Close(fd_);
    fd_ = -1;
    return;
  }
  device_ = status.device;
  inode_ = status.inode;
}

OpenedFolder::~OpenedFolder() {
  if (fd_ >= 0) posix::Close(fd_);
  if (parentFd_ >= 0) posix::Close(parentFd_);
}

OpenedFolder::Place OpenedFolder::WhereItIs() const {
  if (fd_ < 0) return Place::NotKnown;
  try {
    return IsAtItsName() ? Place::AtItsName : Place::MovedAway;
  } catch (const KvError&) {
    return Place::NotKnown;
  }
}

bool OpenedFolder::IsAtItsName() const {
  if (fd_ < 0) return false;
  const NameLook look = FreshLookUpNameAt(parentFd_, name_, path_);
  return look.IsFolder() && look.Status().device == device_ && look.Status().inode == inode_;
}

bool OpenedFolder::RemoveIfEmptyAndInPlace() const {
  if (WhereItIs() != Place::AtItsName) return false;
  // One attempt: a folder that holds anything stays (ENOTEMPTY), and a link
  // put at the name since the look is no folder to remove (ENOTDIR).
  posix::UnlinkAt(parentFd_, name_, true);
  try {
    return FreshLookUpNameAt(parentFd_, name_, path_).Absent();
  } catch (const KvError&) {
    return false;
  }
}

std::string OpenedFolder::CurrentPath() const {
  if (fd_ < 0) return path_;
  const std::string now = posix::CurrentPathOfDescriptor(fd_);
  return now.empty() ? path_ : now;
}

}  // namespace kv
