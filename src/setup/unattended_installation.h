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
// take for a whole one. The run marks that folder as its own with a lock
// file it holds while it works there; the next run empties a marked folder
// that nobody holds and builds in it again, and refuses, naming it, a folder
// of that name without the mark (the user's: it is never deleted) or with a
// mark another run holds; the refusal says what to do with the two such
// folders a run broken off leaves (an empty one, and a whole system that
// lost its mark just before its rename). An empty folder (one a shop made
// ready, with its owner, group and setgid bit) is installed into where it
// stands and keeps them; a run that fails empties it again and gives it back
// its mode and ACLs, and one broken off leaves it not empty, which the next
// run refuses. Any other existing folder is refused and left as it is. So is
// a run whose programs nobody may start where they lie (a place that gives
// every file 0666): it fails. Messages go to standard error.
//
// The installer's key (shared/installer_record.h) names FOLDER absolute; it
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
