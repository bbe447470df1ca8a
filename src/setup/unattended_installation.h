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
// A folder that does not exist yet gets the system beside its final name,
// in FOLDER.partial, renamed into place, so a run broken off half-way leaves
// no half system for the next run to take for a whole one. The run marks
// that folder as its own with a lock file it holds while it works there; the
// next run empties a marked folder that nobody holds and builds in it again,
// and refuses, naming it, a folder of that name without the mark (the
// user's: it is never deleted) or with a mark another run holds. An empty
// folder (one a shop made ready, with its owner, group and setgid bit) is
// installed into where it stands and keeps them; a run that fails empties it
// again and gives it back its mode and ACLs, and one broken off leaves it
// not empty, which the next run refuses. Any other existing folder is
// refused and left as it is. So is a run whose programs nobody may start
// where they lie (a place that gives every file 0666): it fails. Messages go
// to standard error.
#include <string>

namespace kv {

inline constexpr char kNewSystemOption[] = "--new-system";

// Returns the process exit code: 0 when the folder holds the new system.
int InstallNewSystemUnattended(const std::string& media, const std::string& folder);

}  // namespace kv
