#pragma once
// Whether the holds taken in a place reach the other computers that share
// it (shared/lock_file_hold.h): where byte-range locks cross, or the server
// keeps open files (SMB through smbnetfs), they do; a place that lets
// nothing cross (sshfs, a bindfs view of a local folder) shows this
// computer nothing of another's jobs open, restores or running programs.
// Setup says so before it installs there, and so do the Open Job dialog,
// the restore of a folder and the removal of the system, in one wording.
#include <string>

namespace kv {

// Asked of the place itself: where locks do not cross, a lock file of a
// unique name is taken in folder and let go at once, and the take tells how
// far it reached. Raises KvError naming the file when that cannot be done.
bool HoldsReachOtherComputers(const std::string& folder);

// What a user is told of a place that carries nothing between computers.
std::string HoldsStayOnThisComputerText(const std::string& place);

// What a user is told of a place that could not be asked
// (HoldsReachOtherComputers raised why): that it is not known, and what
// follows where it carries nothing.
std::string HoldsReachNotKnownText(const std::string& place, const std::string& why);

}  // namespace kv
