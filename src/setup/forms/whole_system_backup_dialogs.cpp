/*
 * Holds the message boxes on either side of a backup. Both functions build the archive's full path
 * from folder and name with WholeSystemArchivePath, so they have to be given the same pair.
 * ConfirmWholeSystemBackup comes first, and its false means the backup must not start;
 * ShowWholeSystemBackupOutcome turns the writer's result into a message afterwards. No state is
 * kept between the two calls.
 */
#include "setup/forms/whole_system_backup_dialogs.h"

#include "files/file_folder_ops.h"
#include "shared/blank_line.h"
#include "shared/number_text.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

const char* const kCrLf = "\r\n";

}  // namespace

bool ConfirmWholeSystemBackup(const std::string& directoryToBackUp, const std::string& archiveFolder,
                              const std::string& archiveFileName) {
  const std::string archivePath = WholeSystemArchivePath(archiveFolder, archiveFileName);
  // Only a definite Absent skips the question; whatever else FileExists answers leads to it.
  if (FileExists(archivePath).Absent()) return true;
  const std::string question =
      "The system located at " + directoryToBackUp +
      " is about to be backed up to the following archive file: " + kCrLf + archiveFileName + kBlankLine +
      "The archive file is to be placed in this folder:" + kCrLf + archiveFolder + kBlankLine + "However, " +
      archiveFileName + " already exists " + "in folder " + archiveFolder + "." + kBlankLine +
      "Do you want to replace the existing archive with the new backup?";
  if (!AskYesNo(question)) {
    ShowInformationMessage("The system located at " + directoryToBackUp +
                           " has NOT been backed up, and the existing " + archivePath + " archive " +
                           " was left undisturbed.");
    return false;
  }
  // Reached only after a Yes. The old archive is deleted before the new backup starts, so a later
  // Cancel does not bring it back.
  DeleteFileVerified(archivePath, true);
  return true;
}

void ShowWholeSystemBackupOutcome(const WholeSystemBackupOutcome& outcome, const std::string& archiveFolder,
                                  const std::string& archiveFileName) {
  const std::string archivePath = WholeSystemArchivePath(archiveFolder, archiveFileName);
  // The blank line belongs to the details, so a message without any ends at its full stop.
  const std::string details = outcome.Details.empty() ? std::string() : kBlankLine + outcome.Details;
  switch (outcome.Result) {
    case WholeSystemBackupResult::Done:
      // The literal and kCrLf are both plain character pointers, which + cannot join; wrapping one
      // in std::string starts the chain.
      ShowInformationMessage(
          "All files were successfully backed up to the following archive file:" + std::string(kCrLf) +
          archiveFileName + kBlankLine + "The archive file was placed in this folder:" + kCrLf +
          archiveFolder + kBlankLine + "After compression, the resulting archive file occupies " +
          WholeNumberWithThousandSeparators(outcome.ArchiveBytes) + " bytes." + kBlankLine +
          "You may wish to later transfer the archive file to off-site storage by " +
          "burning it to optical media (CD/DVD), transferring it to a cloud-based backup area, etc.");
      break;
    case WholeSystemBackupResult::CreateFailed:
      ShowErrorMessage("An error occurred while opening (creating) the archive " + archivePath + "." +
                       details);
      break;
    case WholeSystemBackupResult::AddFailed:
      ShowErrorMessage("An error occurred while adding files to the archive " + archivePath + "." + details);
      break;
    case WholeSystemBackupResult::Cancelled:
      break;
  }
}

}  // namespace kv
