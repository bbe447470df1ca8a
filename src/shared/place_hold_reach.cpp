#include "shared/place_hold_reach.h"

#include "shared/file_variable.h"
#include "shared/lock_file_hold.h"
#include "shared/random_mark.h"
#include "shared/retrying_file_ops.h"

namespace kv {

bool HoldsReachOtherComputers(const std::string& folder) {
  if (HoldByLocks(folder)) return true;
  FileVariable probe(FileKind::Untyped);
  // A name nobody else takes; the system's removal clears a left "Temp" file.
  const HoldReach reach = TakeLockFileOnce(folder + "/TempHold" + NewRandomMark() + ".Tmp", probe);
  ReleaseLockFile(probe);
  return reach != HoldReach::ThisComputerOnly;
}

std::string HoldsStayOnThisComputerText(const std::string& place) {
  return place +
         " is on a FUSE mount (such as sshfs or a bindfs view) that carries nothing between computers: "
         "neither the job locks nor the open files of another computer reach this one.  Two users can open "
         "one job at once there and the later save wins, a restore or an upgrade of a folder on one "
         "computer while another computer has a job of that folder open can damage that job, and whether "
         "Kelvatro runs on another computer cannot be seen.";
}

}  // namespace kv
