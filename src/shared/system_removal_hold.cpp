/*
 * Takes the removal's two holds in a fixed order, the mark and then the system's exclusive lock,
 * and gives back the first when the second is refused. TakeFor puts TakeOnce under the file
 * layer's retry rule.
 */
#include "shared/system_removal_hold.h"

#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"

namespace kv {
namespace {

std::string MarkPath(const std::string& systemFolder) {
  const std::string inUse = SystemInUseFilePath(systemFolder);
  // Keeps everything up to the last slash: "/opt/kv/InUse.Lck" becomes "/opt/kv/Removing.Lck".
  return inUse.substr(0, inUse.rfind('/') + 1) + kSystemRemovalFileName;
}

}  // namespace

SystemRemovalHold::Take SystemRemovalHold::TakeFor(const std::string& systemFolder) {
  // InUse comes back as a value, not as an error, so a holder ends the retries at once.
  Take taken = Take::InUse;
  // A failure that may pass is tried again, as every call of the file layer is.
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] {
        return "Whether Kelvatro is in use could not be found out with the following file: \r\n" +
               MarkPath(systemFolder);
      },
      [&] { taken = TakeOnce(systemFolder); });
  return taken;
}

SystemRemovalHold::Take SystemRemovalHold::TakeOnce(const std::string& systemFolder) {
  // A retry must start with neither hold left over from the try before.
  Release();
  try {
    TakeLockFileOnce(MarkPath(systemFolder), mark_);
  } catch (const KvError& error) {
    CloseFileIgnoringErrors(mark_);
    if (error.ErrorCode() == SharingViolationError()) return Take::InUse;
    throw;
  }
  try {
    system_.TakeExclusive(systemFolder);
  } catch (const KvError& error) {
    ReleaseLockFile(mark_);
    if (error.ErrorCode() == SharingViolationError()) return Take::InUse;
    throw;
  }
  return Take::Held;
}

void SystemRemovalHold::Release() {
  // The mark goes last, so a program refused by the exclusive hold can still find the reason.
  system_.Release();
  if (mark_.IsOpen()) ReleaseLockFile(mark_);
}

bool SystemIsBeingRemoved(const std::string& systemFolder) {
  return LockFileHolder(MarkPath(systemFolder)).Held();
}

std::string SystemBeingRemovedText(const std::string& systemFolder) {
  return "Kelvatro cannot be started: the system in " + systemFolder +
         " is being removed (its uninstaller is running).";
}

}  // namespace kv
