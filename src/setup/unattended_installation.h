#pragma once
// A new installation without windows: the media beside the setup program
// installed into a folder by the same InstallSystemFiles a shop's
// installation runs, so the folder holds what a shop's new system holds
// (programs, data tree, nesting defaults, piece-mark scheme, sample jobs,
// example import file, guide). No shortcuts and no site information are
// made, and none of the install dialog's questions are asked: the folder is
// new. scripts/run lays out the system a developer tries with it:
//   Quillet --new-system FOLDER
//
// FOLDER is taken from the current folder when it is relative; an empty one
// is refused before anything is made. A folder that does not exist yet gets
// the system beside its final name, in FOLDER.partial, renamed into place,
// so a run broken off half-way leaves no half system for the next run to
// take for a whole one. The run builds only in a folder it has just made
// itself, and reaches it only through the folder as it opened it
// (new_system_staging.h); a folder of that name that was there before, a
// member's or one a run broken off left, is refused, naming its owner where
// that is not the user, and the refusal says what to do with it. An empty
// folder (one a shop made ready, with its owner, group and setgid bit) is
// opened once and installed into through that, where it stands, and keeps
// them; a run that fails empties it again through the folder as opened and
// gives it back its mode and ACLs, or, where another user moved it away
// meanwhile, says where it lies; one broken off leaves it not empty, which
// the next run refuses. Any other existing folder is refused and left as it
// is. So is a run whose programs nobody may start where they lie (a place
// that gives every file 0666): it fails. Messages go to standard error.
//
// The installer's key (start/installer_record.h) names FOLDER absolute; it
// is kept before the build and the record is written before the system
// takes its name, so a run broken off leaves no system without its record
// under its name. Only a system installed into an empty folder can stand
// whole without one, where a run was broken off before its last step: the
// next run, which finds that system and a key of the user's naming the
// folder, writes the record and ends with success.
#include <string>

namespace kv {

inline constexpr char kNewSystemOption[] = "--new-system";

// Returns the process exit code: 0 when the folder holds the new system.
int InstallNewSystemUnattended(const std::string& media, const std::string& folder);

}  // namespace kv
