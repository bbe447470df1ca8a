/*
 * Finds out whether lock holds taken in a folder are seen by other computers, and words the two
 * warnings for when they are not or when that stays unknown. HoldByLocks is asked first; only on
 * its no is a lock file taken in the folder, and the reach of that take decides. A plain yes or no
 * is returned, while a question that could not be put leaves as an exception.
 */
#include "shared/place_hold_reach.h"

#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/random_mark.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"

namespace kv {

bool HoldsReachOtherComputers(const std::string& folder) {
  if (HoldByLocks(folder)) return true;
  FileVariable probe(FileKind::Untyped);
  // A name nobody else takes; the system's removal clears a left "Temp" file.
  const std::string path = folder + "/TempHold" + NewRandomMark() + ".Tmp";
  HoldReach reach = HoldReach::ThisComputerOnly;
  try {
    // A failed take leaves through the catch below, so ReleaseLockFile runs only after a take that
    // succeeded.
    reach = TakeLockFileOnce(path, probe);
  } catch (KvError& e) {
    // The file the question was put to, named.
    if (e.Message().find(path) == std::string::npos)
      e.SetMessage("The file " + path + " could not be made and locked: " + e.Message());
    // Rethrows the caught object itself, so the changed message travels with the original error.
    throw;
  }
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

std::string HoldsReachNotKnownText(const std::string& place, const std::string& why) {
  return "Whether " + place +
         " carries the job locks and open files of other computers to this one could not be found out.  "
         "Where it does not (a FUSE mount such as sshfs or a bindfs view), two users can open one job at "
         "once there and the later save wins, and a restore or an upgrade of a folder on one computer while "
         "another computer has a job of that folder open can damage that job." +
         DoubleLineBreak + why;
}

}  // namespace kv
