#pragma once
// Where the system's desktop and menu entries live. The setup program makes
// them and the uninstaller removes them, both through these names, so the
// two always meet the same files. The entries are the current user's own
// .desktop files:
// - on the desktop: <desktop>/<link name>.desktop, where <desktop> is the
//   folder the XDG user dirs name (XDG_DESKTOP_DIR), else ~/Desktop;
// - in the menu: the group is a folder of its name in
//   $XDG_DATA_HOME/applications (else ~/.local/share/applications), holding
//   <group>/<link name>.desktop for the program and for "Uninstall".
// A name that could reach outside its folder (empty, "." or "..", or holding
// "/" or a control character) gives no path: the routines then return an
// empty text, as they do when the user has no home folder.
#include <string>

namespace kv {

inline constexpr const char* kMenuGroupName = "Kelvatro";
inline constexpr const char* kDefaultShortcutName = "Kelvatro";
inline constexpr const char* kUninstallShortcutName = "Uninstall";
inline constexpr const char* kDesktopEntryExtension = ".desktop";

// True when the name can be one file name inside a folder.
bool IsPlainEntryName(const std::string& name);

std::string DesktopFolderPath();
std::string ApplicationsFolderPath();
std::string MenuGroupFolderPath(const std::string& groupName);
std::string DesktopShortcutPath(const std::string& linkName);
std::string MenuShortcutPath(const std::string& groupName, const std::string& linkName);

}  // namespace kv
