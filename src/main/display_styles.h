#pragma once
// The display styles the whole program can wear: each is a Qt widget style
// with a palette of our own, known by the name users pick and the settings
// file keeps. "Windows" is the plain style under which the material list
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
void ApplyStoredAppStyle(std::string_view ownerName, const TAppStateList& list, std::string_view defaultStyle);

}  // namespace kv
