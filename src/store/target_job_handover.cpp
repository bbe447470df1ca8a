/*
 * Words the question whether to switch to the job that a copy, sequence extraction or buy list has
 * filled, and carries out either answer. Meanwhile the second slot names that target and may
 * already hold its lock. Declining gives up the target's lock. Accepting secures it first, then
 * releases the open job and moves the target into the open slot.
 */
#include "store/target_job_handover.h"

#include "shared/pending_messages.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/quoted_name.h"

namespace kv {

std::string TargetJobPromptText(int mode, const TFolderAndJobCombo& openJob,
                                const TFolderAndJobCombo& targetJob) {
  // Folders are compared by index, and their names appear in the text only when the two jobs lie
  // in different ones.
  const bool foldersDiffer = openJob.Folder.Index != targetJob.Folder.Index;
  auto folderPhrase = [&](const TFolderAndJobCombo& slot) {
    return foldersDiffer ? " in Folder " + Quoted(slot.Folder.Name) : std::string();
  };
  const std::string openName = Quoted(openJob.Job.Name);
  const std::string targetName = Quoted(targetJob.Job.Name);

  std::string text;
  switch (mode) {
    case kTargetJobCopied:
      text = "Job " + openName;
      break;
    case kTargetJobExtractedSequences:
      text = "Items containing selected sequences in Job " + openName;
      break;
    // The default branches here and below word the buy list, so mode must be one of the three
    // constants.
    default:
      text = "A buy list of the gross material required for Job " + openName;
      break;
  }
  text += folderPhrase(openJob);
  text += mode == kTargetJobExtractedSequences ? " have" : " has";
  text += mode == kTargetJobBuyList ? " been sent to Job " : " been copied to Job ";
  text += targetName + folderPhrase(targetJob) + "." + DoubleLineBreak;
  switch (mode) {
    case kTargetJobCopied:
      text += "The act of copying a job to a new one does not automatically open the copy.";
      break;
    case kTargetJobExtractedSequences:
      text +=
          "The act of extracting sequences to a new job does not automatically open the job that received "
          "those sequences.";
      break;
    default:
      text += "The act of building a buy list does not automatically open the buy list.";
      break;
  }
  text += "  Would you like to close the currently-open job, and open job " + targetName +
          folderPhrase(targetJob) + "?  Click Yes to do so, or click No if you want Job " + openName +
          folderPhrase(openJob) + " to remain open.";
  return text;
}

std::string OpenJobCaption(const std::string& jobName) { return "Kelvatro   <" + jobName + ">"; }

void DeclineTargetJob(OpenJob& openJob) {
  UnlockJob(openJob.FolderAndJobSlots[kSecondJobSlot], openJob.JobLockFiles[kSecondJobSlot]);
}

bool OpenTargetJob(OpenJob& openJob, const std::function<void(const std::string& caption)>& setCaption) {
  TFolderAndJobCombo& open = openJob.FolderAndJobSlots[kOpenJobSlot];
  TFolderAndJobCombo& target = openJob.FolderAndJobSlots[kSecondJobSlot];
  // A target whose lock was never had is locked first; when that fails
  // (after LockJob's message) the open job stays open and locked.
  if (!openJob.JobLockFiles[kSecondJobSlot].IsOpen() &&
      !LockJob(openJob.RootDir, target.Folder.Index, target.Job.Index, openJob.JobLockFiles[kSecondJobSlot],
               openJob.JobLockMarks[kSecondJobSlot])) {
    // Clearing the numbers empties the second slot, while the open slot has not been touched yet.
    target.Folder.Index = 0;
    target.Job.Index = 0;
    return false;
  }
  // Comes after the target's lock is held, so a failed lock cannot leave the user without a job,
  // and before the next lines overwrite the old job's slot and lock file.
  UnlockJob(open, openJob.JobLockFiles[kOpenJobSlot]);
  open = target;
  // The lock is handed over by moving its file variable, with no unlocking and relocking between
  // that would give another user a chance to take the job.
  openJob.JobLockFiles[kOpenJobSlot] = std::move(openJob.JobLockFiles[kSecondJobSlot]);
  openJob.JobLockMarks[kOpenJobSlot] = openJob.JobLockMarks[kSecondJobSlot];
  // target refers to the second slot itself, so it may be cleared only after the copy into the
  // open slot.
  target.Folder.Index = 0;
  target.Job.Index = 0;
  // Uses the folder just copied in, so it must follow the assignment.
  EnterFolderDirectory(open.Folder);
  // The callback may be empty, in which case the caption stays as it is.
  if (setCaption) setCaption(OpenJobCaption(open.Job.Name));
  ProcessPendingMessages();
  return true;
}

}  // namespace kv
