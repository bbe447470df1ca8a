#pragma once
// The per-user settings: one process-wide list of name=value lines, kept in
// the user's StateInfo.Ini in the data tree. Names are found without regard
// to case and the first matching line wins; values are text. A store
// replaces a value in place or appends a line; nothing is ever removed.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class TAppStateList {
 public:
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines) { lines_ = std::move(lines); }
  void Clear() { lines_.clear(); }

  // Index of the first line whose name (the text before its first "=")
  // matches, ignoring case; -1 when none does.
  int IndexOfName(std::string_view name) const;
  bool ValueOf(std::string_view name, std::string& value) const;
  bool HasName(std::string_view name) const { return IndexOfName(name) >= 0; }
  // A value holding a line break would split into two lines of the file and
  // could forge another setting, so such a value is not stored.
  void SetValue(std::string_view name, std::string_view value);
  // Sorts the lines by name without regard to case; lines of the same name
  // keep their order, so the first match stays first.
  void Sort();

 private:
  std::vector<std::string> lines_;
};

// The list every form reads and stores through, and the full name of the
// file it is kept in (empty until the main window sets it at start).
extern TAppStateList AppStateList;
extern std::string AppStateFileName;
// The folder that holds AppStateFileName.
extern std::string UserSettingsFolder;

// The owner name of a setting that belongs to no form.
inline constexpr const char* kNotFormSpecificOwner = "(NotForm-Specific)";
std::string StateOwnerName(std::string_view componentName);

// Replaces the list by the lines of AppStateFileName when that file exists.
// Returns false (the list unchanged, the reason in failure, naming the file)
// when it cannot be found out or read.
bool ReadAppStateFile(std::string* failure = nullptr);
// Sorts the list and saves it whole under AppStateFileName, CRLF-ended
// lines, crash-safe: a failure leaves the old file as it was and is raised.
// Does nothing while AppStateFileName is empty. After a failed read of the
// file, it is read first and the list's values go over its own; when it
// still cannot be read, it is left as it was and the failure is raised.
// The file is read and saved through its folder, the user's settings
// folder, as opened (files/user_settings_folder.h): a save into a folder
// that cannot be opened so, or left its name, raises KvFolderMovedError.
void WriteAppStateFile();

// The file's exact text for a list, and the lines of a file's text (CRLF
// or LF; no line for the end of the last one).
std::string AppStateFileText(const TAppStateList& list);
std::vector<std::string> SplitAppStateFileText(std::string_view text);

// Keys of the settings.
std::string PlacementKey(std::string_view owner, std::string_view what);  // owner "-" what
std::string BooleanStateKey(std::string_view owner, std::string_view name);
std::string FileNameStateKey(std::string_view owner, std::string_view name);
std::string PathStateKey(std::string_view owner, std::string_view name);
std::string ListViewColumnKey(std::string_view form, std::string_view listView, std::string_view caption);
std::string AppStyleKey(std::string_view ownerName);

void StoreStateBoolean(std::string_view owner, std::string_view name, bool value, TAppStateList& list);
// True only when the key exists and its value is exactly "True".
bool ReadStateBoolean(std::string_view owner, std::string_view name, const TAppStateList& list);
// Stored with one trailing separator removed.
void StoreStateFileName(std::string_view owner, std::string_view name, std::string_view fileName,
                        TAppStateList& list);
// The stored name when it names an existing file, else the default.
std::string ReadStateFileName(std::string_view owner, std::string_view name, std::string_view defaultName,
                              const TAppStateList& list);
void StoreStatePath(std::string_view owner, std::string_view name, std::string_view folder,
                    TAppStateList& list);
// The stored folder when it exists, else the default.
std::string ReadStatePath(std::string_view owner, std::string_view name, std::string_view defaultFolder,
                          const TAppStateList& list);

void StoreStateInteger(std::string_view key, int value, TAppStateList& list);
// False when the key is absent or its value is not a whole decimal number
// (a hand-edited file): the caller then keeps its default.
bool ReadStateInteger(std::string_view key, const TAppStateList& list, int& value);

void StoreAppStyle(std::string_view ownerName, std::string_view styleName, TAppStateList& list);
bool AppStyleIsStored(std::string_view ownerName, const TAppStateList& list);
// The stored style name, else the default.
std::string StoredAppStyle(std::string_view ownerName, const TAppStateList& list,
                           std::string_view defaultStyle);

// The per-user settings folder: root + "/OruUsers/" +
// the user's name without blanks, made safe as a file name, "_" and the
// eight-digit serial.
std::string UserSettingsFolderFor(std::string_view rootDir, std::string_view userName,
                                  std::string_view serial);
inline constexpr const char* kAppStateFileLeafName = "StateInfo.Ini";
// The current user's settings folder under a system folder, the one the main
// program keeps (the user's name and the serial of the system's drive).
std::string UserSettingsFolderOfSystem(std::string_view systemFolder);
// The current user's settings kept under a system folder, read without
// touching AppStateList; empty when there is no such file or it cannot be
// read. The setup program and the uninstaller only read them.
TAppStateList ReadUserSettingsOfSystem(std::string_view systemFolder);

// The maker and title under which the main program records its folder.
inline constexpr const char* kProgramLocationMaker = "Morvane";
inline constexpr const char* kProgramLocationTitle = "Kelvatro";

// Records the program folder for the setup program: the key Location of
// <config>/<maker>/<title>.ini, where <config> is $XDG_CONFIG_HOME or
// ~/.config. Other lines of the file stay. Failures are silent.
void WriteProgramLocationToRegistry(std::string_view maker, std::string_view applicationTitle,
                                    std::string_view programFolder);
// The file WriteProgramLocationToRegistry writes; empty when no home is known.
std::string ProgramLocationFileName(std::string_view maker, std::string_view applicationTitle);

}  // namespace kv
