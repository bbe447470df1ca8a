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

#include "shared/kv_error.h"

namespace kv {

class KvJobHoldLostError : public KvError {
 public:
  using KvError::KvError;
};

// What the user is told: the job was not saved and why, that the changes
// are still in the list, and how to keep them.
std::string JobHoldLostText(const std::string& jobName);

// What the user is told when a command was to write into another job than
// the open one (a buy list's job, the in-house inventory) and this program
// does not hold that job, or no longer does: nothing was written into it.
std::string TargetJobHoldLostText(const std::string& jobName);

// The ask of a writer handed the open job's numbers rather than the job
// itself (OpenJob::HoldCheck): called on the GUI thread right before the
// writer's first write or delete of the job's files, it raises
// KvJobHoldLostError where the hold was lost. A writer of a job other than
// the open one is handed none and asks nothing.
using JobHoldCheck = std::function<void()>;

// Asks check when there is one.
inline void AskJobHold(const JobHoldCheck& check) {
  if (check) check();
}

}  // namespace kv
