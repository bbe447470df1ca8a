#pragma once
// The system folder a development build runs on: a new installation's
// system folder (maintenance/new_system_folder.h) with an empty stand-in for
// the launcher, which the start-up checks look for and a build does not
// install. scripts/run makes it through `Varnok --make-system-folder DIR`,
// and the main window's tests start on the same layout.
#include <string>

namespace kv {

inline constexpr char kMakeSystemFolderOption[] = "--make-system-folder";

// Lays the folder out in place (created when missing).
void LayOutDevelopmentSystemFolder(const std::string& folder);

// The command-line form: lays the folder out beside its final name and
// renames it into place, so a run broken off half-way leaves no half system
// for the next run to take for a whole one. An existing folder is left as it
// is. Returns the process exit code; failures go to standard error.
int MakeDevelopmentSystemFolder(const std::string& folder);

}  // namespace kv
