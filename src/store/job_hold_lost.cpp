/*
 * Builds the texts a user reads when a write to a job is refused because this computer lost its
 * hold on that job. Nothing is checked or raised here: the caller has already found the hold lost
 * and says which write it refused. Each text has three paragraphs parted by DoubleLineBreak: what
 * was not written, why, and how to go on.
 */
#include "store/job_hold_lost.h"

#include "shared/string_routines.h"
#include "store/quoted_name.h"

namespace kv {
namespace {

// Ends in two spaces because a sentence on overwriting is joined straight onto it, both in Refusal
// and in the text for a refused save.
const char* const kHoldLost =
    "This computer's hold on the job was lost: its connection to the shared data folder was "
    "interrupted, and another user may have the job open now.  ";

// A writer's refusal: what was not written, why, and what the user can do.
std::string Refusal(const std::string& notWritten, const std::string& keptAndNext) {
  return notWritten + DoubleLineBreak + kHoldLost + "Writing to the job here could overwrite their work." +
         DoubleLineBreak + keptAndNext;
}

}  // namespace

// Every kind except Lines returns from its own case. A JobWrite added without a case would drop to
// the end and tell the user that a save of the list failed.
std::string JobHoldLostText(const std::string& jobName, JobWrite what) {
  const std::string job = Quoted(jobName);
  // Once the hold is lost the job closes without saving: each kind of
  // writer is done again in the job opened anew.
  switch (what) {
    // Leaves the switch for the text below it, which speaks of saving, not writing, and so cannot
    // come from Refusal.
    case JobWrite::Lines:
      break;
    case JobWrite::Entries:
      return Refusal("What you entered was not written to job " + job + ".",
                     "It is still in this window.  To keep it, note it down, close the window and the job, "
                     "open the job again and enter it once more.");
    case JobWrite::Defaults:
      return Refusal("The default values were not loaded into job " + job + ".",
                     "The job keeps the values it had.  To load the defaults, close the job, open it again "
                     "and load them once more.");
    case JobWrite::Sort:
      return Refusal("Job " + job + " was not sorted.",
                     "Its lines are as they were.  To sort them, close the job, open it again and sort it "
                     "once more.");
    // Prices go in type by type, so the hold can be lost between two types: this text must not
    // claim that the job is unchanged.
    case JobWrite::Prices:
      return Refusal("The prices of job " + job + " were not all written.",
                     "The types priced before keep their new prices, the others their old ones.  To price "
                     "the job, close it, open it again and price it once more.");
    case JobWrite::Merge:
      return Refusal("Nothing was merged into job " + job + ".",
                     "Its lines are as they were.  To merge, close the job, open it again and merge once "
                     "more.");
    case JobWrite::Nest:
      return Refusal("Job " + job + " was not nested.",
                     "To nest it, close the job, open it again and nest it once more.");
    case JobWrite::Report:
      return Refusal("The report was neither printed nor shown: the printout options of job " + job +
                         " could not be written.",
                     "To print it, close the job, open it again and print once more.");
    case JobWrite::PrintoutOptions:
      return Refusal("The printout options of job " + job + " were not written.",
                     "To set them, close the job, open it again and print once more.");
    case JobWrite::Ticket:
      return Refusal("The shipping ticket was not stored in the shipping history of job " + job + ".",
                     "To store it, close the job, open it again and print the ticket once more.");
  }
  // The job will close without saving, so the clipboard is the way offered to carry the unsaved
  // lines into a new job.
  return "Job " + job + " was not saved." + DoubleLineBreak + kHoldLost +
         "Saving it here could overwrite their "
         "work." +
         DoubleLineBreak +
         "Your changes are still in the list.  To keep them, select all items, copy them to the clipboard "
         "and close this job (it now closes without saving); then create a new job and paste them in.  To "
         "go on with the job as it was last saved, close it and open it again.";
}

// The job meant here is not the open one, so the advice is to choose it again, not to close and
// reopen it.
std::string TargetJobHoldLostText(const std::string& jobName) {
  return "Nothing was written into Job " + Quoted(jobName) + "." + DoubleLineBreak +
         "This computer no longer holds that job: its connection to the shared data folder was "
         "interrupted, and another user may have the job open now.  Writing into it here could overwrite "
         "their work." +
         DoubleLineBreak + "Choose the job again once nobody else has it open.";
}

}  // namespace kv
