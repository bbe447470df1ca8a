#pragma once
// A save of a job refused because this program no longer holds the job.
// On a share reached through smbnetfs the client may let go of every file
// this computer holds on the server, the job's lock file among them, and
// tell the program nothing; another computer may then open the job, and
// our save would write over what it saved. The save asks first
// (HeldLockFileStands) and, where the hold was lost, writes nothing.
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

}  // namespace kv
