#pragma once
// A save of a job refused because this program no longer holds the job.
// On a share reached through smbnetfs the client may let go of every file
// this computer holds on the server, the job's lock file among them, and
// tell the program nothing; another computer may then open the job, and
// our save would write over what it saved. Every writer of the open job's
// files asks first (OpenJob::RaiseUnlessHoldStands) and, where the hold was
// lost, writes nothing.
#include <functional>
#include <string>

#include "hold/hold_deadline.h"
#include "shared/kv_error.h"

namespace kv {

class KvJobHoldLostError : public KvError {
 public:
  using KvError::KvError;
};

// What a writer refused for a lost hold was about to write: the user is
// told that, not a save that was never asked for, and what is left to do.
enum class JobWrite {
  Lines,            // the save of the job's lines from the list
  Entries,          // what the user entered in a window (values, grades, options)
  Defaults,         // the default values loaded into the job (Load Defaults)
  Sort,             // the sort of the job's lines
  Prices,           // the prices of a type going back into the job's lines
  Merge,            // another job's lines merged into the job
  Nest,             // a nest's results written, or the old or aborted ones deleted
  Report,           // the printout options written as a print or a preview begins
  PrintoutOptions,  // the printout options written outside a print
  Ticket,           // a shipping ticket stored in the job's shipping history
};

// What the user is told: what was not written to the job and why, what of
// it is kept, and how to go on.
std::string JobHoldLostText(const std::string& jobName, JobWrite what);

// What the user is told when a command was to write into another job than
// the open one (a buy list's job, the in-house inventory) and this program
// does not hold that job, or no longer does: nothing was written into it.
std::string TargetJobHoldLostText(const std::string& jobName);

// The ask of a writer handed the open job's numbers rather than the job
// itself (OpenJob::HoldCheck): called on the GUI thread right before the
// writer's first write or delete of the job's files, naming what it writes,
// it raises KvJobHoldLostError where the hold was lost. A writer of a job
// other than the open one is handed none and asks nothing.
using JobHoldCheck = std::function<void(JobWrite)>;

// Asks check when there is one.
inline void AskJobHold(const JobHoldCheck& check, JobWrite what) {
  if (check) check(what);
}

// A fence (hold_deadline.h) for a change of the job's files made through
// check: each step of it asks check, naming what it writes. None without
// a check.
inline HoldFence FenceOfJobHold(const JobHoldCheck& check, JobWrite what) {
  if (!check) return {};
  return [check, what](FencedStep) { check(what); };
}

}  // namespace kv
