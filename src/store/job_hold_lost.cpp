#include "store/job_hold_lost.h"

#include "shared/string_routines.h"
#include "store/quoted_name.h"

namespace kv {

std::string JobHoldLostText(const std::string& jobName) {
  return "Job " + Quoted(jobName) + " was not saved." + DoubleLineBreak +
         "This computer's hold on the job was lost: its connection to the shared data folder was "
         "interrupted, and another user may have the job open now.  Saving it here could overwrite their "
         "work." +
         DoubleLineBreak +
         "Your changes are still in the list.  To keep them, select all items, copy them to the clipboard "
         "and close this job (it now closes without saving); then create a new job and paste them in.  To "
         "go on with the job as it was last saved, close it and open it again.";
}

std::string TargetJobHoldLostText(const std::string& jobName) {
  return "Nothing was written into Job " + Quoted(jobName) + "." + DoubleLineBreak +
         "This computer no longer holds that job: its connection to the shared data folder was "
         "interrupted, and another user may have the job open now.  Writing into it here could overwrite "
         "their work." +
         DoubleLineBreak + "Choose the job again once nobody else has it open.";
}

}  // namespace kv
