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
// The system is installed beside its final name and renamed into place, so
// a run broken off half-way leaves no half system for the next run to take
// for a whole one. An existing folder is left as it is. Messages of the
// installation go to standard error.
#include <string>

namespace kv {

inline constexpr char kNewSystemOption[] = "--new-system";

// Returns the process exit code: 0 when the folder holds a system.
int InstallNewSystemUnattended(const std::string& media, const std::string& folder);

}  // namespace kv
