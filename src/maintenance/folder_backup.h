#pragma once
// The backup of one folder of the data tree to a zip archive
// (folder_archive.h) named after the data version of the system that made
// it: "Oru" + version + ".MORVANE", so Oru172.MORVANE; the restore learns the
// version from that name alone. By default the archive goes to
// <root>/Backups/<folder name made safe for a file name>.
//
// BackUpFolderToFile writes the archive and only answers with an outcome, so
// that a form can run it off the GUI thread; the question before and the
// report after are the forms' (maintenance/forms/folder_backup_dialogs.h).
//
// The folder's job files are never changed, and no archive holds an archive
// of its own name lying inside the folder. Such an archive is deleted first,
// unless the folder is itself the destination: then it is the archive from
// before. The archive is written under a temporary name and takes its name
// when complete: a failed or cancelled backup leaves the archive from before.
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

enum class BackupResult { Done, Cancelled, Failed };

struct BackupOutcome {
  BackupResult Result = BackupResult::Failed;
  std::string Details;  // what failed, for the error message
};

// Makes the default destination of the folder named folderName where it is
// missing: Backups in the system folder, then the folder's own in it, each
// made in the one above as opened and reopened there, never through a link
// at its name (every member may write the system folder and Backups). True
// when it made the folder's own; a failure raises, naming the folder.
bool MakeDefaultBackupDestination(const std::string& dataRoot, const std::string& folderName);
// Removes that folder where it is empty, through Backups as opened; a link,
// a file or a folder that holds anything at its name stays. One attempt at
// the removal, nothing raised: an empty folder left behind does no harm.
void RemoveDefaultBackupDestinationIfEmpty(const std::string& dataRoot, const std::string& folderName);

// Deletes a file named like the archive inside folderDirectory (unless that
// is the destination), then writes the archive destinationPath/archiveName.
// Shows nothing.
//
// Each folder is opened once and reached through what was opened: a folder
// of the data tree (<root>/Data/Data_0007), and a destination below the
// data root (Backups), from the data root with no link followed at any
// part; others by their paths, their last parts with no link followed. The
// archive inside the folder is deleted in the folder as opened, and the new
// archive is made and takes its name in the destination as opened; where
// the destination no longer stands at its name as the archive is to take
// it, the backup fails, naming the folder, and no archive takes its name.
BackupOutcome BackUpFolderToFile(const std::string& destinationPath, const std::string& archiveName,
                                 const std::string& folderDirectory, const ArchiveControl& control = {});

}  // namespace kv
