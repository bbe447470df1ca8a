/*
 * Builds the text of desktop entries, a .directory file and a merged menu file, and saves them in
 * the user's own desktop and menu folders. Text is put together first from Windows-1252 input,
 * converted to UTF-8 and escaped, and only then handed to a function that makes the folder and
 * saves the file. CreateSystemShortcuts does the whole job and collects a reason for each file
 * that failed, which EntriesNotMadeText turns into one sentence. The Create functions that return
 * bool write the same kinds of file singly and tell only success or failure.
 */
#include "setup/shortcuts.h"

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "platform/posix_io.h"
#include "setup/setup_file_routines.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "start/desktop_entries.h"

namespace kv {
namespace {

// An argument of Exec: in double quotes, with ", `, $ and \ escaped, and
// every % doubled, so that no character of a path is read as a field code.
std::string QuotedExecArgument(const std::string& utf8) {
  // Working byte by byte is sound in UTF-8, where the bytes of a multi-byte character are all 0x80
  // or above and so never equal one of these signs. For example, /srv/50%/a$b becomes
  // "/srv/50%%/a\$b", quotes included.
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
  // A raw line break here would end the value and let the rest be read as another key of the
  // entry. Each character is looked at once, so a backslash added by an escape is not escaped
  // again.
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
  // False also covers a file that was saved but could not be made runnable; that file stays in
  // place.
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
  // The program's own folder goes into Path, so the program starts with it as its working folder.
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
  // The two Filename values must be the names under which CreateSystemShortcuts saves the entries
  // in the applications folder. If one side changes alone, the submenu loses that entry.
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
  // Without this check an empty folder would turn the path below into "/" + name, a file at the
  // root of the file system.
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
    // The folder is made first because the entry is saved straight into it, and a new account may
    // have no desktop folder yet.
    ForceDirectoriesWithRetries(DesktopFolderPath());
  } catch (const KvError&) {
    return false;
  }
  return WriteEntry(path, entryText);
}

bool CreateStartMenuShortcut(const std::string& entryText, const std::string& entryFileName) {
  const std::string applications = ApplicationsFolderPath();
  // The file name comes from the caller and is joined to the folder as it stands, so it is checked
  // before anything is made on disk.
  if (applications.empty() || !IsPlainEntryName(entryFileName)) return false;
  try {
    ForceDirectoriesWithRetries(applications);
  } catch (const KvError&) {
    return false;
  }
  return WriteEntry(applications + "/" + entryFileName, entryText);
}

namespace {

std::string MenuDirectoryText(const std::string& groupName, const std::string& icon) {
  return "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + EntryValue(AnsiToUtf8(groupName)) +
         "\nIcon=" + EntryValue(AnsiToUtf8(icon)) + "\n";
}

}  // namespace

bool CreateMenuGroup(const std::string& groupName, const std::string& icon) {
  const std::string directory = MenuDirectoryText(groupName, icon);
  // The result is kept instead of returned at once, so that the menu file is still tried when the
  // .directory file fails. Moving this call behind the && below would skip it whenever the menu
  // file failed.
  const bool directoryWritten =
      WriteFileInFolder(DesktopDirectoriesFolderPath(), kMenuDirectoryFileName, directory);
  return WriteFileInFolder(MergedMenusFolderPath(), kMergedMenuFileName, MergedMenuText()) &&
         directoryWritten;
}

void RemoveOldLayoutMenuGroup(const std::string& groupName, const std::vector<std::string>& linkNames) {
  const std::string group = MenuGroupFolderPath(groupName);
  // Stops when there is no such group folder, which is the usual case once the earlier layout is
  // gone.
  if (group.empty() || !LookUpName(group, false).IsFolder()) return;
  for (const std::string& link : linkNames) {
    const std::string entry = MenuShortcutPath(groupName, link);
    if (entry.empty()) continue;
    // The look comes anew for each name, so a name listed twice is found absent the second time
    // and passed over. A folder at an entry's name is left alone, and then keeps the group folder
    // too.
    if (const NameLook look = EntryNamePresent(entry); look.Present() && !look.IsFolder())
      posix::Unlink(entry);
  }
  // A group that still holds other entries stays.
  posix::RemoveDirectory(group);
}

namespace {

// Saves one file of the entries into its folder, made when missing; the
// entries users start are made runnable. The reason it could not, or empty.
std::string SaveEntryFile(const std::string& folder, const std::string& name, const std::string& text,
                          bool runnable) {
  if (folder.empty()) return "no home folder is known";
  const std::string path = folder + "/" + name;
  try {
    ForceDirectoriesWithRetries(folder);
    SaveFileAtomically(path, text);
  } catch (const KvError& error) {
    // An error code gives the system's short reason, which fits the brackets of
    // EntriesNotMadeText; the exception's own message serves only when there is no code.
    return error.ErrorCode() != 0 ? posix::ErrorText(error.ErrorCode()) : error.Message();
  }
  if (!runnable) return {};
  // A failure here is returned as a reason although the file is already saved, since an entry that
  // is not runnable does not start from the desktop.
  const posix::Result changed = posix::ChangeMode(path, 0755);
  return changed.Ok() ? std::string() : posix::ErrorText(changed.error);
}

}  // namespace

std::vector<TEntryNotMade> CreateSystemShortcuts(const std::string& systemFolder,
                                                 const std::string& shortcutName, bool startMenu,
                                                 bool desktop) {
  const std::string icon = SystemIconPath(systemFolder);
  const std::string launcher = PathInFolder(systemFolder, kLauncherFileName);
  std::vector<TEntryNotMade> notMade;
  // Each call stands alone: a failure is added to notMade and the next file is still tried. With
  // no folder known, the bare file name is all there is to show as its path.
  const auto save = [&notMade](const std::string& folder, const std::string& name, const std::string& text,
                               bool runnable) {
    if (const std::string why = SaveEntryFile(folder, name, text, runnable); !why.empty())
      notMade.push_back({folder.empty() ? name : folder + "/" + name, why});
  };
  if (startMenu) {
    // An earlier release's group would list its "Uninstall" bare beside
    // the new group.
    RemoveOldLayoutMenuGroup(kMenuGroupName, {shortcutName, kDefaultShortcutName, kUninstallShortcutName});
    const std::string applications = ApplicationsFolderPath();
    // The file name is fixed and shortcutName goes only into the entry's text, so this entry needs
    // no check of the name, unlike the desktop's below.
    save(applications, kMenuProgramEntryFileName,
         MenuEntryText(launcher, shortcutName, kProgramComment, icon), true);
    save(applications, kMenuUninstallEntryFileName,
         MenuEntryText(PathInFolder(systemFolder, "Remove.Exe"), kUninstallShortcutName, kUninstallComment,
                       icon),
         true);
    save(DesktopDirectoriesFolderPath(), kMenuDirectoryFileName, MenuDirectoryText(kMenuGroupName, icon),
         false);
    // The group that shows the two entries, "Uninstall" among them.
    save(MergedMenusFolderPath(), kMergedMenuFileName, MergedMenuText(), false);
  }
  // Here the name becomes the file name itself. One that is not plain gets no desktop entry, and
  // nothing is added to notMade for it.
  if (desktop && IsPlainEntryName(shortcutName))
    save(DesktopFolderPath(), shortcutName + kDesktopEntryExtension,
         DesktopEntryText(launcher, shortcutName, kProgramComment, icon), true);
  return notMade;
}

std::string EntriesNotMadeText(const std::vector<TEntryNotMade>& notMade) {
  if (notMade.empty()) return {};
  // The early return above keeps this from wrapping round at size 0. With three entries, others is
  // 2: the first is named with its reason, followed by "and 2 other entries" and "they start";
  // with one, others is 0 and the text says "it starts".
  const std::size_t others = notMade.size() - 1;
  return "Setup could not make " + notMade.front().Path + " (" + notMade.front().Why + ")" +
         (others == 0
              ? std::string()
              : " and " + std::to_string(others) + (others == 1 ? " other entry" : " other entries")) +
         ", so your menu or desktop lacks what " + (others == 0 ? "it starts" : "they start") +
         ": once that folder is writable to you, install again.";
}

}  // namespace kv
