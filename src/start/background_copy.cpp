#include "start/background_copy.h"

#include <atomic>

#include "files/copy_into_opened_folder.h"
#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_loop.h"
#include "shared/kv_error.h"
#include "start/startup_checks.h"

namespace kv {
namespace {

std::atomic<bool> stopRequested{false};
thread_local bool onBackgroundCopyThread = false;

// The copies are programs the launcher runs.
constexpr unsigned kProgramCopyMode = 0755;

}  // namespace

const std::vector<std::string>& ProgramFiles32() {
  static const std::vector<std::string> files{"Oru32.Exe"};
  return files;
}

const std::vector<std::string>& ProgramFiles64() {
  static const std::vector<std::string> files{"Oru64.Exe"};
  return files;
}

void CopyProgramFilesToFolder(const std::string& source, const std::string& dest) {
  // Through the folders as opened: the shadow folder lies in the system
  // folder, which every member may write, and a member who swaps a program
  // folder for a link of theirs must not have the copy taken from, or land
  // in, what it leads to.
  const OpenedFolder from(source);
  if (!from.Opened()) {
    // No shadow folder: nothing to copy.
    if (from.OpenFailedForMove()) return;
    throw KvInOutError("The folder " + source + " could not be opened: " + from.WhyNotOpened(),
                       from.OpenError());
  }
  if (FolderExists(dest).Absent()) ForceDirectoriesWithRetries(dest);
  const OpenedFolder to(dest);
  to.StopUnlessAtItsName();
  CopyProgramFilesBetweenOpenedFolders(from, to);
}

void CopyProgramFilesBetweenOpenedFolders(const OpenedFolder& source, const OpenedFolder& dest) {
  for (const auto& [folderName, names] :
       {std::pair{kProgramFolder32, &ProgramFiles32()}, std::pair{kProgramFolder64, &ProgramFiles64()}}) {
    dest.MakeFolderIfMissing(folderName);
    const OpenedFolder from(source, folderName);
    const OpenedFolder to(dest, folderName);
    for (const std::string& name : *names) {
      if (!from.Opened() || LookUpNameAt(from.Descriptor(), name, from.Path() + "/" + name).Absent())
        continue;
      RetryWhileFailureCanPass(&RetryPolicy::longPauseMs,
                               [&] { CopyFileBetweenOpenedFolders(from, name, to, name, kProgramCopyMode); });
    }
  }
}

void CopyProgramFilesToLocalTemp() {
  try {
    std::string source = ProgramFolder;
    if (source.size() > 1 && source.back() == '/') source.pop_back();
    source += std::string("/") + kShadowFolderName;
    std::string local = GetUserTempFolder();
    if (local == "ERROR" || !PathIsLocalAndWritable(local)) {
      local = GetWindowsTempFolder();
      if (local == "ERROR" || !PathIsLocalAndWritable(local)) return;
    }
    CopyProgramFilesToFolder(source, local);
  } catch (...) {
    // The launcher then simply runs the program from the network.
  }
}

void RequestBackgroundCopyStop() { stopRequested = true; }

bool BackgroundCopyStopRequested() { return onBackgroundCopyThread && stopRequested; }

BackgroundCopyThreadScope::BackgroundCopyThreadScope() { onBackgroundCopyThread = true; }
BackgroundCopyThreadScope::~BackgroundCopyThreadScope() { onBackgroundCopyThread = false; }

}  // namespace kv
