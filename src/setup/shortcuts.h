#pragma once
// The entries through which users start the system: a desktop entry
// (.desktop file) on the user's desktop starting the launcher, and a menu
// group "Kelvatro" holding an entry that starts the launcher and an
// "Uninstall" entry starting the uninstaller's first stage.
// start/desktop_entries.h says where they live, so that the uninstaller
// finds the same files. The menu group is made the way desktops read a
// submenu (the entries, a .directory file and a merged menu
// file), so desktops show it as a submenu rather than listing its entries
// bare among the others. A desktop entry of the same name is replaced; one
// of another name stays. The menu's program entry has one file whatever its
// name, so a new name replaces it.
//
// Entries are the user's own: the Part's "all users" entries would need the
// system's shared folders, which only root may write.
#include <string>
#include <vector>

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
// The same for an entry of the menu group, without a category: the merged
// menu file alone places it, in the group and nowhere else.
std::string MenuEntryText(const std::string& target, const std::string& linkName, const std::string& comment,
                          const std::string& icon);

// Creates or replaces <desktop>/<linkName>.desktop with the entry's text.
// False when it could not.
bool CreateDesktopShortcut(const std::string& entryText, const std::string& linkName);
// Creates or replaces <applications>/<entryFileName> with the entry's text,
// making the folder when missing. False when it could not.
bool CreateStartMenuShortcut(const std::string& entryText, const std::string& entryFileName);
// Creates or replaces the group's .directory file (its name groupName and
// the icon) and the merged menu file that holds the group's two entries.
// False when either could not be written.
bool CreateMenuGroup(const std::string& groupName, const std::string& icon);
// Removes the entries of the earlier layout's group folder named by
// linkNames (a link in an entry's place is removed itself), and the folder
// when nothing else is left in it; a link in the folder's place is not
// entered. Nothing is reported.
void RemoveOldLayoutMenuGroup(const std::string& groupName, const std::vector<std::string>& linkNames);

// A file of the entries that could not be made, and why.
struct TEntryNotMade {
  std::string Path;
  std::string Why;
  bool operator==(const TEntryNotMade&) const = default;
};

// The install dialog's shortcuts for the system at systemFolder. A file
// that cannot be made does not stop the installation, nor the other files:
// each is returned, for the installation's end to tell (the merged menu
// file among them holds the group, and so the "Uninstall" entry, users are
// sent to).
std::vector<TEntryNotMade> CreateSystemShortcuts(const std::string& systemFolder,
                                                 const std::string& shortcutName, bool startMenu,
                                                 bool desktop);

// What the installation's end says of them; empty when all were made.
std::string EntriesNotMadeText(const std::vector<TEntryNotMade>& notMade);

}  // namespace kv
