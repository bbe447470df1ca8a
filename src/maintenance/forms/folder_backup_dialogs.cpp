/*
 * Puts the user dialogs around a folder backup. BackUpFolder chains the question, the work and the
 * report on one thread; a caller that runs the work elsewhere, as the backup form does, calls the
 * question and the report itself, in that order and with the same archive path.
 */
#include "maintenance/forms/folder_backup_dialogs.h"

#include "files/file_folder_ops.h"
#include "shared/blank_line.h"
#include "shared/user_messages.h"
#include "store/quoted_name.h"

namespace kv {
namespace {

const std::string kLineBreak = "\r\n";

}  // namespace

bool ConfirmFolderBackup(const std::string& folderName, const std::string& archivePath) {
  // Only a plain absence skips the question; any other finding about the path leads to it.
  if (FileExists(archivePath).Absent()) return true;
  const std::string question = "All jobs in folder " + Quoted(folderName) +
                               " are about to be backed up to the following archive: " + kLineBreak +
                               archivePath + kBlankLine + "However, " + archivePath + " already exists." +
                               kBlankLine +
                               "Do you want to replace the existing archive with the new backup?";
  if (AskYesNo(question, MessageButton::No)) return true;
  // The refusal is reported here, so callers just stop and show nothing more.
  ShowInformationMessage("Job folder " + Quoted(folderName) + " has NOT been backed up, and the existing " +
                         "archive stored in " + archivePath + " was left undisturbed.");
  return false;
}

// Shows one message for each result. outcome.Details is used only for Failed; the other two
// results ignore it.
void ShowFolderBackupOutcome(const BackupOutcome& outcome, const std::string& folderName,
                             const std::string& archivePath) {
  switch (outcome.Result) {
    case BackupResult::Done:
      ShowInformationMessage("Backup is complete.  All jobs in folder " + Quoted(folderName) +
                             " have been backed up to the following archive: " + kLineBreak + archivePath);
      break;
    case BackupResult::Cancelled:
      ShowInformationMessage("The backup was cancelled.  Job folder " + Quoted(folderName) +
                             " has NOT been backed up, and any existing archive stored in " + archivePath +
                             " was left undisturbed.");
      break;
    case BackupResult::Failed: {
      // The archive of that name from before, if any, is still in place.
      std::string text =
          "An error occurred while creating the backup.  The contents of the folder being backed up have not "
          "been "
          "harmed, but the backup just made is not usable.";
      // The details follow after a blank line; when empty, the general text stands alone.
      if (!outcome.Details.empty()) text += kBlankLine + outcome.Details;
      ShowErrorMessage(text);
      break;
    }
  }
}

BackupResult BackUpFolder(const std::string& destinationPath, const std::string& archiveName,
                          const std::string& folderDirectory, const std::string& folderName,
                          const ArchiveControl& control) {
  const std::string archivePath = destinationPath + "/" + archiveName;
  // A refused replacement and a run stopped midway both return Cancelled. After a refusal the
  // outcome report is skipped, because ConfirmFolderBackup has already told the user.
  if (!ConfirmFolderBackup(folderName, archivePath)) return BackupResult::Cancelled;
  const BackupOutcome outcome = BackUpFolderToFile(destinationPath, archiveName, folderDirectory, control);
  ShowFolderBackupOutcome(outcome, folderName, archivePath);
  return outcome.Result;
}

}  // namespace kv
