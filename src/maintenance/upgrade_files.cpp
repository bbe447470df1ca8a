#include "maintenance/upgrade_files.h"

#include <cctype>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"

namespace kv {

std::string ReadWholeUpgradeFile(const std::string& name, std::int64_t tooLong) {
  std::string bytes;
  if (!ReadFileStartWithRetries(name, -1, bytes, tooLong)) {
    throw KvError("The following file is longer than any file of its kind can be: " + name);
  }
  return bytes;
}

FolderFileNames::FolderFileNames(std::string folder) : FolderFileNames(folder, ListFolderEntries(folder)) {}

FolderFileNames::FolderFileNames(std::string folder, const std::vector<FolderEntry>& entries)
    : folder_(std::move(folder)) {
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    byExactName_.emplace(entry.name, entry.name);
    byFoldedName_.emplace(AsciiUpperCase(entry.name), entry.name);
  }
}

std::string FolderFileNames::Find(const std::string& name) const {
  if (byExactName_.count(name)) return name;
  auto it = byFoldedName_.find(AsciiUpperCase(name));
  return it == byFoldedName_.end() ? std::string() : it->second;
}

void FolderFileNames::Rename(const std::string& found, const std::string& name) {
  if (found == name) return;
  // Only a listed file of exactly that name is replaced; on a file system
  // that folds case, a name differing only in case is the same entry. The
  // upgrade holds the folder's lock: nobody else writes in it meanwhile.
  RenameFileWithRetries(folder_ + "/" + found, folder_ + "/" + name, byExactName_.count(name) > 0,
                        posix::OtherWriters::KeptOut);
  auto forget = [this](const std::string& n) {
    byExactName_.erase(n);
    auto range = byFoldedName_.equal_range(AsciiUpperCase(n));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == n) {
        byFoldedName_.erase(it);
        break;
      }
    }
  };
  forget(found);
  forget(name);
  byExactName_.emplace(name, name);
  byFoldedName_.emplace(AsciiUpperCase(name), name);
}

std::vector<std::string> FolderFileNames::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, unused] : byExactName_) names.push_back(name);
  return names;
}

int JobNumberOfFileName(const std::string& name) {
  auto digit = [&](std::size_t i) {
    return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '_' || !digit(i + 1) || !digit(i + 2) || !digit(i + 3) || !digit(i + 4) || digit(i + 5))
      continue;
    // "Data_0007" is never a job file; a job file is never named so.
    const int number = std::stoi(name.substr(i + 1, 4));
    if (number >= 1 && number <= 9999) return number;
  }
  return 0;
}

}  // namespace kv
