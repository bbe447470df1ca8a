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

// The entry of a program of the system at systemFolder.
std::string SystemEntryText(const std::string& systemFolder, const char* program, const std::string& linkName,
                            const char* comment) {
  const std::string icon = SystemIconPath(systemFolder);
  return DesktopEntryText(PathInFolder(systemFolder, program), linkName, comment, icon);
}

}  // namespace

std::string SystemIconPath(const std::string& systemFolder) {
  return PathInFolder(PathInFolder(systemFolder, "Document"), kSystemIconFileName);
}

std::string DesktopEntryText(const std::string& target, const std::string& linkName,
                             const std::string& comment, const std::string& icon) {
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
         "Terminal=false\n"
         "Categories=Office;\n";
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

bool CreateStartMenuShortcut(const std::string& entryText, const std::string& groupName,
                             const std::string& linkName) {
  const std::string path = MenuShortcutPath(groupName, linkName);
  if (path.empty()) return false;
  try {
    ForceDirectoriesWithRetries(MenuGroupFolderPath(groupName));
  } catch (const KvError&) {
    return false;
  }
  return WriteEntry(path, entryText);
}

void CreateSystemShortcuts(const std::string& systemFolder, const std::string& shortcutName, bool startMenu,
                           bool desktop) {
  const std::string program = SystemEntryText(systemFolder, kLauncherFileName, shortcutName, kProgramComment);
  if (startMenu) {
    CreateStartMenuShortcut(program, kMenuGroupName, shortcutName);
    const std::string uninstall =
        SystemEntryText(systemFolder, "Remove.Exe", kUninstallShortcutName, kUninstallComment);
    CreateStartMenuShortcut(uninstall, kMenuGroupName, kUninstallShortcutName);
  }
  if (desktop) CreateDesktopShortcut(program, shortcutName);
}

}  // namespace kv
