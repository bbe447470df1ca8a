#include "maintenance/folder_backup.h"

#include <cerrno>
#include <memory>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/save_in_opened_folder.h"
#include "maintenance/folder_the_user_named.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {

std::string BackupArchiveName(int dataVersion) { return "Oru" + std::to_string(dataVersion) + ".MORVANE"; }

std::string WithArchiveName(const std::string& text, const std::string& archiveName) {
  return ReplaceUntilStable(text, "OruXY.Morvane", archiveName, kReplaceAll | kIgnoreCase);
}

std::string DefaultBackupDestination(const std::string& dataRoot, const std::string& folderName) {
  return BackupsFolderPath(dataRoot) + "/" + SanitizeFileName(folderName, true);
}

namespace {

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FolderAbove(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The data root of the folder of the data tree at folderDirectory
// (<root>/Data/Data_0007); empty for a folder that lies in no folder of
// folders.
std::string DataRootOf(const std::string& folderDirectory) {
  static const std::string foldersName = FileNameOfPath(FolderAbove(GetFolderDirectory("/", 1)));
  const std::string folders = FolderAbove(folderDirectory);
  if (folders.empty() || FileNameOfPath(folders) != foldersName) return {};
  return FolderAbove(folders);
}

// The folder to back up, opened once. A folder of the data tree is reached
// from the data root with no link followed at any part: every member may
// write Data and the folder, and a link put at either name would have the
// backup read another user's files into an archive the shop can read. Any
// other folder (one of the user's own) by its path, its last part with no
// link followed.
class FolderToBackUp {
 public:
  explicit FolderToBackUp(const std::string& folderDirectory) : dataRoot_(DataRootOf(folderDirectory)) {
    if (!dataRoot_.empty()) {
      jobFolder_ = std::make_unique<const OpenedJobFolder>(folderDirectory);
      return;
    }
    own_ = std::make_unique<const OpenedFolder>(folderDirectory);
    if (!own_->Opened())
      throw KvInOutError("The folder " + folderDirectory + " could not be opened: " + own_->WhyNotOpened(),
                         own_->OpenError());
  }
  const OpenedFolder& Folder() const { return jobFolder_ ? jobFolder_->Folder() : *own_; }
  // The data root the folder lies in; empty for none.
  const std::string& DataRoot() const { return dataRoot_; }

 private:
  std::string dataRoot_;
  std::unique_ptr<const OpenedJobFolder> jobFolder_;
  std::unique_ptr<const OpenedFolder> own_;
};

// The destination, opened once. Below the data root (Backups, the default)
// it is reached from the system folder as opened with no link followed at
// any part, since every member may write the system folder and Backups;
// elsewhere (a folder the user chose) where its links lead, that folder's
// last part with no link followed.
class BackupDestination {
 public:
  BackupDestination(const std::string& destinationPath, const std::string& dataRoot) {
    const std::string path = Trimmed(destinationPath);
    const std::string root = Trimmed(dataRoot);
    if (!root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size() + 1, root + "/") == 0) {
      system_ = std::make_unique<const OpenedFolder>(root);
      folder_ = std::make_unique<const OpenedFolder>(*system_, path.substr(root.size() + 1));
    } else {
      folder_ = std::make_unique<const OpenedFolder>(FolderTheUserNamed(path));
    }
  }
  const OpenedFolder& Folder() const { return *folder_; }

 private:
  std::unique_ptr<const OpenedFolder> system_;
  std::unique_ptr<const OpenedFolder> folder_;
};

posix::FileStatus StatusOf(const OpenedFolder& folder) {
  posix::FileStatus status;
  RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
    if (const posix::Result r = posix::StatusOfDescriptor(folder.Descriptor(), status); !r.Ok())
      throw KvInOutError("Could not look at " + folder.Path() + ": " + posix::ErrorText(r.error), r.error);
  });
  return status;
}

// Whether the two folders as opened are one. A look that fails raises
// rather than answering "not the same": the answer decides whether the
// archive inside the folder, perhaps the only one, is deleted before the new
// one is written.
bool IsSameFolder(const OpenedFolder& first, const OpenedFolder& second) {
  if (!first.Opened() || !second.Opened()) return false;
  const posix::FileStatus a = StatusOf(first);
  const posix::FileStatus b = StatusOf(second);
  return a.device == b.device && a.inode == b.inode;
}

// Backups in the system folder as opened, made where missing; never
// through a link at its name.
std::unique_ptr<const OpenedFolder> OpenBackupsFolder(const OpenedFolder& system) {
  const std::string name = FileNameOfPath(BackupsFolderPath(""));
  system.MakeFolderIfMissing(name);
  auto backups = std::make_unique<const OpenedFolder>(system, name);
  if (!backups->Opened())
    throw KvInOutError("The folder " + backups->Path() + " could not be opened: " + backups->WhyNotOpened(),
                       backups->OpenError());
  return backups;
}

}  // namespace

bool MakeDefaultBackupDestination(const std::string& dataRoot, const std::string& folderName) {
  const OpenedFolder system(dataRoot);
  if (!system.Opened())
    throw KvInOutError("The folder " + dataRoot + " could not be opened: " + system.WhyNotOpened(),
                       system.OpenError());
  const std::unique_ptr<const OpenedFolder> backups = OpenBackupsFolder(system);
  const std::string name = SanitizeFileName(folderName, true);
  const std::string shown = backups->Path() + "/" + name;
  bool made = false;
  RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
    const posix::Result r = posix::MakeDirectoryAt(backups->Descriptor(), name);
    if (r.Ok()) {
      made = true;
      return;
    }
    if (r.error != EEXIST)
      throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(r.error), r.error);
  });
  // Reopened through Backups as opened: what stands at the name must be a
  // folder, never a link or a file another member put there.
  const OpenedFolder destination(*backups, name);
  if (!destination.Opened())
    throw KvInOutError("The folder " + shown + " could not be opened: " + destination.WhyNotOpened(),
                       destination.OpenError());
  return made;
}

void RemoveDefaultBackupDestinationIfEmpty(const std::string& dataRoot, const std::string& folderName) {
  const OpenedFolder system(dataRoot);
  if (!system.Opened()) return;
  const OpenedFolder backups(system, FileNameOfPath(BackupsFolderPath("")));
  if (!backups.Opened()) return;
  // A link or a file at the name is no folder to open, and stays.
  const OpenedFolder destination(backups, SanitizeFileName(folderName, true));
  if (destination.Opened()) destination.RemoveIfEmptyAndInPlace();
}

BackupOutcome BackUpFolderToFile(const std::string& destinationPath, const std::string& archiveName,
                                 const std::string& folderDirectory, const ArchiveControl& control) {
  BackupOutcome outcome;
  try {
    const FolderToBackUp folder(folderDirectory);
    const BackupDestination destination(destinationPath, folder.DataRoot());
    // With the folder itself as destination, the archive inside it is the
    // one the new archive replaces when complete: it stays until then.
    if (!IsSameFolder(destination.Folder(), folder.Folder())) {
      // Deleted in the folder as opened, whatever now stands at its name.
      const OpenedFolder& opened = folder.Folder();
      DeleteFileInFolderAt(opened.Descriptor(), opened.Path(), archiveName);
      if (LookUpNameAt(opened.Descriptor(), archiveName, opened.Path() + "/" + archiveName).Present())
        throw KvError("The old archive " + opened.Path() + "/" + archiveName +
                      " inside the folder cannot be deleted.");
    }
    // The old archive in the destination stays until the new one is
    // complete and takes its name.
    ArchiveWriteOptions options;
    options.SkipName = archiveName;
    outcome.Result = WriteFolderArchive(folder.Folder(), destination.Folder(), archiveName, options, control)
                         ? BackupResult::Done
                         : BackupResult::Cancelled;
  } catch (const std::exception& e) {
    outcome.Result = BackupResult::Failed;
    outcome.Details = e.what();
  }
  return outcome;
}

}  // namespace kv
