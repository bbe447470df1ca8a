#include "nesting/buy_list_command.h"

#include <exception>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/ask_until_answered.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Asked when the chosen buy list already has lines; Yes keeps them.
bool AppendToExistingBuyList() {
  return AskUntilYesOrNo(
      "The Buy List you have selected to receive the nested results already contains some items.  By "
      "default, "
      "this existing Buy List will be appended.  That means that all of its current items will be "
      "retained, and "
      "the nested results from the current job will now be added to that existing Buy List." +
          DoubleLineBreak +
          "Do you want to append the existing Buy List as described above?  Click Yes to add new items "
          "to the "
          "existing list in that manner.  Click No if you\x92"
          "d rather delete all of the existing items so that "
          "the Buy List is created anew during this session.",
      MessageButton::Yes);
}

// The buy list written into slot 2, sorted; false when the user
// cancelled or it failed (the failure is shown).
bool WriteBuyList(OpenJob& openJob, const TFolderAndJobCombo& source, TBuyListCommandSteps& steps) {
  const std::string& root = openJob.RootDir;
  const TFolderAndJobCombo target = openJob.Slot(kSecondJobSlot);
  try {
    bool anew = true;
    // Read, not told from a second look at its size, which answers "none"
    // when it fails; and through the target job's folder as opened, so that
    // a member's link at its name gets none of theirs taken as its lines.
    std::string lines;
    if (const auto opened = OpenJobFolderWherePresent(root, target.Folder.Index)) {
      const OpenedJobFolder& folder = *opened;
      const std::string order = folder.PathOf(GetUnsortPath(root, target.Folder.Index, target.Job.Index));
      NamingTheJobFolder(folder, [&] {
        if (FileExists(order).Present()) ReadFileStartWithRetries(order, -1, lines);
      });
    }
    if (!lines.empty()) anew = !AppendToExistingBuyList();
    // The buy list's job is written only while this program holds it: a
    // hold lost meanwhile (another computer may have the job open now) is
    // told, and nothing is written into it.
    AskJobHold(openJob.SlotHoldCheck(kSecondJobSlot), JobWrite::Lines);
    if (anew)
      CopyJobSettingsFiles(root, source.Folder.Index, source.Job.Index, target.Folder.Index,
                           target.Job.Index);
    return steps.GenerateBuyList(anew);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

}  // namespace

bool BuildBuyListFromNestedSummary(OpenJob& openJob, TBuyListCommandSteps& steps) {
  const TFolderAndJobCombo source = openJob.Slot(kOpenJobSlot);
  if (GetJobProcessingState(openJob.RootDir, source.Folder.Index, source.Job.Index) != kJobNested) {
    if (AskYesNo("This job is not currently nested.  Since this function relies on the nested summary when "
                 "building the buy list, it can operate only on jobs that have been nested." +
                 DoubleLineBreak + "Would you like to nest the job now?")) {
      steps.NestJob();
    }
    return false;
  }
  if (!steps.ChooseBuyListJob()) return false;
  if (!WriteBuyList(openJob, source, steps)) {
    UnlockJob(openJob.FolderAndJobSlots[kSecondJobSlot], openJob.JobLockFiles[kSecondJobSlot]);
    return false;
  }
  steps.OfferToOpenBuyList();
  const TFolderAndJobCombo& now = openJob.Slot(kOpenJobSlot);
  return now.Folder.Index != source.Folder.Index || now.Job.Index != source.Job.Index;
}

}  // namespace kv
