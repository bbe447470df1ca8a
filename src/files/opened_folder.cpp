#include "files/opened_folder.h"

#include <cerrno>
#include <vector>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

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

bool IsFolderAsJustMade(int fd) {
  posix::FileStatus status;
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::StatusOfDescriptor(fd, status).Ok() || status.type != posix::FileType::Directory) return false;
  if (OpenItemShowsTrueOwners(fd) && status.owner != posix::EffectiveUserId()) return false;
  return posix::ListDirectoryOfDescriptor(fd, entries).Ok() && entries.empty();
}

std::string OpenedFolder::WhyNotOpened() const {
  if (RefusedForRights(openError_))
    return "this user has no right to open it or a folder on the way (" + posix::ErrorText(openError_) + ").";
  if (goneAtOpen_ || openError_ == ENOENT || openError_ == ENOTDIR || openError_ == ELOOP)
    return "it is missing, or a link or a file stands at its name or at a folder's on the way, which is not "
           "followed.";
  return posix::ErrorText(openError_) + ".";
}

OpenedFolder::OpenedFolder(const std::string& path) : path_(path) {
  int error = 0;
  if (posix::IsPathThroughDescriptor(path)) {
    // A folder this process holds open already, whatever its name now: it
    // is opened again as "." within itself, and so stays at its name.
    name_ = ".";
    parentFd_ = OpenRetried(path, error,
                            [&] { return posix::Open(path, posix::kOpenPathOnly | posix::kOpenDirectory); });
    if (parentFd_ >= 0) OpenLastPart(error);
    return;
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string parent;
  bool noParent = false;
  SplitParentFolder(trimmed, parent, noParent);
  name_ = trimmed.substr(trimmed.rfind('/') + 1);
  if (name_.empty() || name_ == "." || name_ == "..") return;
  // A bare name lies in the current folder.
  if (noParent) parent = ".";
  // The folders above are the user's choice and nobody else's to change;
  // only the last part lies where other members may write. Removing a
  // folder takes only the right to write and pass through the one that
  // holds it, not to read it.
  parentFd_ = OpenRetried(parent, error, [&] {
    return posix::Open(parent.empty() ? std::string("/") : parent,
                       posix::kOpenPathOnly | posix::kOpenDirectory);
  });
  if (parentFd_ < 0) {
    openError_ = error != 0 ? error : EIO;
    return;
  }
  OpenLastPart(error);
}

OpenedFolder::OpenedFolder(const OpenedFolder& within, const std::string& relativePath)
    : within_(&within), relativePath_(relativePath), path_(within.Path() + "/" + relativePath) {
  // Beneath a folder gone from its name, this one is gone from its own.
  if (!within.Opened()) {
    goneAtOpen_ = within.OpenFailedForMove();
    openError_ = within.OpenError();
    return;
  }
  const std::size_t slash = relativePath.rfind('/');
  name_ = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
  int error = 0;
  parentFd_ = OpenRetried(path_, error, [&] {
    return slash == std::string::npos
               ? posix::OpenAt(within.Descriptor(), ".", posix::kOpenPathOnly | posix::kOpenDirectory)
               : posix::OpenBeneath(within.Descriptor(), relativePath.substr(0, slash),
                                    posix::kOpenPathOnly | posix::kOpenDirectory);
  });
  if (parentFd_ < 0) {
    goneAtOpen_ = error == ENOENT || error == ENOTDIR || error == ELOOP;
    openError_ = error != 0 ? error : EIO;
    return;
  }
  OpenLastPart(error);
}

void OpenedFolder::OpenLastPart(int error) {
  // Only a place to reach names from: a readable open of a folder makes a
  // share's client (smbnetfs) fetch the folder's whole listing, which only
  // a listing or a flush needs, and those open it anew readable for
  // themselves. Opened so, a link at the name is opened itself, and the
  // look below tells it.
  fd_ = OpenRetried(path_, error, [&] {
    return posix::OpenAt(parentFd_, name_, posix::kOpenPathOnly | posix::kOpenNoFollow);
  });
  if (fd_ < 0) {
    goneAtOpen_ = error == ENOENT || error == ENOTDIR || error == ELOOP;
    openError_ = error != 0 ? error : EIO;
    return;
  }
  posix::FileStatus status;
  bool known = false;
  try {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      if (const posix::Result r = posix::StatusOfDescriptor(fd_, status); !r.Ok())
        throw KvInOutError("Could not look at " + path_ + ": " + posix::ErrorText(r.error), r.error);
    });
    known = true;
  } catch (const KvError&) {
  }
  if (!known) {
    // Without its identity nothing can be shown to be this folder.
    posix::Close(fd_);
    fd_ = -1;
    openError_ = EIO;
    return;
  }
  if (status.type != posix::FileType::Directory) {
    // As an open of a folder with no link followed tells a link or a file.
    posix::Close(fd_);
    fd_ = -1;
    openError_ = ENOTDIR;
    goneAtOpen_ = true;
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
  if (within_ != nullptr) {
    if (!within_->IsAtItsName()) return false;
    // Every part below the folder it lies in must still lead to it: a
    // member may have swapped a folder on the way rather than the last.
    const posix::Result now = posix::OpenBeneath(within_->Descriptor(), relativePath_,
                                                 posix::kOpenPathOnly | posix::kOpenDirectory);
    if (!now.Ok()) {
      if (now.error == ENOENT || now.error == ENOTDIR || now.error == ELOOP) return false;
      throw KvInOutError("Could not look at " + path_ + ": " + posix::ErrorText(now.error), now.error);
    }
    posix::FileStatus status;
    const posix::Result looked = posix::StatusOfDescriptor(static_cast<int>(now.value), status);
    posix::Close(static_cast<int>(now.value));
    if (!looked.Ok())
      throw KvInOutError("Could not look at " + path_ + ": " + posix::ErrorText(looked.error), looked.error);
    if (status.device != device_ || status.inode != inode_) return false;
  }
  const NameLook look = FreshLookUpNameAt(parentFd_, name_, path_);
  return look.IsFolder() && look.Status().device == device_ && look.Status().inode == inode_;
}

void OpenedFolder::StopUnlessAtItsName() const {
  if (fd_ < 0) RaiseNotOpened();
  if (IsAtItsName()) return;
  std::string text = "The folder " + path_ +
                     " is no longer the one this run opened: another user has moved it away or put something "
                     "else at its name.";
  // Where it went, as far as this computer can tell: a folder gone from
  // this process's view of the file systems (deleted, or moved off the
  // mount) has no path to tell.
  const std::string now = fd_ >= 0 ? posix::CurrentPathOfDescriptor(fd_) : std::string();
  if (now.empty())
    text += "  Where it lies now cannot be told here.";
  else if (now != path_)
    text += "  It now lies at " + now + ".";
  throw KvFolderMovedError(text);
}

// Raised as a move is, with no error code: what the callers tell of it is
// this text, never an errno's.
void OpenedFolder::RaiseNotOpened() const {
  const std::string notOpened = "The folder " + path_ + " could not be opened: ";
  // Below a folder that was not opened itself, its own reason is told.
  if (parentFd_ < 0 || !goneAtOpen_) throw KvFolderMovedError(notOpened + WhyNotOpened());
  const NameLook look = LookUpNameAt(parentFd_, name_, path_);
  if (look.Absent()) throw KvFolderMovedError(notOpened + "nothing stands at its name.");
  const posix::FileType type = look.Status().type;
  std::string text =
      notOpened + (type == posix::FileType::Link      ? "a link stands at its name, which is not followed."
                   : type == posix::FileType::Regular ? "a file stands at its name."
                   : type == posix::FileType::Directory
                       ? "another folder stands at its name now."
                       : "something other than a folder stands at its name.");
  if (type != posix::FileType::Directory && OpenItemShowsTrueOwners(parentFd_)) {
    const std::string owner = posix::UserNameOfId(look.Status().owner);
    text += "  It belongs to " +
            (owner.empty() ? "the user numbered " + std::to_string(look.Status().owner) : owner) + ".";
  }
  throw KvFolderMovedError(text);
}

void OpenedFolder::MakeFolderIfMissing(const std::string& name, unsigned mode) const {
  const std::string shown = path_ + "/" + name;
  if (fd_ < 0)
    throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(ENOENT), ENOENT);
  RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
    const posix::Result made = posix::MakeDirectoryAt(fd_, name, mode);
    if (made.Ok()) return;
    if (made.error != EEXIST)
      throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(made.error),
                         made.error);
    const NameLook look = LookUpNameAt(fd_, name, shown);
    if (look.IsFolder()) return;
    // A name taken meanwhile by something else than a folder stays as it is.
    const int error = look.Present() && look.Status().type == posix::FileType::Link ? ELOOP : ENOTDIR;
    throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(error), error);
  });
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

std::string OpenedFolder::PathThroughIt() const { return posix::PathThroughDescriptor(fd_); }

std::string OpenedFolder::NamedByPath(const std::string& text) const {
  if (fd_ < 0) return text;
  return ReplaceUntilStable(text, PathThroughIt() + "/", path_ + "/", kReplaceAll);
}

std::string OpenedFolder::CurrentPath() const {
  if (fd_ < 0) return path_;
  const std::string now = posix::CurrentPathOfDescriptor(fd_);
  return now.empty() ? path_ : now;
}

}  // namespace kv
