#pragma once
// The main program's start before its windows: the retry policy of the run
// and the user's settings, which the main window's creation opens right
// after the start-up checks (start/startup_checks.h).
#include <memory>
#include <string>

namespace kv {

class ScopedRetryPolicy;

// The retry policy of the program's run: the defaults, with the background
// copy told to stop retrying once the program ends. Kept for the whole run.
std::unique_ptr<ScopedRetryPolicy> InstallProgramRetryPolicy();

// Forms the user's settings folder (<dataRoot>/OruUsers/<user>_<serial>),
// creates it when missing, checks that it is the user's own folder (one the
// group may remove where it shares the system, platform/group_access.h),
// sets UserSettingsFolder and AppStateFileName and reads the settings file.
// False, after a message, when the folder cannot be had: the run then keeps
// no settings. A settings file that cannot be read is reported; the run
// starts with the defaults and the file stays as it is (start/app_state.h).
bool OpenUserSettings(const std::string& dataRoot);

}  // namespace kv
