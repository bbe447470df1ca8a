#pragma once
// The entries through which users start the system: a desktop entry
// (.desktop file) on the user's desktop and one in the applications menu
// under the group "Kelvatro", both starting the launcher, and an
// "Uninstall" entry in the same group starting the uninstaller's first
// stage. desktop_entries.h says where they live, so that the uninstaller
// finds the same files. An entry of the same name is replaced; an entry of
// another name stays.
//
// Entries are the user's own: the Part's "all users" entries would need the
// system's shared folders, which only root may write.
#include <string>

namespace kv {

// The system's icon, which the installation puts into the Document folder
// from the media (docs/Kelvatro.svg of the repository).
inline constexpr const char* kSystemIconFileName = "Kelvatro.svg";
// systemFolder + "/Document/Kelvatro.svg".
std::string SystemIconPath(const std::string& systemFolder);

// The text of a desktop entry that starts target (arguments empty here)
// in target's folder, with the system's icon, the comment and the Office
// category, so that the desktop's menu files it where a user looks. Paths
// and texts are Windows-1252 and written as UTF-8; the program path is
// quoted as the entry format asks.
std::string DesktopEntryText(const std::string& target, const std::string& linkName,
                             const std::string& comment, const std::string& icon);

// Creates or replaces <desktop>/<linkName>.desktop with the entry's text.
// False when it could not.
bool CreateDesktopShortcut(const std::string& entryText, const std::string& linkName);
// Creates or replaces <applications>/<groupName>/<linkName>.desktop, making
// the group folder when missing. False when it could not.
bool CreateStartMenuShortcut(const std::string& entryText, const std::string& groupName,
                             const std::string& linkName);

// The install dialog's shortcuts for the system at systemFolder. Nothing is
// reported: a shortcut that cannot be made does not stop the installation.
void CreateSystemShortcuts(const std::string& systemFolder, const std::string& shortcutName, bool startMenu,
                           bool desktop);

}  // namespace kv
