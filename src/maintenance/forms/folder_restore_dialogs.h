#pragma once
// The dialogs around a folder restore: the refusal of an archive that is no
// backup, the question before the folder's jobs are replaced and the report
// of how the restore ended. The restore itself (maintenance/folder_restore.h)
// shows nothing.
#include <string>

#include "maintenance/folder_restore.h"

namespace kv {

// Reads the folder's job list and, when it holds jobs, asks whether to
// replace them. False when the list cannot be read (after the open-error
// message) or the user does not answer OK.
bool ConfirmFolderRestore(const std::string& dataRoot, int folderNumber, const std::string& folderName);

void ShowFolderRestoreOutcome(const RestoreOutcome& outcome, const std::string& archivePath,
                              const std::string& folderName);

// The whole restore on the calling thread: the name check (with its refusal
// message), the question, the restore and its messages. archivePath empty:
// none was chosen.
RestoreResult RestoreFolder(const std::string& archivePath, const std::string& dataRoot, int folderNumber,
                            const std::string& folderName, int currentVersion,
                            const std::string& completeVersionText, const RestoreControl& control = {},
                            const ArchiveLimits& limits = {});

}  // namespace kv
