/*
 * Puts the user dialogs around a folder restore and, in RestoreFolder, runs the whole sequence on
 * the calling thread. The archive's name is judged first, then the user is asked about jobs that
 * would be replaced, and only then does the restore run and its outcome get reported. Each step
 * can end the sequence, and the result returned tells the caller how it ended.
 */
#include "maintenance/forms/folder_restore_dialogs.h"

#include "files/file_variable.h"
#include "maintenance/upgrade_files.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/quoted_name.h"

namespace kv {

// The number of used entries in the folder's job list decides whether a question is needed.
bool ConfirmFolderRestore(const std::string& dataRoot, int folderNumber, const std::string& folderName) {
  FileVariable listFile(FileKind::Untyped);
  TJobList jobs;
  int used = 0;
  int free = 0;
  // An unreadable list counts as a no: without it the user could not be told how many jobs would
  // be replaced.
  if (const int code = ReadJobDirectory(listFile, dataRoot, folderNumber, jobs, used, free, false);
      code != 0) {
    ShowFileOpenError(GetJobDirectoryPath(dataRoot, folderNumber), code);
    return false;
  }
  // There is nothing to lose in an empty folder, so the restore goes on without a question.
  if (used == 0) return true;
  MessageRequest request;
  request.kind = MessageKind::Warning;
  request.text = ReplaceJobsQuestion(used, folderName);
  request.buttons = {MessageButton::Ok, MessageButton::Cancel};
  request.defaultButton = MessageButton::Ok;
  // Any answer other than Ok counts as a refusal.
  return Messages().Show(request) == MessageButton::Ok;
}

void ShowFolderRestoreOutcome(const RestoreOutcome& outcome, const std::string& archivePath,
                              const std::string& folderName) {
  // Shared by the two results that also call the archive unusable, OpenFailed and TestFailed.
  // Failed uses a shorter sentence that says only that the folder is unharmed.
  const std::string unharmed =
      "The contents of the folder being restored have not been harmed in any way, but the backup data is not "
      "usable.";
  // Takes the text by value and appends to its own copy; with empty details the text comes back
  // unchanged.
  auto withDetails = [&](std::string text) {
    if (!outcome.Details.empty()) text += kBlankLine + outcome.Details;
    return text;
  };
  switch (outcome.Result) {
    case RestoreResult::Done:
      // Upgrade messages come first, each in its own box, and the success message last: two of
      // them make three boxes in all.
      for (const std::string& message : outcome.Upgrade.Messages) ShowErrorMessage(message);
      // A spare copy that could not be deleted is named to this user alone.
      ShowInformationMessage(
          withDetails("Folder " + Quoted(folderName) + " has been successfully restored."));
      break;
    case RestoreResult::Cancelled:
      ShowInformationMessage(withDetails("The restore was cancelled.  The contents of folder " +
                                         Quoted(folderName) + " have not been changed."));
      break;
    case RestoreResult::JobsInUse:
      ShowErrorMessage(withDetails(
          "Folder " + Quoted(folderName) +
          " cannot be restored because one or more of the jobs located within it are locked in use.  "
          "In a network environment, this almost certainly means that other users are accessing the "
          "job(s).  The contents of the folder have not been changed."));
      break;
    case RestoreResult::OpenFailed:
      ShowErrorMessage(withDetails("An error occurred while opening the archive " + archivePath + "." +
                                   kBlankLine + unharmed));
      break;
    case RestoreResult::TestFailed:
      ShowErrorMessage(withDetails("An error was detected while testing the backup archive " + archivePath +
                                   "." + kBlankLine + unharmed));
      break;
    case RestoreResult::Failed:
      ShowErrorMessage(withDetails(
          "An error occurred while restoring from the backup archive " + archivePath + "." + kBlankLine +
          "The contents of the folder being restored have not been harmed in any way."));
      break;
    case RestoreResult::PossiblyCorrupted:
      // Jobs set aside before the swap failed are where the messages say.
      for (const std::string& message : outcome.Upgrade.Messages) ShowErrorMessage(message);
      ShowErrorMessage(withDetails("An error occurred while restoring from the backup archive " +
                                   archivePath + "." + kBlankLine +
                                   "The contents of the folder being restored are possibly corrupted."));
      break;
    case RestoreResult::LeftItsName:
      // The details say what was restored, where it lies now and what stands
      // at the folder's name instead.
      for (const std::string& message : outcome.Upgrade.Messages) ShowErrorMessage(message);
      // Here the details are the whole message, so they are shown without a general text in front.
      ShowErrorMessage(outcome.Details);
      break;
  }
}

// A refused name returns Failed before the folder's job list is read, so the user is not asked
// about replacing jobs for an archive that cannot be used.
RestoreResult RestoreFolder(const std::string& archivePath, const std::string& dataRoot, int folderNumber,
                            const std::string& folderName, int currentVersion,
                            const std::string& completeVersionText, const RestoreControl& control,
                            const ArchiveLimits& limits) {
  // An empty path, meaning no archive was chosen, is passed on as an empty name, so the verdict
  // and its refusal text cover that case too.
  const RecognisedArchive archive =
      RecogniseArchiveName(archivePath.empty() ? std::string() : FileNameOfPath(archivePath), currentVersion);
  if (archive.Verdict != ArchiveNameVerdict::Accepted) {
    ShowErrorMessage(RestoreRefusalText(archive.Verdict, completeVersionText, currentVersion));
    return RestoreResult::Failed;
  }
  // Cancelled stands for a declined question and also for a job list that could not be read, since
  // ConfirmFolderRestore returns false for both.
  if (!ConfirmFolderRestore(dataRoot, folderNumber, folderName)) return RestoreResult::Cancelled;
  // The version passed on is the one recognised from the archive's name, not currentVersion; the
  // two may differ.
  const RestoreOutcome outcome = RestoreFolderFromArchive(archivePath, archive.DataVersion, dataRoot,
                                                          folderNumber, folderName, control, limits);
  ShowFolderRestoreOutcome(outcome, archivePath, folderName);
  return outcome.Result;
}

}  // namespace kv
