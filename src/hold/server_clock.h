#pragma once
// The time as the server of a place stamps it, for judging how long ago a
// claim's lease was renewed there (lock_file_hold.h): every computer reads
// the same times from the server, whatever its own clock says. Read by
// making a small file of a name of our own in the folder and looking at the
// time it was given, then deleting it. The difference to this computer's
// clock is kept for a while per place, so that a look at a lease that is
// plainly fresh costs no file; a judgement that a lease ran out reads the
// server anew.
#include <cstdint>
#include <string>

namespace kv {

// Nanoseconds since the epoch by the clock of the place that holds the
// folder open at folderFd (shownFolder: its path, for messages). fresh: read
// anew, never from the kept difference. Raises KvInOutError naming the
// folder, its errno kept for the caller's retry rule. A reading's file that
// a killed run left there is deleted by a later reading in the folder.
std::int64_t ServerNowNanoseconds(int folderFd, const std::string& shownFolder, bool fresh);

// Whether name is a file ServerNowNanoseconds makes (and deletes at once):
// one that a killed program left may be deleted by anyone.
bool IsServerClockFileName(const std::string& name);

}  // namespace kv
