/*
 * Keeps settings as name=value lines, found by name without regard to case, and moves them between
 * memory and a file in the user's settings folder. ReadAppStateFile fills the global AppStateList,
 * and WriteAppStateFile sorts and saves it. A failed read is remembered by file name, so that the
 * next write merges the session into the file instead of replacing it. AppStateFileName has to be
 * set first, as both do nothing while it is empty. The store and read helpers build their keys
 * from an owner and a name and work on whichever list they are given. The program's location goes
 * to a separate ini file under the user's configuration folder.
 */
#include "start/app_state.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "files/atomic_file_save.h"
#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/user_settings_folder.h"
#include "platform/posix_environment.h"
#include "platform/private_folder.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {

TAppStateList AppStateList;
std::string AppStateFileName;
std::string UserSettingsFolder;

namespace {

// The first "=" ends the name, so "Zoom=a=b" gives "Zoom". A line without one gets the empty name,
// which SetValue refuses to store.
std::string_view NameOfLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view{} : line.substr(0, eq);
}

// An ordering for the sort: the first differing letter decides after upper-casing, and a name that
// is the start of another comes first, "Main" before "Main-Left".
bool CaseInsensitiveLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned: where char is signed, the accented letters from 0x80 up would be
    // negative and sort before the ASCII ones.
    const auto ca = static_cast<unsigned char>(AnsiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AnsiUpper(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

// Takes off one slash at most, so "/data/" becomes "/data", while "/" alone stays the root folder.
std::string WithoutOneTrailingSlash(std::string_view text) {
  if (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// The lines of a name=value file, read whole while nobody may write it.
// Raises the file layer's error when it cannot be read.
std::vector<std::string> ReadNameValueLines(const std::string& name) {
  FileVariable file(FileKind::Untyped);
  AssignFile(file, name);
  // The mode has to be set before Reset, which opens the file with it.
  ScopedOpenMode readOnly(kOpenModeReadDenyWrite);
  Reset(file, 1);
  // Reset was given a record size of 1, so FileSize counts bytes and can size the buffer directly.
  std::string bytes(static_cast<std::size_t>(FileSize(file)), '\0');
  BlockReadExactly(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  CloseFile(file);
  return SplitAppStateFileText(bytes);
}

// The folder that holds a settings file (empty for a bare name).
std::string FolderOfSettingsFile(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

// The lines of the user's settings file fileName, read through the user's
// settings folder as opened (user_settings_folder.h), never by a path made
// from its name: none when there is no such folder or file. Raises the
// failure, naming the file by its path.
std::optional<std::vector<std::string>> ReadSettingsFileLines(const std::string& fileName) {
  const std::unique_ptr<const OpenedUserSettingsFolder> folder =
      OpenUserSettingsFolderWherePresent(FolderOfSettingsFile(fileName));
  if (!folder) return std::nullopt;
  try {
    const std::string through = folder->PathOf(FileNameOfPath(fileName));
    if (FileExists(through).Absent()) return std::nullopt;
    return ReadNameValueLines(through);
  } catch (KvError& e) {
    // The message carries the name the file was opened through, so it is turned back into the path
    // the user knows before the error goes on.
    e.SetMessage(folder->NamedByPath(e.Message()));
    throw;
  }
}

}  // namespace

// Gives the first match, or -1. Where a name stands on two lines, the first is both the one read
// and the one SetValue replaces; the later one stays in the list unused.
int TAppStateList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view lineName = NameOfLine(lines_[i]);
    if (lineName.size() == name.size() && SameTextAnsi(lineName, name)) return static_cast<int>(i);
  }
  return -1;
}

// Leaves value alone when the name is missing. The value is all that follows the first "=", so
// "Zoom=a=b" gives "a=b", and "Zoom=" is found with an empty value.
bool TAppStateList::ValueOf(std::string_view name, std::string& value) const {
  const int i = IndexOfName(name);
  if (i < 0) return false;
  const std::string& line = lines_[static_cast<std::size_t>(i)];
  value = line.substr(line.find('=') + 1);
  return true;
}

void TAppStateList::SetValue(std::string_view name, std::string_view value) {
  // Such input is dropped without a word, because it would break the line format: an "=" in the
  // name would move the split between name and value, and a line break would make two lines at the
  // next read. An "=" in the value does no harm.
  if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return;
  std::string line = Joined({name, "=", value});
  const int i = IndexOfName(name);
  if (i >= 0)
    lines_[static_cast<std::size_t>(i)] = std::move(line);
  else
    lines_.push_back(std::move(line));
}

void TAppStateList::Sort() {
  // On the name alone: two lines of one name (a hand-edited or damaged file)
  // keep their order, so the line that wins a lookup still wins after a save.
  // A line without "=" sorts by its whole text.
  auto key = [](const std::string& line) { return std::string_view(line).substr(0, line.find('=')); };
  std::stable_sort(lines_.begin(), lines_.end(), [&](const std::string& a, const std::string& b) {
    return CaseInsensitiveLess(key(a), key(b));
  });
}

std::string StateOwnerName(std::string_view componentName) {
  return componentName.empty() ? std::string(kNotFormSpecificOwner) : std::string(componentName);
}

// Accepts CR LF and bare LF endings. "a=1\r\n\nb=2" gives "a=1", an empty line and "b=2"; a break
// at the very end of the text adds no empty line after it.
std::vector<std::string> SplitAppStateFileText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    // The test of end against start comes first, as a text beginning with a line feed has no
    // character before it to look at.
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

// Ends every line, the last included, with CR LF, so SplitAppStateFileText gets the same lines
// back.
std::string AppStateFileText(const TAppStateList& list) {
  std::string text;
  for (const std::string& line : list.Lines()) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

// The settings file whose last read failed: the list lacks what it holds.
std::string unreadAppStateFile;

// The lines of the settings file, none when there is no file; raises a
// message that names the file and the reason.
std::optional<std::vector<std::string>> ReadAppStateLines() {
  try {
    return ReadSettingsFileLines(AppStateFileName);
  } catch (KvError& e) {
    e.SetMessage("Your settings could not be read from the file " + AppStateFileName + ": " + e.Message());
    throw;
  }
}

}  // namespace

// A missing file counts as success and leaves AppStateList as it stood. A failed read leaves the
// list alone too, but notes the file for WriteAppStateFile; failure may be null when the caller
// does not want the text.
bool ReadAppStateFile(std::string* failure) {
  unreadAppStateFile.clear();
  if (AppStateFileName.empty()) return true;
  try {
    if (std::optional<std::vector<std::string>> lines = ReadAppStateLines()) AppStateList.SetLines(*lines);
    return true;
  } catch (const KvError& e) {
    unreadAppStateFile = AppStateFileName;
    if (failure != nullptr) *failure = e.Message();
    return false;
  }
}

void WriteAppStateFile() {
  if (AppStateFileName.empty()) return;
  // Names are compared instead of keeping a flag, so a failed read of one file does not affect the
  // saving of another that AppStateFileName was set to since.
  if (unreadAppStateFile == AppStateFileName) {
    // The list holds only what this run set; written alone it would drop
    // every other setting of the file. Read now, the file takes this run's
    // values over its own; still unreadable, it is left as it is.
    TAppStateList merged;
    try {
      // A file that has gone since the failed read gives no lines, and this run's values are then
      // saved alone.
      merged.SetLines(ReadAppStateLines().value_or(std::vector<std::string>{}));
    } catch (KvError& e) {
      e.SetMessage(e.Message() +
                   "\r\n\r\nThe settings of this session were not saved, so that those in the "
                   "file are kept.");
      // The note of the unread file stays set here, so the next write tries the merge again.
      throw;
    }
    // With "Zoom=2" and "Lang=en" in the file and "Zoom=3" set in this run, the result is "Zoom=3"
    // and "Lang=en". Lines of this run without "=" are left out.
    for (const std::string& line : AppStateList.Lines()) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) merged.SetValue(line.substr(0, eq), line.substr(eq + 1));
    }
    // The merged list becomes the live one and the note is cleared, so later writes save it
    // directly without reading the file again.
    AppStateList = std::move(merged);
    unreadAppStateFile.clear();
  }
  AppStateList.Sort();
  SaveFileInUserSettingsFolder(FolderOfSettingsFile(AppStateFileName), FileNameOfPath(AppStateFileName),
                               AppStateFileText(AppStateList));
}

std::string PlacementKey(std::string_view owner, std::string_view what) { return Joined({owner, "-", what}); }
// The kind in the middle, as in "Main-Boolean-Grid", keeps a boolean apart from a path or file
// name stored under the same owner and name.
std::string BooleanStateKey(std::string_view owner, std::string_view name) {
  return Joined({owner, "-Boolean-", name});
}
std::string FileNameStateKey(std::string_view owner, std::string_view name) {
  return Joined({owner, "-FileName-", name});
}
std::string PathStateKey(std::string_view owner, std::string_view name) {
  return Joined({owner, "-Path-", name});
}
std::string ListViewColumnKey(std::string_view form, std::string_view listView, std::string_view caption) {
  return Joined({form, "-", listView, "-", caption});
}
std::string AppStyleKey(std::string_view ownerName) { return Joined({ownerName, "-AppStyle"}); }

void StoreStateBoolean(std::string_view owner, std::string_view name, bool value, TAppStateList& list) {
  list.SetValue(BooleanStateKey(owner, name), value ? "True" : "False");
}

// Only the exact text "True" is true. A missing entry reads as false, so callers cannot tell it
// from a stored "False".
bool ReadStateBoolean(std::string_view owner, std::string_view name, const TAppStateList& list) {
  std::string value;
  return list.ValueOf(BooleanStateKey(owner, name), value) && value == "True";
}

void StoreStateFileName(std::string_view owner, std::string_view name, std::string_view fileName,
                        TAppStateList& list) {
  list.SetValue(FileNameStateKey(owner, name), WithoutOneTrailingSlash(fileName));
}

// A stored name counts only while its file is there; otherwise the default is returned, without
// being checked itself.
std::string ReadStateFileName(std::string_view owner, std::string_view name, std::string_view defaultName,
                              const TAppStateList& list) {
  std::string value;
  if (list.ValueOf(FileNameStateKey(owner, name), value) && FileExists(value).Present()) return value;
  return std::string(defaultName);
}

void StoreStatePath(std::string_view owner, std::string_view name, std::string_view folder,
                    TAppStateList& list) {
  list.SetValue(PathStateKey(owner, name), WithoutOneTrailingSlash(folder));
}

// Follows the rule of ReadStateFileName, with a folder in place of the file.
std::string ReadStatePath(std::string_view owner, std::string_view name, std::string_view defaultFolder,
                          const TAppStateList& list) {
  std::string value;
  if (list.ValueOf(PathStateKey(owner, name), value) && FolderExists(value).Present()) return value;
  return std::string(defaultFolder);
}

void StoreStateInteger(std::string_view key, int value, TAppStateList& list) {
  list.SetValue(key, std::to_string(value));
}

bool ReadStateInteger(std::string_view key, const TAppStateList& list, int& value) {
  std::string text;
  if (!list.ValueOf(key, text) || text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
  if (*first == '+') ++first;
  int parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // The number must fill the text and fit an int: "12px" stops early and "99999999999" is out of
  // range. Both return false with value unchanged.
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

void StoreAppStyle(std::string_view ownerName, std::string_view styleName, TAppStateList& list) {
  list.SetValue(AppStyleKey(ownerName), styleName);
}

bool AppStyleIsStored(std::string_view ownerName, const TAppStateList& list) {
  return list.HasName(AppStyleKey(ownerName));
}

std::string StoredAppStyle(std::string_view ownerName, const TAppStateList& list,
                           std::string_view defaultStyle) {
  std::string value;
  // A style stored as empty text is returned empty; the default stands in only for a missing
  // entry.
  return list.ValueOf(AppStyleKey(ownerName), value) ? value : std::string(defaultStyle);
}

// Root "/srv/kv/", user "Desk Two" and serial "1A2B" give "/srv/kv/OruUsers/DeskTwo_1A2B",
// provided SanitizeFileName leaves the name unchanged. A change to how the parts are joined would
// leave existing settings folders unfound.
std::string UserSettingsFolderFor(std::string_view rootDir, std::string_view userName,
                                  std::string_view serial) {
  std::string user(userName);
  RemoveAllSpaces(user);
  return Joined({WithoutOneTrailingSlash(rootDir), "/OruUsers/", SanitizeFileName(user, true), "_", serial});
}

std::string UserSettingsFolderOfSystem(std::string_view systemFolder) {
  return UserSettingsFolderFor(systemFolder, WindowsUserName(),
                               VolumeSerialOfDrive(GetWindowsDriveLetter(), true));
}

// Fills a list of its own, so the running program's AppStateList and its note of an unread file
// stay untouched.
TAppStateList ReadUserSettingsOfSystem(std::string_view systemFolder) {
  TAppStateList list;
  if (systemFolder.empty()) return list;
  const std::string fileName = UserSettingsFolderOfSystem(systemFolder) + "/" + kAppStateFileLeafName;
  try {
    if (std::optional<std::vector<std::string>> lines = ReadSettingsFileLines(fileName))
      list.SetLines(*lines);
  } catch (const KvError&) {
    // An unreadable file counts as none: the default style then shows.
  }
  return list;
}

std::string ProgramLocationFileName(std::string_view maker, std::string_view applicationTitle) {
  std::string config;
  // Only an absolute path is taken; a relative or empty XDG_CONFIG_HOME falls through to HOME.
  // With neither usable the name is empty, and WriteProgramLocationToRegistry then writes nothing.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = std::string(home) + "/.config";
  } else {
    return {};
  }
  return Joined({WithoutOneTrailingSlash(config), "/", maker, "/", applicationTitle, ".ini"});
}

void WriteProgramLocationToRegistry(std::string_view maker, std::string_view applicationTitle,
                                    std::string_view programFolder) {
  const std::string fileName = ProgramLocationFileName(maker, applicationTitle);
  if (fileName.empty()) return;
  try {
    std::string folder;
    bool noParent = false;
    SplitParentFolder(fileName, folder, noParent);
    if (noParent || EnsurePrivateFolder(folder, true) != 0) return;
    TAppStateList lines;
    // The lines already there are loaded first, so that setting the location keeps them. If they
    // cannot be read, the error skips the save and the file stays as it was.
    if (FileExists(fileName).Present()) lines.SetLines(ReadNameValueLines(fileName));
    lines.SetValue("Location", programFolder);
    SaveFileAtomically(fileName, AppStateFileText(lines));
  } catch (const KvError&) {
    // The setup program then finds no location; nothing else depends on it.
  }
}

}  // namespace kv
