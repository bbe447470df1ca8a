#pragma once
// The system folder the main window's tests start on: a new installation's
// data tree (maintenance/new_system_folder.h) with an empty stand-in for the
// launcher, which the start-up checks look for and a build does not
// install. (scripts/run installs its system from the media instead, as a
// shop does: setup/unattended_installation.h.)
#include <string>

namespace kv {

// Lays the folder out in place (created when missing).
void LayOutDevelopmentSystemFolder(const std::string& folder);

}  // namespace kv
