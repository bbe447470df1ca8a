/*
 * Builds the paths of desktop and menu entries by joining a base folder, asked for anew on each
 * call, with names that first pass IsPlainEntryName. Empty text stands for "no path" and is handed
 * up from base folder to group folder to entry, so a caller needs to test just the final result.
 */
#include "start/desktop_entries.h"

#include "files/environment.h"
#include "shared/kv_error.h"

namespace kv {

bool IsPlainEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // fall below 0x20 and get an accented name refused.
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string DesktopFolderPath() {
  try {
    return GetSpecialFolderPath(kSpecialFolderDesktop, false);
  } catch (const KvError&) {
    return {};
  }
}

std::string ApplicationsFolderPath() {
  const std::string dataHome = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
  // Tested before the join, since an empty base would otherwise yield "/applications" at the root
  // of the file system.
  return dataHome.empty() ? std::string() : dataHome + "/applications";
}

std::string DesktopDirectoriesFolderPath() {
  const std::string dataHome = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
  return dataHome.empty() ? std::string() : dataHome + "/desktop-directories";
}

std::string MergedMenusFolderPath() {
  const std::string configHome = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
  return configHome.empty() ? std::string() : configHome + "/menus/applications-merged";
}

std::vector<std::string> MenuGroupFilePaths() {
  const std::string applications = ApplicationsFolderPath();
  const std::string directories = DesktopDirectoriesFolderPath();
  const std::string menus = MergedMenusFolderPath();
  // All four paths or none: a partial list would describe half a menu group.
  if (applications.empty() || directories.empty() || menus.empty()) return {};
  return {applications + "/" + kMenuProgramEntryFileName, applications + "/" + kMenuUninstallEntryFileName,
          directories + "/" + kMenuDirectoryFileName, menus + "/" + kMergedMenuFileName};
}

std::string MenuGroupFolderPath(const std::string& groupName) {
  const std::string applications = ApplicationsFolderPath();
  if (applications.empty() || !IsPlainEntryName(groupName)) return {};
  return applications + "/" + groupName;
}

std::string DesktopShortcutPath(const std::string& linkName) {
  const std::string desktop = DesktopFolderPath();
  if (desktop.empty() || !IsPlainEntryName(linkName)) return {};
  return desktop + "/" + linkName + kDesktopEntryExtension;
}

std::string MenuShortcutPath(const std::string& groupName, const std::string& linkName) {
  const std::string group = MenuGroupFolderPath(groupName);
  if (group.empty() || !IsPlainEntryName(linkName)) return {};
  // Group "Kelvatro" and link "Uninstall" give "Kelvatro/Uninstall.desktop" below the applications
  // folder.
  return group + "/" + linkName + kDesktopEntryExtension;
}

}  // namespace kv
