#pragma once
// The main program's start before its windows: the start-up checks of the
// program and data folders, and the user's settings. The main window's
// creation runs these steps; they are kept apart from it so that a run
// without a window (a script, a test) goes through the same checks.
#include <memory>
#include <string>
#include <vector>

namespace kv {

class ScopedRetryPolicy;

// The retry policy of the program's run: the defaults, with the background
// copy told to stop retrying once the program ends. Kept for the whole run.
std::unique_ptr<ScopedRetryPolicy> InstallProgramRetryPolicy();

// Forms the user's settings folder (<RootDir>/OruUsers/<user>_<serial>),
// creates it when missing, checks that it is the user's own private folder,
// sets UserSettingsFolder and AppStateFileName and reads the settings file.
// False, after a message, when the folder cannot be had: the run then keeps
// no settings.
bool OpenUserSettings();

// The start-up checks, then the user's settings. True when the program must
// shut down; the user has been told why.
bool PerformProgramStartup(const std::vector<std::string>& arguments);

}  // namespace kv
