#include "shared/installer_record.h"

#include <string_view>

#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"
#include "shared/app_state.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"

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

// One folder, whatever the spelling of either name.
bool NamesSameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const NameLook la = LookUpName(a, true);
  const NameLook lb = LookUpName(b, true);
  return la.IsFolder() && lb.IsFolder() && la.Status().device == lb.Status().device &&
         la.Status().inode == lb.Status().inode;
}

// The key of the record there when this user holds it and it was made for
// this very folder; a record or key that cannot be read is replaced all the
// same.
std::string KeyHeldForThisSystem(const std::string& systemFolder) {
  try {
    const std::optional<TInstallerRecord> record = ReadInstallerRecord(systemFolder);
    if (!record) return {};
    const std::string keyFile = HeldInstallerKeyFile(record->Key);
    if (!keyFile.empty() && NamesSameFolder(SystemFolderOfKeyFile(keyFile), systemFolder)) return record->Key;
  } catch (const KvError&) {
    // A new key, then.
  }
  return {};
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
  std::string key;
  std::string newKeyFile;
  try {
    const std::string folder = FolderToKeepKeyIn();
    key = KeyHeldForThisSystem(systemFolder);
    if (key.empty()) {
      const std::string made = NewRandomMark();
      newKeyFile = folder + "/" + made;
      SaveFileAtomically(newKeyFile, systemFolder + LineBreak);
      key = made;
    }
    SaveFileAtomically(record, "User=" + EffectiveUserName() + LineBreak + "Key=" + key + LineBreak);
  } catch (KvError& error) {
    // A record kept the key this user holds for the folder; any other names
    // someone else, or a key nobody holds, and goes, and so does a new key
    // that no record names.
    if (key.empty() || !newKeyFile.empty()) {
      try {
        if (EntryNamePresent(record).Present()) DeleteFileVerified(record, true);
      } catch (const KvError& left) {
        error.SetMessage(error.Message() + LineBreak + left.Message());
      }
    }
    if (!newKeyFile.empty()) DeleteFileIfPresent(newKeyFile, false);
    throw;
  }
}

}  // namespace kv
