#include "setup/setup_file_routines.h"

#include <fstream>

#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/app_state.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool CopyNamedFileBetweenFolders(const std::string& sourceFolder, const std::string& destFolder,
                                 const std::string& fileName, bool showMessage) {
  const std::string source = PathInFolder(sourceFolder, fileName);
  bool copied = false;
  try {
    // A link is not copied: what it points at may lie anywhere.
    if (LookUpName(source, false).Status().type == posix::FileType::Regular) {
      CopyFileByStreams(source, PathInFolder(destFolder, fileName));
      copied = true;
    }
  } catch (const KvError&) {
  }
  if (!copied && showMessage)
    ShowErrorMessage("The file " + fileName + " could not be copied from " + sourceFolder + " to " +
                     destFolder + ".");
  return copied;
}

bool CopyNamedFileBetweenFoldersWithRetries(const std::string& sourceFolder, const std::string& destFolder,
                                            const std::string& fileName, bool showMessage) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
    const bool last = attempt == policy.attempts || RetryStopRequested();
    if (CopyNamedFileBetweenFolders(sourceFolder, destFolder, fileName, showMessage && last)) return true;
    if (last) break;
    RetryPause(policy.longPauseMs);
  }
  return false;
}

bool CopyFolderTree(const std::string& sourceFolder, const std::string& destFolder, const std::string& mask,
                    bool recursive) {
  if (FolderExists(sourceFolder).Absent()) return true;
  std::vector<FolderEntry> entries;
  try {
    entries = ListFolderEntries(sourceFolder);
  } catch (const KvError&) {
    return false;
  }
  bool ok = true;
  for (const FolderEntry& entry : entries) {
    if (entry.isLink) {
      ok = false;
      continue;
    }
    if (!entry.isFolder) {
      if (!MatchesFileMask(entry.name, mask)) continue;
      if (CopyNamedFileBetweenFolders(sourceFolder, destFolder, entry.name, false)) continue;
      RetryPause(CurrentRetryPolicy().longPauseMs);
      if (!CopyNamedFileBetweenFolders(sourceFolder, destFolder, entry.name, true)) ok = false;
      continue;
    }
    if (!recursive) continue;
    const std::string target = PathInFolder(destFolder, entry.name);
    if (FolderExists(target).Absent()) {
      try {
        CreateDirectoryVerified(target);
      } catch (const KvError&) {
        ShowErrorMessage("Could not create directory " + entry.name + ".");
        ok = false;
        continue;
      }
    }
    if (!CopyFolderTree(PathInFolder(sourceFolder, entry.name), target, mask, true)) ok = false;
  }
  return ok;
}

void RenameFolderWithRetries(const std::string& oldPath, const std::string& newPath) {
  const RetryPolicy policy = CurrentRetryPolicy();
  bool renamed = false;
  for (int attempt = 1; attempt <= policy.attempts && !renamed; ++attempt) {
    // A plain rename would replace an empty folder of the new name; a folder
    // move must not land on anything that exists.
    renamed = posix::RenameNoReplace(oldPath, newPath).Ok();
    if (!renamed && attempt < policy.attempts && !RetryStopRequested()) RetryPause(policy.shortPauseMs);
    if (!renamed && RetryStopRequested()) break;
  }
  if (!renamed) throw KvInOutError("Could not rename the directory " + oldPath + " to " + newPath);
  for (int poll = 0; poll < policy.pollLimit && FolderExists(newPath).Absent(); ++poll)
    RetryPause(policy.pollPauseMs);
}

std::string ReadProgramLocationFromRegistry(std::string_view maker, std::string_view appTitle) {
  const std::string fileName = ProgramLocationFileName(maker, appTitle);
  if (fileName.empty()) return {};
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (AsciiUpperCase(line.substr(0, equals)) == "LOCATION") return line.substr(equals + 1);
  }
  return {};
}

}  // namespace kv
