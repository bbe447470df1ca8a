#include "hold/system_removal_hold.h"

#include <memory>

#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

std::string MarkPath(const std::string& systemFolder, const char* markName) {
  const std::string inUse = SystemInUseFilePath(systemFolder);
  return inUse.substr(0, inUse.rfind('/') + 1) + markName;
}

// The system folder opened once, never through a link at its own name, for
// the mark to be taken, probed and let go of in it: a link another member
// puts at the mark's name is never followed. Raises naming the folder when
// it cannot be opened.
std::unique_ptr<OpenedFolder> OpenSystemFolder(const std::string& systemFolder) {
  const std::string markPath = MarkPath(systemFolder, kSystemRemovalFileName);
  auto opened = std::make_unique<OpenedFolder>(markPath.substr(0, markPath.rfind('/')));
  if (!opened->Opened())
    throw KvInOutError(
        "The folder " + opened->Path() + " could not be opened. " + posix::ErrorText(opened->OpenError()),
        opened->OpenError());
  return opened;
}

// Whether the run of that mark holds the system in the opened folder.
bool MarkHeldIn(const OpenedFolder& folder, const std::string& systemFolder, const char* markName) {
  return LockFileHolderAt(folder.Descriptor(), markName, MarkPath(systemFolder, markName)).Held();
}

}  // namespace

SystemWorkHold::Take SystemWorkHold::TakeFor(const std::string& systemFolder) {
  Take taken = Take::InUse;
  // A failure that may pass is tried again, as every call of the file layer is.
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] {
        return "Whether Kelvatro is in use could not be found out with the following file: \r\n" +
               MarkPath(systemFolder, markName_);
      },
      [&] { taken = TakeOnce(systemFolder); });
  if (taken == Take::Held) NoteHoldTaken(mark_);
  return taken;
}

SystemWorkHold::Take SystemWorkHold::TakeOnce(const std::string& systemFolder) {
  Release();
  folder_ = OpenSystemFolder(systemFolder);
  try {
    TakeLockFileOnceAt(folder_->Descriptor(), markName_, MarkPath(systemFolder, markName_), mark_);
  } catch (const KvError& error) {
    CloseFileIgnoringErrors(mark_);
    if (error.ErrorCode() == SharingViolationError()) return Take::InUse;
    throw;
  }
  try {
    // Its in-use test goes through the folder its mark was taken in.
    system_.TakeExclusiveIn(folder_->Descriptor(), systemFolder);
  } catch (const KvError& error) {
    ReleaseLockFileAt(folder_->Descriptor(), markName_, mark_);
    if (error.ErrorCode() == SharingViolationError()) return Take::InUse;
    throw;
  }
  return Take::Held;
}

bool SystemWorkHold::Allows(FencedStep step) {
  if (!mark_.IsOpen()) return false;
  if (HoldAllowsStep(mark_, {}, step)) return true;
  Release();
  return false;
}

std::string SystemWorkHold::Release() {
  std::string left = system_.Release();
  if (mark_.IsOpen()) {
    const std::string markLeft = ReleaseLockFileAt(folder_->Descriptor(), markName_, mark_);
    if (!markLeft.empty()) left += (left.empty() ? "" : kBlankLine) + markLeft;
  }
  folder_.reset();
  return left;
}

bool SystemIsBeingRemoved(const std::string& systemFolder) {
  const std::unique_ptr<OpenedFolder> folder = OpenSystemFolder(systemFolder);
  return MarkHeldIn(*folder, systemFolder, kSystemRemovalFileName);
}

std::string SystemBeingRemovedText(const std::string& systemFolder) {
  return "Kelvatro cannot be started: the system in " + systemFolder +
         " is being removed (its uninstaller is running).";
}

std::string SystemBeingInstalledText(const std::string& systemFolder) {
  return "Kelvatro cannot be started: the setup program is installing the system in " + systemFolder +
         " over the one that was there.  Start it again once the installation has ended.";
}

std::string SystemWorkAtStartText(const std::string& systemFolder) {
  const OpenedFolder folder(MarkPath(systemFolder, kSystemRemovalFileName)
                                .substr(0, MarkPath(systemFolder, kSystemRemovalFileName).rfind('/')));
  if (!folder.Opened()) {
    if (folder.OpenFailedForMove()) return {};
    throw KvInOutError(
        "The folder " + folder.Path() + " could not be opened. " + posix::ErrorText(folder.OpenError()),
        folder.OpenError());
  }
  if (MarkHeldIn(folder, systemFolder, kSystemRemovalFileName)) return SystemBeingRemovedText(systemFolder);
  if (MarkHeldIn(folder, systemFolder, kSystemInstallationFileName))
    return SystemBeingInstalledText(systemFolder);
  return {};
}

}  // namespace kv
