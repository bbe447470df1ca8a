#include "setup/setup_file_routines.h"

#include <cerrno>
#include <fstream>

#include "files/call_failure.h"
#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "store/folder_swap.h"

namespace kv {

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

std::string NotCopiedText(const std::string& sourceFolder, const std::string& destFolder,
                          const std::string& fileName) {
  return "The file " + fileName + " could not be copied from " + sourceFolder + " to " + destFolder + ".";
}

// The message of a copy that failed, with the reason the last try gave.
void ShowNotCopied(const std::string& sourceFolder, const std::string& destFolder,
                   const std::string& fileName, const KvError& failure) {
  ShowErrorMessage(NotCopiedText(sourceFolder, destFolder, fileName) + "\r\n\r\n" + failure.Message());
}

}  // namespace

bool CopyNamedFileIntoFolderWithRetries(const std::string& sourceFolder, const OpenedFolder& destFolder,
                                        const std::string& fileName, unsigned mode) {
  try {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      CopyFileIntoOpenedFolder(PathInFolder(sourceFolder, fileName), destFolder, fileName, mode);
    });
    return true;
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError& e) {
    ShowNotCopied(sourceFolder, destFolder.Path(), fileName, e);
  }
  return false;
}

bool CopyNamedFileIntoFolderWithRetries(const OpenedFolder& sourceFolder, const OpenedFolder& destFolder,
                                        const std::string& fileName, unsigned mode) {
  try {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      CopyFileBetweenOpenedFolders(sourceFolder, fileName, destFolder, fileName, mode);
    });
    return true;
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError& e) {
    ShowNotCopied(sourceFolder.Path(), destFolder.Path(), fileName, e);
  }
  return false;
}

void CopyFileBetweenOpenedFoldersWithRetries(const OpenedFolder& from, const std::string& sourceName,
                                             const OpenedFolder& to, const std::string& destName,
                                             unsigned mode) {
  try {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs,
                             [&] { CopyFileBetweenOpenedFolders(from, sourceName, to, destName, mode); });
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails("An error occurred while attempting to copy " +
                                        PathInFolder(from.Path(), sourceName) + " to " +
                                        PathInFolder(to.Path(), destName) + "."));
    throw;
  }
}

namespace {

// A link in a tree to copy: what it points at may lie anywhere, so it is
// neither followed nor copied, and the copy is not whole.
KvInOutError LinkNotCopied(const std::string& path) {
  return KvInOutError(path + " is a link, which is not copied: what it points at may lie outside the folder.",
                      ELOOP);
}

}  // namespace

bool CopyFolderTreeBetweenOpenedFolders(const OpenedFolder& from, const OpenedFolder& to, unsigned mode) {
  FolderTreeCopy how;
  how.Mode = mode;
  how.Attempts = 2;
  how.NotCopied = [](FolderTreeCopy::What what, const std::string& fromFolder, const std::string& toFolder,
                     const std::string& name, const KvError* failure) {
    switch (what) {
      case FolderTreeCopy::What::Listing:
        return;
      case FolderTreeCopy::What::Link:
        ShowNotCopied(fromFolder, toFolder, name, LinkNotCopied(PathInFolder(fromFolder, name)));
        return;
      case FolderTreeCopy::What::File:
        ShowNotCopied(fromFolder, toFolder, name, *failure);
        return;
      case FolderTreeCopy::What::Folder:
        ShowErrorMessage("Could not create directory " + name + ".");
        return;
    }
  };
  return CopyFolderTreeBetweenOpenedFolders(from, to, how);
}

namespace {

// A folder rename's own answers that waiting cannot mend: the name is taken,
// the folder is gone, or the file system cannot move it so. Any other goes
// by the file layer's rule.
bool RenameFailureCanPass(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
    case ENOENT:
    case EINVAL:
    case EXDEV:
    case ENOTSUP:
      return false;
    default:
      return ClassifyCallFailure(error) == CallFailure::Passing;
  }
}

}  // namespace

void RenameFolderWithRetries(const OpenedFolder& folder, const std::string& oldName,
                             const std::string& newName) {
  const std::string oldPath = PathInFolder(folder.Path(), oldName);
  const std::string newPath = PathInFolder(folder.Path(), newName);
  const std::string text = "Could not rename the directory " + oldPath + " to " + newPath;
  const RetryPolicy policy = CurrentRetryPolicy();
  folder.StopUnlessAtItsName();
  const int fd = folder.Descriptor();
  const NameLook look = LookUpNameAt(fd, oldName, oldPath);
  if (!look.IsFolder()) throw KvInOutError(text, ENOENT);
  const posix::FileStatus moving = look.Status();
  // Looked at once: the loops below try again.
  const auto moved = [&] {
    const posix::FileStatus there = LookUpNameOnceAt(fd, newName, newPath).Status();
    return there.type == posix::FileType::Directory && there.device == moving.device &&
           there.inode == moving.inode;
  };
  for (int attempt = 1;; ++attempt) {
    folder.StopUnlessAtItsName();
    // RenameNoReplaceAt never lands on an existing name, an empty folder included.
    const posix::Result r = posix::RenameNoReplaceAt(fd, oldName, fd, newName);
    if (r.Ok()) break;
    // Setup alone renames here: an empty claim at the new name is what a
    // rename of an earlier run that was cut short left. It goes, and the
    // rename is tried again (a folder filled meanwhile is not removed).
    if (r.error == EEXIST && attempt == 1 && posix::IsFolderRenameClaimAt(fd, newName) &&
        posix::UnlinkAt(fd, newName, true).Ok())
      continue;
    // A try whose success was reported as a failure leaves the folder moved.
    if (moved()) return;
    if (!RenameFailureCanPass(r.error) || attempt >= policy.attempts || RetryStopRequested())
      throw KvInOutError(text, r.error);
    RetryPause(policy.shortPauseMs);
  }
  // A network drive may acknowledge a rename it never carries out.
  for (int poll = 1;; ++poll) {
    if (moved()) return;
    if (poll >= policy.pollLimit) throw KvInOutError(text, EIO);
    RetryPause(policy.pollPauseMs);
  }
}

std::string ReadProgramLocationFromRegistry(std::string_view maker, std::string_view appTitle) {
  const std::string fileName = ProgramLocationFileName(maker, appTitle);
  if (fileName.empty()) return {};
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (AsciiUpperCase(line.substr(0, equals)) == "LOCATION") return line.substr(equals + 1);
  }
  return {};
}

}  // namespace kv
