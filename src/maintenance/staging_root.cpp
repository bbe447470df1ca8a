#include "maintenance/staging_root.h"

#include <cerrno>

#include "files/file_folder_ops.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {
namespace {

[[noreturn]] void RaiseNotTheOneMade(const std::string& path) {
  throw KvFolderMovedError("The folder " + path +
                           " is no longer the one this run opened: another user has moved it away or put "
                           "something else at its name.");
}

posix::FileStatus StatusOf(const OpenedFolder& folder) {
  posix::FileStatus status;
  RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
    if (const posix::Result r = posix::StatusOfDescriptor(folder.Descriptor(), status); !r.Ok())
      throw KvInOutError("Could not look at " + folder.Path() + ": " + posix::ErrorText(r.error), r.error);
  });
  return status;
}

// Gives the opened folder mode. A share's client that makes modes up may
// refuse the change: what it shows is not what guards the folder there.
void GiveMode(const OpenedFolder& folder, unsigned mode, bool placeKeepsModes) {
  RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
    const posix::Result r = posix::ChangeModeOfDescriptor(folder.Descriptor(), mode);
    if (!r.Ok() && placeKeepsModes)
      throw KvInOutError(
          "Could not set the permissions of " + folder.Path() + ": " + posix::ErrorText(r.error), r.error);
  });
}

// Makes name in folders, where nothing may stand yet, with mode (less the
// umask, more the group's rights where folders passes them on); returns
// name.
std::string MadeIn(const OpenedFolder& folders, const std::string& name, unsigned mode) {
  folders.StopUnlessAtItsName();
  const std::string shown = folders.Path() + "/" + name;
  RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
    const posix::Result made = posix::MakeDirectoryAt(folders.Descriptor(), name, mode);
    if (made.error == EEXIST)
      throw KvFolderMovedError("The folder " + shown +
                               " could not be made: something stands at its name, which another user put "
                               "there once this run had cleared it.");
    if (!made.Ok())
      throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(made.error),
                         made.error);
  });
  return name;
}

}  // namespace

StagingRoot::StagingRoot(const OpenedFolder& folders, const std::string& name, int folderNumber,
                         Access access)
    : root_(folders, MadeIn(folders, name, access == Access::MakerOnly ? 0700 : 0777)),
      folderNumber_(folderNumber) {
  if (!root_.Opened()) RaiseNotTheOneMade(root_.Path());
  const posix::FileStatus made = StatusOf(root_);
  const posix::FileStatus ofFolders = StatusOf(folders);
  const bool keepsModes = OpenItemShowsTrueOwners(root_.Descriptor());
  // Made in a folder that passes the group's rights on, it got them. For
  // its maker alone, it keeps its group, which it passes on to what it holds.
  if (access == Access::MakerOnly) GiveMode(root_, 0700 | (made.mode & 02000), keepsModes);
  if (keepsModes) {
    // Between its making and its opening, a member may have renamed it away
    // and put a folder of theirs at its name; before its rights were taken,
    // made a name in it.
    const posix::FileStatus now = StatusOf(root_);
    if (now.owner != posix::EffectiveUserId() ||
        (access == Access::MakerOnly &&
         ((now.mode & 077) != 0 || !ListFolderEntriesAt(root_.Descriptor(), root_.Path()).empty())))
      RaiseNotTheOneMade(root_.Path());
  }
  // Data and Data_0007, as in the data tree.
  const std::string copyPath = GetFolderDirectory("", folderNumber);
  const std::string dataName = FileNameOfPath(copyPath.substr(0, copyPath.rfind('/')));
  copyName_ = FileNameOfPath(copyPath);
  root_.MakeFolderIfMissing(dataName);
  data_ = std::make_unique<OpenedFolder>(root_, dataName);
  if (!data_->Opened()) RaiseNotTheOneMade(data_->Path());
  // The rights of the data tree's folder of folders, so that the copy made
  // in it gets the group's as a folder made there does (never others'
  // writes).
  GiveMode(*data_, ofFolders.mode & ~0002u, keepsModes);
  data_->MakeFolderIfMissing(copyName_);
  OpenCopyAgain();
}

void StagingRoot::OpenCopyAgain() {
  copy_ = std::make_unique<OpenedFolder>(*data_, copyName_);
  if (!copy_->Opened()) RaiseNotTheOneMade(copy_->Path());
}

std::string StagingRoot::PathThroughIt() const { return root_.PathThroughIt(); }

std::string StagingRoot::Named(const std::string& text) const { return root_.NamedByPath(text); }

}  // namespace kv
