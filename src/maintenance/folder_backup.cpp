#include "maintenance/folder_backup.h"

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"

namespace kv {

std::string BackupArchiveName(int dataVersion) { return "Oru" + std::to_string(dataVersion) + ".MORVANE"; }

std::string WithArchiveName(const std::string& text, const std::string& archiveName) {
  return ReplaceUntilStable(text, "OruXY.Morvane", archiveName, kReplaceAll | kIgnoreCase);
}

std::string DefaultBackupDestination(const std::string& dataRoot, const std::string& folderName) {
  return BackupsFolderPath(dataRoot) + "/" + SanitizeFileName(folderName, true);
}

namespace {

// A look that fails raises rather than answering "not the same": the answer
// decides whether the archive inside the folder, perhaps the only one, is
// deleted before the new one is written.
bool IsSameFolder(const std::string& first, const std::string& second) {
  const NameLook a = LookUpName(first, true);
  if (a.Absent()) return false;
  const NameLook b = LookUpName(second, true);
  return b.Present() && a.Status().device == b.Status().device && a.Status().inode == b.Status().inode;
}

}  // namespace

BackupOutcome BackUpFolderToFile(const std::string& destinationPath, const std::string& archiveName,
                                 const std::string& folderDirectory, const ArchiveControl& control) {
  BackupOutcome outcome;
  try {
    // With the folder itself as destination, the archive inside it is the
    // one the new archive replaces when complete: it stays until then.
    if (!IsSameFolder(destinationPath, folderDirectory)) {
      DeleteFileIfPresent(folderDirectory + "/" + archiveName, true);
      if (FileExists(folderDirectory + "/" + archiveName).Present())
        throw KvError("The old archive " + folderDirectory + "/" + archiveName +
                      " inside the folder cannot be deleted.");
    }
    // The old archive in the destination stays until the new one is
    // complete and takes its name.
    ArchiveWriteOptions options;
    options.SkipName = archiveName;
    outcome.Result =
        WriteFolderArchive(folderDirectory, destinationPath + "/" + archiveName, options, control)
            ? BackupResult::Done
            : BackupResult::Cancelled;
  } catch (const std::exception& e) {
    outcome.Result = BackupResult::Failed;
    outcome.Details = e.what();
  }
  return outcome;
}

}  // namespace kv
