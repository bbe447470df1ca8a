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

// The text of a desktop entry that starts target (arguments empty here)
// in target's folder. Paths and the name are Windows-1252 and written as
// UTF-8; the program path is quoted as the entry format asks.
std::string DesktopEntryText(const std::string& target, const std::string& linkName);

// Creates or replaces <desktop>/<linkName>.desktop. False when it could not.
bool CreateDesktopShortcut(const std::string& target, const std::string& linkName);
// Creates or replaces <applications>/<groupName>/<linkName>.desktop, making
// the group folder when missing. False when it could not.
bool CreateStartMenuShortcut(const std::string& target, const std::string& groupName, const std::string& linkName);

// The install dialog's shortcuts for the system at systemFolder. Nothing is
// reported: a shortcut that cannot be made does not stop the installation.
void CreateSystemShortcuts(const std::string& systemFolder, const std::string& shortcutName, bool startMenu,
                           bool desktop);

}  // namespace kv
