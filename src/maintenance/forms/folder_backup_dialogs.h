#pragma once
// The dialogs around a folder backup: the question before an archive is
// replaced and the report of how the backup ended. The backup itself
// (maintenance/folder_backup.h) shows nothing.
#include <string>

#include "maintenance/folder_backup.h"

namespace kv {

// When an archive of that path exists, asks whether to replace it; a No
// shows that the folder has NOT been backed up. True to go on.
bool ConfirmFolderBackup(const std::string& folderName, const std::string& archivePath);

void ShowFolderBackupOutcome(const BackupOutcome& outcome, const std::string& folderName,
                             const std::string& archivePath);

// Confirm, back up and tell, on the calling thread.
BackupResult BackUpFolder(const std::string& destinationPath, const std::string& archiveName,
                          const std::string& folderDirectory, const std::string& folderName,
                          const ArchiveControl& control = {});

}  // namespace kv
