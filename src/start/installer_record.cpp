#include "start/installer_record.h"

#include <cerrno>
#include <string_view>

#include "files/atomic_file_save.h"
#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "platform/file_system_facts.h"
#include "platform/group_access.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "shared/string_routines.h"
#include "start/app_state.h"

namespace kv {
namespace {

// A record is two short lines; anything longer is not one.
constexpr std::int64_t kLongestRecord = 1024;
// A key file holds one path.
constexpr std::int64_t kLongestKeyFile = 8192;

std::string RecordPath(const std::string& systemFolder) {
  return systemFolder + "/" + kInstallerRecordFileName;
}

TInstallerRecord ParsedRecord(const std::string& text) {
  TInstallerRecord record;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("User=")) record.User = line.substr(5);
    if (line.starts_with("Key=") && IsRandomMark(line.substr(4))) record.Key = line.substr(4);
    start = end + 1;
  }
  return record;
}

std::string EffectiveUserName() {
  const unsigned id = posix::EffectiveUserId();
  const std::string name = posix::UserNameOfId(id);
  return name.empty() ? "user " + std::to_string(id) : name;
}

// The folder a key file names; empty when it names none.
std::string SystemFolderOfKeyFile(const std::string& keyFile) {
  std::string text;
  if (!ReadFileStartWithRetries(keyFile, -1, text, kLongestKeyFile)) return {};
  std::string folder = text.substr(0, text.find('\n'));
  if (!folder.empty() && folder.back() == '\r') folder.pop_back();
  return folder;
}

// One folder, whatever the spelling of either name; a name that cannot be
// looked at names no folder here.
bool NamesSameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  try {
    const NameLook la = LookUpName(a, true);
    const NameLook lb = LookUpName(b, true);
    return la.IsFolder() && lb.IsFolder() && la.Status().device == lb.Status().device &&
           la.Status().inode == lb.Status().inode;
  } catch (const KvError&) {
    return false;
  }
}

// The folder the key goes into, made private; raises where it cannot be had.
std::string FolderToKeepKeyIn() {
  const std::string folder = InstallerKeyFolder();
  if (folder.empty())
    throw KvError("No home folder is known to this user, so the installer's key has no place to be kept.");
  if (const int error = EnsurePrivateFolder(folder, true); error != 0)
    throw KvInOutError(
        "The folder " + folder + " cannot keep the installer's key: " + posix::ErrorText(error), error);
  return folder;
}

}  // namespace

std::string InstallerKeyName(const std::string& systemFolder) {
  std::string folder = systemFolder;
  if (folder.empty() || folder.front() != '/') {
    std::string current;
    if (const int error = posix::CurrentFolder(current); error != 0)
      throw KvInOutError("The current folder, which " + systemFolder +
                             " is named from, cannot be read: " + posix::ErrorText(error),
                         error);
    folder = folder.empty() ? current : current + "/" + folder;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::vector<std::string> HeldInstallerKeyFilesNaming(const std::string& systemFolder) {
  const std::string keys = InstallerKeyFolder();
  if (keys.empty() || EnsurePrivateFolder(keys, false) != 0) return {};
  const std::string named = InstallerKeyName(systemFolder);
  std::vector<std::string> files;
  for (const FolderEntry& entry : ListFolderEntries(keys)) {
    const std::string file = IsRandomMark(entry.name) ? HeldInstallerKeyFile(entry.name) : std::string();
    if (!file.empty() && NamesSameFolder(SystemFolderOfKeyFile(file), named)) files.push_back(file);
  }
  return files;
}

TInstallerKey KeepInstallerKeyFor(const std::string& systemFolder) {
  const std::string named = InstallerKeyName(systemFolder);
  const std::string folder = FolderToKeepKeyIn();
  // The key of the record there when it was made for this very folder, else
  // any other this user holds for it: one a run broken off before its
  // record was written left, or one whose record a member edited. A record
  // or key that cannot be read makes a new one all the same.
  try {
    std::vector<std::string> held = HeldInstallerKeyFilesNaming(named);
    if (const std::optional<TInstallerRecord> record = ReadInstallerRecord(named); record)
      for (const std::string& file : held)
        if (file == folder + "/" + record->Key) return {record->Key, false};
    if (!held.empty()) return {held.front().substr(held.front().rfind('/') + 1), false};
  } catch (const KvError&) {
    // A new key, then.
  }
  // What a save of a key broken off left (the folder is this user's alone).
  RemoveAbandonedTemporaryFiles(folder);
  const std::string made = NewRandomMark();
  SaveFileAtomically(folder + "/" + made, named + LineBreak);
  return {made, true};
}

void WriteInstallerRecord(const std::string& folderNow, const std::string& key) {
  const std::string record = RecordPath(folderNow);
  SaveFileAtomically(record, "User=" + EffectiveUserName() + LineBreak + "Key=" + key + LineBreak);
  // Saved with the group's rights that the system folder passes on; it is
  // the installer's alone, as the programs are. A share's client that makes
  // the modes up leaves them to the share's settings, as it does for them.
  if (const int error = KeepOwnerWritesOnly(record); error != 0 && PathShowsTrueOwners(folderNow))
    throw KvInOutError(
        "The file " + record + " could not be made writable by you only: " + posix::ErrorText(error), error);
  // Readable by all, as the record written through the opened system folder
  // is, whatever rights the folder it was built in passed on (a new
  // system's build folder is its maker's alone).
  if (PathShowsTrueOwners(folderNow))
    if (const posix::Result made = posix::ChangeMode(record, 0644); !made.Ok())
      throw KvInOutError(
          "The file " + record + " could not be made readable by all: " + posix::ErrorText(made.error),
          made.error);
}

std::optional<TInstallerRecord> ReadInstallerRecord(const std::string& systemFolder) {
  const std::string path = RecordPath(systemFolder);
  const NameLook look = LookUpName(path, false);
  if (look.Absent()) return std::nullopt;
  // Anything but a plain file (a link, a pipe that would never end a read)
  // is no record of an installation.
  if (look.Status().type != posix::FileType::Regular) return TInstallerRecord{};
  std::string text;
  if (!ReadFileStartWithRetries(path, -1, text, kLongestRecord)) return TInstallerRecord{};
  return ParsedRecord(text);
}

std::optional<TInstallerRecord> ReadInstallerRecordIn(const OpenedFolder& system) {
  std::optional<std::string> text;
  try {
    text =
        ReadFileStartInFolderAt(system.Descriptor(), system.Path(), kInstallerRecordFileName, kLongestRecord);
  } catch (const KvError& e) {
    if (e.ErrorCode() != ELOOP) throw;
    return TInstallerRecord{};
  }
  if (!text) return std::nullopt;
  return ParsedRecord(*text);
}

std::string InstallerKeyFolder() {
  const std::string locationFile = ProgramLocationFileName(kProgramLocationMaker, kProgramLocationTitle);
  const std::size_t slash = locationFile.rfind('/');
  return slash == std::string::npos ? std::string() : locationFile.substr(0, slash) + "/Installations";
}

std::string HeldInstallerKeyFile(const std::string& key) {
  const std::string folder = InstallerKeyFolder();
  if (!IsRandomMark(key) || folder.empty()) return {};
  // Only a folder no other user may change, reached through none, holds
  // keys: anywhere else another user may have put one, or put a link to
  // theirs. (A missing folder below a private one is made, empty.)
  if (EnsurePrivateFolder(folder, false) != 0) return {};
  const std::string path = folder + "/" + key;
  const NameLook look = LookUpName(path, false);
  const bool held = look.Present() && look.Status().type == posix::FileType::Regular &&
                    look.Status().owner == posix::EffectiveUserId();
  return held ? path : std::string();
}

bool SystemOfInstallerKeyStands(const std::string& keyFile) {
  const std::string key = keyFile.substr(keyFile.rfind('/') + 1);
  const std::string folder = SystemFolderOfKeyFile(keyFile);
  // A key that names no folder stands for no system.
  if (folder.empty() || folder.front() != '/') return false;
  const std::optional<TInstallerRecord> record = ReadInstallerRecord(folder);
  return record && record->Key == key;
}

void RecordInstallerOfSystem(const std::string& systemFolder) {
  const std::string record = RecordPath(systemFolder);
  TInstallerKey key;
  try {
    key = KeepInstallerKeyFor(systemFolder);
    WriteInstallerRecord(systemFolder, key.Key);
  } catch (KvError& error) {
    // A record kept the key this user holds for the folder; any other names
    // someone else, or a key nobody holds, and goes, and so does a new key
    // that no record names.
    if (key.Key.empty() || key.Made) {
      try {
        if (EntryNamePresent(record).Present()) DeleteFileVerified(record, true);
      } catch (const KvError& left) {
        error.SetMessage(error.Message() + LineBreak + left.Message());
      }
    }
    if (key.Made) ForgetInstallerKey(key.Key);
    throw;
  }
}

void RecordInstallerOfSystem(const OpenedFolder& system) {
  TInstallerKey key;
  try {
    system.StopUnlessAtItsName();
    key = KeepInstallerKeyFor(system.Path());
    const std::string text = "User=" + EffectiveUserName() + LineBreak + "Key=" + key.Key + LineBreak;
    // Readable by all, writable by the installer only, as the programs are;
    // a share's client that makes the modes up leaves them to the share.
    PlaceFileInOpenedFolder(
        system, kInstallerRecordFileName, 0644,
        [&](int fd, const std::string& shown) {
          const posix::Result put = posix::Write(fd, text.data(), text.size());
          if (!put.Ok() || static_cast<std::size_t>(put.value) != text.size()) {
            const int error = put.Ok() ? ENOSPC : put.error;
            throw KvInOutError(shown + ": " + posix::ErrorText(error), error);
          }
        },
        !PathShowsTrueOwners(system.Path()));
  } catch (KvError& error) {
    if (dynamic_cast<const KvFolderMovedError*>(&error) == nullptr && (key.Key.empty() || key.Made)) {
      try {
        if (LookUpNameAt(system.Descriptor(), kInstallerRecordFileName, RecordPath(system.Path())).Present())
          DeleteFileVerifiedAt(system.Descriptor(), kInstallerRecordFileName, RecordPath(system.Path()));
      } catch (const KvError& left) {
        error.SetMessage(error.Message() + LineBreak + left.Message());
      }
    }
    if (key.Made) ForgetInstallerKey(key.Key);
    throw;
  }
}

void ForgetInstallerKey(const std::string& key) {
  const std::string folder = InstallerKeyFolder();
  if (!folder.empty() && IsRandomMark(key)) DeleteFileIfPresent(folder + "/" + key, false);
}

}  // namespace kv
