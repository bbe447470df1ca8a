#include "maintenance/folder_backup.h"

#include "shared/file_folder_ops.h"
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

BackupOutcome BackUpFolderToFile(const std::string& destinationPath, const std::string& archiveName,
                                 const std::string& folderDirectory, const ArchiveControl& control) {
  BackupOutcome outcome;
  try {
    DeleteFileIfPresent(folderDirectory + "/" + archiveName, true);
    if (FileExists(folderDirectory + "/" + archiveName))
      throw KvError("The old archive " + folderDirectory + "/" + archiveName +
                    " inside the folder cannot be deleted.");
    // The old archive in the destination stays until the new one is
    // complete and takes its name.
    outcome.Result =
        WriteFolderArchive(folderDirectory, destinationPath + "/" + archiveName, archiveName, control)
            ? BackupResult::Done
            : BackupResult::Cancelled;
  } catch (const std::exception& e) {
    outcome.Result = BackupResult::Failed;
    outcome.Details = e.what();
  }
  return outcome;
}

}  // namespace kv
