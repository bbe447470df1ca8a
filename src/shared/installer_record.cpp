#include "shared/installer_record.h"

#include <string_view>

#include "platform/posix_environment.h"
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

// The key of the record there when this user holds it; a record that
// cannot be read is replaced all the same.
std::string KeyHeldOfRecord(const std::string& systemFolder) {
  try {
    const std::optional<TInstallerRecord> record = ReadInstallerRecord(systemFolder);
    if (record && !HeldInstallerKeyFile(record->Key).empty()) return record->Key;
  } catch (const KvError&) {
    // A new key, then.
  }
  return {};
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
  const std::string path = folder + "/" + key;
  const NameLook look = LookUpName(path, false);
  return look.Present() && look.Status().type == posix::FileType::Regular ? path : std::string();
}

void RecordInstallerOfSystem(const std::string& systemFolder) {
  const std::string folder = InstallerKeyFolder();
  std::string key;
  if (!folder.empty() && EnsurePrivateFolder(folder, true) == 0) {
    key = KeyHeldOfRecord(systemFolder);
    if (key.empty()) {
      key = NewRandomMark();
      SaveFileAtomically(folder + "/" + key, systemFolder + LineBreak);
    }
  }
  const std::string record = RecordPath(systemFolder);
  if (key.empty()) {
    if (EntryNamePresent(record).Present()) DeleteFileVerified(record, true);
    return;
  }
  SaveFileAtomically(record, "User=" + EffectiveUserName() + LineBreak + "Key=" + key + LineBreak);
}

}  // namespace kv
