#include "setup/shortcuts.h"

#include "platform/posix_io.h"
#include "setup/setup_file_routines.h"
#include "shared/ansi_codec.h"
#include "shared/atomic_file_save.h"
#include "shared/desktop_entries.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/system_folder.h"

namespace kv {
namespace {

// An argument of Exec: in double quotes, with ", `, $ and \ escaped, and
// every % doubled, so that no character of a path is read as a field code.
std::string QuotedExecArgument(const std::string& utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// A value of Name or Path: one line, with the escapes the format knows.
std::string EntryValue(const std::string& utf8) {
  std::string value;
  for (char c : utf8) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\r')
      value += "\\r";
    else if (c == '\t')
      value += "\\t";
    else
      value += c;
  }
  return value;
}

bool WriteEntry(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  try {
    SaveFileAtomically(path, text);
  } catch (const KvError&) {
    return false;
  }
  // Desktops start only entries their owner may run.
  return posix::ChangeMode(path, 0755).Ok();
}

constexpr const char* kProgramComment = "Material lists, nesting, buy lists and reports for steel shops";
constexpr const char* kUninstallComment = "Remove Kelvatro and all of its data from this computer";

}  // namespace

std::string SystemIconPath(const std::string& systemFolder) {
  return PathInFolder(PathInFolder(systemFolder, "Document"), kSystemIconFileName);
}

namespace {

std::string EntryText(const std::string& target, const std::string& linkName, const std::string& comment,
                      const std::string& icon, bool inOffice) {
  std::string folder;
  bool noParent = false;
  SplitParentFolder(target, folder, noParent);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         EntryValue(AnsiToUtf8(linkName)) +
         "\n"
         "Comment=" +
         EntryValue(AnsiToUtf8(comment)) +
         "\n"
         "Icon=" +
         EntryValue(AnsiToUtf8(icon)) +
         "\n"
         "Exec=" +
         QuotedExecArgument(AnsiToUtf8(target)) +
         "\n"
         "Path=" +
         EntryValue(AnsiToUtf8(folder)) +
         "\n"
         "Terminal=false\n" +
         (inOffice ? "Categories=Office;\n" : "");
}

// The merged menu: a submenu of the applications menu that takes its name
// and icon from the .directory file and holds exactly the group's entries,
// by their desktop file IDs. Menu files must declare their document type,
// which tells a loader the format's version.
std::string MergedMenuText() {
  return std::string(kMenuDocumentType) +
         "<Menu>\n"
         "  <Name>Applications</Name>\n"
         "  <Menu>\n"
         "    <Name>kelvatro-kelvatro</Name>\n"
         "    <Directory>" +
         kMenuDirectoryFileName +
         "</Directory>\n"
         "    <Include>\n"
         "      <Filename>" +
         kMenuProgramEntryFileName +
         "</Filename>\n"
         "      <Filename>" +
         kMenuUninstallEntryFileName +
         "</Filename>\n"
         "    </Include>\n"
         "  </Menu>\n"
         "</Menu>\n";
}

bool WriteFileInFolder(const std::string& folder, const std::string& name, const std::string& text) {
  if (folder.empty()) return false;
  try {
    ForceDirectoriesWithRetries(folder);
    SaveFileAtomically(folder + "/" + name, text);
  } catch (const KvError&) {
    return false;
  }
  return true;
}

}  // namespace

std::string DesktopEntryText(const std::string& target, const std::string& linkName,
                             const std::string& comment, const std::string& icon) {
  return EntryText(target, linkName, comment, icon, true);
}

std::string MenuEntryText(const std::string& target, const std::string& linkName, const std::string& comment,
                          const std::string& icon) {
  return EntryText(target, linkName, comment, icon, false);
}

bool CreateDesktopShortcut(const std::string& entryText, const std::string& linkName) {
  const std::string path = DesktopShortcutPath(linkName);
  if (path.empty()) return false;
  try {
    ForceDirectoriesWithRetries(DesktopFolderPath());
  } catch (const KvError&) {
    return false;
  }
  return WriteEntry(path, entryText);
}

bool CreateStartMenuShortcut(const std::string& entryText, const std::string& entryFileName) {
  const std::string applications = ApplicationsFolderPath();
  if (applications.empty() || !IsPlainEntryName(entryFileName)) return false;
  try {
    ForceDirectoriesWithRetries(applications);
  } catch (const KvError&) {
    return false;
  }
  return WriteEntry(applications + "/" + entryFileName, entryText);
}

bool CreateMenuGroup(const std::string& groupName, const std::string& icon) {
  const std::string directory =
      "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + EntryValue(AnsiToUtf8(groupName)) +
      "\nIcon=" + EntryValue(AnsiToUtf8(icon)) + "\n";
  const bool directoryWritten =
      WriteFileInFolder(DesktopDirectoriesFolderPath(), kMenuDirectoryFileName, directory);
  return WriteFileInFolder(MergedMenusFolderPath(), kMergedMenuFileName, MergedMenuText()) &&
         directoryWritten;
}

void RemoveOldLayoutMenuGroup(const std::string& groupName, const std::vector<std::string>& linkNames) {
  const std::string group = MenuGroupFolderPath(groupName);
  if (group.empty() || !LookUpName(group, false).IsFolder()) return;
  for (const std::string& link : linkNames) {
    const std::string entry = MenuShortcutPath(groupName, link);
    if (entry.empty()) continue;
    if (const NameLook look = EntryNamePresent(entry); look.Present() && !look.IsFolder())
      posix::Unlink(entry);
  }
  // A group that still holds other entries stays.
  posix::RemoveDirectory(group);
}

void CreateSystemShortcuts(const std::string& systemFolder, const std::string& shortcutName, bool startMenu,
                           bool desktop) {
  const std::string icon = SystemIconPath(systemFolder);
  const std::string launcher = PathInFolder(systemFolder, kLauncherFileName);
  if (startMenu) {
    // An earlier release's group would list its "Uninstall" bare beside
    // the new group.
    RemoveOldLayoutMenuGroup(kMenuGroupName, {shortcutName, kDefaultShortcutName, kUninstallShortcutName});
    CreateStartMenuShortcut(MenuEntryText(launcher, shortcutName, kProgramComment, icon),
                            kMenuProgramEntryFileName);
    CreateStartMenuShortcut(MenuEntryText(PathInFolder(systemFolder, "Remove.Exe"), kUninstallShortcutName,
                                          kUninstallComment, icon),
                            kMenuUninstallEntryFileName);
    CreateMenuGroup(kMenuGroupName, icon);
  }
  if (desktop)
    CreateDesktopShortcut(DesktopEntryText(launcher, shortcutName, kProgramComment, icon), shortcutName);
}

}  // namespace kv
