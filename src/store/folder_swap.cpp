#include "store/folder_swap.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const std::string& name, const posix::FileStatus& folder) {
  if (!NameHoldsFolder(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

}  // namespace

posix::FileStatus FolderStatus(const std::string& folder) {
  const NameLook look = LookUpName(folder, false);
  if (look.Absent()) throw KvInOutError("The folder " + folder + " does not exist.", ENOENT);
  return look.Status();
}

bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder) {
  // Looked at once: the callers' retries try again.
  const NameLook look = LookUpNameOnce(name, false);
  const posix::FileStatus& there = look.Status();
  return there.type == posix::FileType::Directory && there.device == folder.device &&
         there.inode == folder.inode;
}

void RenameFolderConfirmed(const std::string& from, const std::string& to) {
  const posix::FileStatus moving = FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + to + "."; },
      [&] {
        if (NameHoldsFolder(to, moving)) return;  // an earlier try did it after all
        if (posix::Result r = posix::RenameNoReplace(from, to); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        ConfirmFolderAt(to, moving);
      });
}

std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const posix::FileStatus complete = FolderStatus(upgraded);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        // Exchanging again after an exchange that was made would undo it.
        if (NameHoldsFolder(live, complete)) return;
        posix::Result r = posix::RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(live, complete);
        }
      });
  if (!twoSteps) return upgraded;
  // Between these two renames the folder is missing; FinishInterruptedFolderSwap
  // finishes the swap from the complete copy.
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  RenameFolderConfirmed(live, replaced);
  RenameFolderConfirmed(upgraded, live);
  return replaced;
}

void FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  if (EntryNamePresent(live).Absent()) {
    if (EntryNamePresent(upgraded).Present())
      RenameFolderConfirmed(upgraded, live);
    else if (EntryNamePresent(replaced).Present())
      RenameFolderConfirmed(replaced, live);
  }
  // With the folder in place, what is left is either a copy that was never
  // swapped in or the old folder after the swap: neither is needed.
  if (EntryNamePresent(upgraded).Present()) DeleteFolderTree(upgraded);
  if (EntryNamePresent(replaced).Present()) DeleteFolderTree(replaced);
}

}  // namespace kv
