#pragma once
// The backup of one folder of the data tree to a zip archive
// (folder_archive.h) named after the data version of the system that made
// it: "Oru" + version + ".MORVANE", so Oru172.MORVANE; the restore learns the
// version from that name alone. By default the archive goes to
// <root>/Backups/<folder name made safe for a file name>.
//
// The backup is split so that a form can run the long part off the GUI
// thread: ConfirmFolderBackup asks its questions first, BackUpFolderToFile
// writes the archive and only answers with an outcome, ShowFolderBackupOutcome
// tells the user. BackUpFolder runs all three in a row.
//
// The folder's job files are never changed; only an archive of the same name
// lying inside the folder is deleted, so that no archive ever holds an older
// one. The archive is written under a temporary name and takes its name when
// complete: a failed or cancelled backup leaves the archive from before.
#include <string>

#include "maintenance/folder_archive.h"

namespace kv {

// "Oru172.MORVANE" for data version 172.
std::string BackupArchiveName(int dataVersion);

// Every "OruXY.Morvane" of an instruction text, without regard to case,
// becomes the archive name.
std::string WithArchiveName(const std::string& text, const std::string& archiveName);

// <root>/Backups/<SanitizeFileName(folderName)>.
std::string DefaultBackupDestination(const std::string& dataRoot, const std::string& folderName);

// When an archive of that path exists, asks whether to replace it; a No
// shows that the folder has NOT been backed up. True to go on.
bool ConfirmFolderBackup(const std::string& folderName, const std::string& archivePath);

enum class BackupResult { Done, Cancelled, Failed };

struct BackupOutcome {
  BackupResult Result = BackupResult::Failed;
  std::string Details;  // what failed, for the error message
};

// Deletes a file named like the archive inside folderDirectory, then writes
// the archive destinationPath/archiveName. Shows nothing.
BackupOutcome BackUpFolderToFile(const std::string& destinationPath, const std::string& archiveName,
                                 const std::string& folderDirectory, const ArchiveControl& control = {});

void ShowFolderBackupOutcome(const BackupOutcome& outcome, const std::string& folderName,
                             const std::string& archivePath);

// Confirm, back up and tell, on the calling thread.
BackupResult BackUpFolder(const std::string& destinationPath, const std::string& archiveName,
                          const std::string& folderDirectory, const std::string& folderName,
                          const ArchiveControl& control = {});

}  // namespace kv
