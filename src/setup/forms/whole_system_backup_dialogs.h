#pragma once
// The dialogs around a whole-system backup: the question before an archive
// of the same name is replaced and the report of how the backup ended. The
// backup itself (setup/whole_system_backup.h) shows nothing.
#include <string>

#include "setup/whole_system_backup.h"

namespace kv {

// When the archive exists already, asks whether to replace it: Yes deletes
// it, No says the system has NOT been backed up. True to go on.
bool ConfirmWholeSystemBackup(const std::string& directoryToBackUp, const std::string& archiveFolder,
                              const std::string& archiveFileName);

// The success report with the archive's size, or the error for a failure;
// nothing for a cancelled backup.
void ShowWholeSystemBackupOutcome(const WholeSystemBackupOutcome& outcome, const std::string& archiveFolder,
                                  const std::string& archiveFileName);

}  // namespace kv
