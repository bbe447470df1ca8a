#pragma once
// The display styles the whole program can wear: each is a Qt widget style
// with a palette of our own, known by the name users pick and the settings
// file keeps. Every program of the system wears them: the main program, the
// setup program and the uninstaller. "Windows" is the plain style under which the material list
// shows the user's own colours; every other style colours the list itself.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr char kWindowsStyleName[] = "Windows";
inline constexpr char kDefaultDisplayStyleName[] = "Cyan Dusk";

// The names of all styles, sorted by name.
std::vector<std::string> AvailableDisplayStyleNames();
bool DisplayStyleExists(const std::string& name);

// The style in effect; "Windows" until another one has been activated.
std::string ActiveDisplayStyleName();
bool ActiveDisplayStyleIsWindows();

// Makes the named style the one in effect for every window of the program.
// Returns false and changes nothing for an unknown name. Activating the
// style already in effect does nothing.
bool ActivateDisplayStyle(const std::string& name);

class TAppStateList;
// Puts the style stored for the owner (the application title) into effect,
// or the default when none is stored. A stored name this program does not
// know (a style of another installation) gives the default too.
void ApplyStoredAppStyle(std::string_view ownerName, const TAppStateList& list,
                         std::string_view defaultStyle);

// The owner under which the main program stores the user's style.
inline constexpr char kDisplayStyleOwnerName[] = "Kelvatro";
// Puts into effect the style the current user last chose in the main
// program of the system in systemFolder, else the default: the setup
// program and the uninstaller look like the program they install or remove.
// An empty folder (no system known) gives the default.
void ApplyUsersStyleOfSystem(std::string_view systemFolder);

}  // namespace kv
