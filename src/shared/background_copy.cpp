/*
 * Copies the 32-bit and 64-bit programs from the shadow folder below the program folder to a local
 * temporary folder. Each program is completed under a unique temporary name and only then renamed
 * to its own, so a reader of that name never meets a partial copy. A process-wide stop flag and a
 * per-thread mark together tell copying code whether it should give up.
 */
#include "shared/background_copy.h"

#include <atomic>

#include "platform/posix_io.h"
#include "shared/drives.h"
#include "shared/environment.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/startup_checks.h"

namespace kv {
namespace {

std::atomic<bool> stopRequested{false};
thread_local bool onBackgroundCopyThread = false;

// The copies are programs the launcher runs.
constexpr unsigned kProgramCopyMode = 0755;

void CopyOneProgramFile(const std::string& sourceFile, const std::string& destFolder,
                        const std::string& name) {
  const std::string target = destFolder + "/" + name;
  // Made in the destination folder so that the rename stays within one folder.
  const std::string partial = UniqueFilePath(destFolder, ".Tmp");
  try {
    CopyFileWithRetries(sourceFile, partial);
    if (const posix::Result r = posix::ChangeMode(partial, kProgramCopyMode); !r.Ok())
      throw KvInOutError("The copy of the following program could not be made runnable (mode 0755): \r\n" +
                             target + "\r\n\r\n" + posix::ErrorText(r.error),
                         r.error);
    // The copy takes over the source's age before it gets its name; an age of -1 is not carried
    // over.
    const std::int32_t age = FileAgeWithRetries(sourceFile);
    if (age != -1) SetFileAgeWithRetries(partial, age);
    if (const posix::Result r = posix::RenameReplacing(partial, target); !r.Ok())
      throw KvInOutError("The file " + partial + " could not be renamed to " + target + ".", r.error);
  } catch (...) {
    // The rename is the last step, so after a failure an earlier copy under the target name is
    // still there.
    DeleteFileIfPresent(partial, true);
    throw;
  }
}

void CopyListedFiles(const std::string& sourceFolder, const std::string& destFolder,
                     const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string sourceFile = sourceFolder + "/" + name;
    // A program not found at the source is passed over, and a copy already in the destination
    // stays.
    if (FileExists(sourceFile).Present()) CopyOneProgramFile(sourceFile, destFolder, name);
  }
}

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
  const std::string dest32 = dest + "/" + kProgramFolder32;
  const std::string dest64 = dest + "/" + kProgramFolder64;
  if (FolderExists(dest32).Absent()) ForceDirectoriesWithRetries(dest32);
  CopyListedFiles(source + "/" + kProgramFolder32, dest32, ProgramFiles32());
  if (FolderExists(dest64).Absent()) CreateDirectoryVerified(dest64);
  CopyListedFiles(source + "/" + kProgramFolder64, dest64, ProgramFiles64());
}

void CopyProgramFilesToLocalTemp() {
  try {
    std::string source = ProgramFolder;
    // Leaves one slash at the join below; the size test keeps an empty text from reaching back().
    if (source.size() > 1 && source.back() == '/') source.pop_back();
    source += std::string("/") + kShadowFolderName;
    std::string local = GetUserTempFolder();
    // The user's folder is tried first, then the Windows one; if neither is local and writable,
    // nothing is copied.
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

// Other threads get false even after a stop request, so their own file work is not cut short.
bool BackgroundCopyStopRequested() { return onBackgroundCopyThread && stopRequested; }

// Create and destroy the scope on the thread it marks, and do not nest it: the inner one's end
// would clear the mark.
BackgroundCopyThreadScope::BackgroundCopyThreadScope() { onBackgroundCopyThread = true; }
BackgroundCopyThreadScope::~BackgroundCopyThreadScope() { onBackgroundCopyThread = false; }

}  // namespace kv
