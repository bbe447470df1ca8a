#pragma once
// Where the system's desktop and menu entries live. The setup program makes
// them and the uninstaller removes them, both through these names, so the
// two always meet the same files. The entries are the current user's own:
// - on the desktop: <desktop>/<link name>.desktop, where <desktop> is the
//   folder the XDG user dirs name (XDG_DESKTOP_DIR), else ~/Desktop;
// - in the menu, a group "Kelvatro" made the way desktops read a submenu: the entries under the vendor prefix
// "kelvatro-" in
//   $XDG_DATA_HOME/applications, the group's name and icon in a .directory
//   file in $XDG_DATA_HOME/desktop-directories, and a merged menu file in
//   $XDG_CONFIG_HOME/menus/applications-merged that puts the group into the
//   applications menu and the entries into the group (a folder under
//   applications makes no submenu: its entries would show bare).
// Earlier releases put the menu entries into a folder of the group's name
// under applications (<group>/<link name>.desktop); the names of that layout
// are kept so that its entries can be removed.
// A name that could reach outside its folder (empty, "." or "..", or holding
// "/" or a control character) gives no path: the routines then return an
// empty text, as they do when the user has no home folder.
#include <string>
#include <vector>

namespace kv {

inline constexpr const char* kMenuGroupName = "Kelvatro";
inline constexpr const char* kDefaultShortcutName = "Kelvatro";
inline constexpr const char* kUninstallShortcutName = "Uninstall";
inline constexpr const char* kDesktopEntryExtension = ".desktop";

// True when the name can be one file name inside a folder.
bool IsPlainEntryName(const std::string& name);

// The menu group's files, by their names in the folders below.
inline constexpr const char* kMenuProgramEntryFileName = "kelvatro-kelvatro.desktop";
inline constexpr const char* kMenuUninstallEntryFileName = "kelvatro-uninstall.desktop";
inline constexpr const char* kMenuDirectoryFileName = "kelvatro-kelvatro.directory";
inline constexpr const char* kMergedMenuFileName = "kelvatro-kelvatro.menu";
// The first line of every menu file: the freedesktop menu format's document
// type, by its public identifier and the address of its DTD.
inline constexpr const char* kMenuDocumentType =
    "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/menu-sp"
    "ec/menu-1.0.dtd\">\n";

std::string DesktopFolderPath();
// $XDG_DATA_HOME/desktop-directories and $XDG_CONFIG_HOME/menus/applications-merged.
std::string DesktopDirectoriesFolderPath();
std::string MergedMenusFolderPath();
// The group's four files: its two entries, its .directory file and its
// merged menu file, or none when the user has no home folder.
std::vector<std::string> MenuGroupFilePaths();

std::string ApplicationsFolderPath();
// The earlier layout's group folder and entries.
std::string MenuGroupFolderPath(const std::string& groupName);
std::string DesktopShortcutPath(const std::string& linkName);
std::string MenuShortcutPath(const std::string& groupName, const std::string& linkName);

}  // namespace kv
