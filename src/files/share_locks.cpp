#include "files/share_locks.h"

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// A sharing violation is a holder and a file gone meanwhile is free. Any
// other failure to look or to open says nothing of a holder: it goes
// through the file layer's retry rule (one that can pass is tried again,
// one that cannot is raised at once) and is then raised, naming the file
// and the reason.
// A file reached by path, and the path messages name it by: the same, or
// its own path where the file is reached by one through its folder's
// descriptor (a path that means nothing to the user).
struct Place {
  std::string path;
  std::string shown;

  static Place ByPath(const std::string& path) { return {path, path}; }
};

bool ProbeWithMode(const Place& place, std::uint8_t mode, const char* routineName) {
  const std::string& name = place.shown;
  if (FileNamePresent(place.path).Absent()) return false;
  FileVariable probe(FileKind::Untyped);
  AssignFile(probe, place.path);
  bool opened = false;
  bool held = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The following file could not be opened with Reset: \r\n" + name; },
      [&] {
        try {
          ScopedOpenMode scopedMode(mode);
          Reset(probe, 128);
          opened = true;
        } catch (const KvError& e) {
          if (e.ErrorCode() == SharingViolationError()) {
            held = true;
            return;
          }
          if (LookTakesAsAbsent(ClassifyCallFailure(e.ErrorCode()))) return;
          throw;
        }
      });
  if (!opened) return held;
  try {
    CloseFileWithRetries(probe);
  } catch (const KvError&) {
    // A failed close has let the file go all the same: there is nothing left
    // to close again after a pause.
    ShowErrorMessage(std::string("A test file ") + name + " was successfully opened by the \"" + routineName +
                     "\" function, but it subsequently could not be closed.");
  }
  return false;
}

// The probes: somebody has the file open in any mode, or holds it
// exclusively.
bool OpenInSomeSharingMode(const Place& place) {
  return ProbeWithMode(place, kOpenModeExclusiveRead, "FileIsLockedInSomeSharingMode");
}
bool HeldExclusively(const Place& place) {
  return ProbeWithMode(place, kOpenModeRead, "FileIsLockedInShareExclusiveMode");
}

// Probes until the file is free; false when every probe found it held.
bool WaitUntilFree(const Place& place, bool (*held)(const Place&)) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int probe = 1; probe <= policy.probes; ++probe) {
    if (!held(place)) return true;
    RetryPause(policy.probePauseMs);
    if (RetryStopRequested()) return false;
  }
  return false;
}

// The code of a waiting open whose open failed after the probe found the
// file free. Another user who opened it in between (a reader of a list, a
// writer saving it) is a holder that kept the open out through its retries:
// in use, as for a probe that finds it held. Any other failure is 2.
int CodeOfFailedOpen(const KvError& error) {
  return error.ErrorCode() == SharingViolationError() ? kFileOpenInUse : kFileOpenError;
}

// The waiting opens: once the probe finds the file free, a reset with the
// given open mode, at record 0 or after the last whole record.
int OpenWhenFree(const Place& place, std::uint32_t recordSize, bool (*held)(const Place&), std::uint8_t mode,
                 bool positionAtEnd, FileVariable& file) {
  if (FileNamePresent(place.path).Absent()) return kFileOpenNotFound;
  if (!WaitUntilFree(place, held)) return kFileOpenInUse;
  ScopedOpenMode scopedMode(mode);
  try {
    AssignFile(file, place.path);
    ResetWithRetries(file, recordSize);
    SeekWithRetries(file, positionAtEnd ? FileSize(file) : 0);
    ShowOpenFileAs(file, place.shown);
    return kFileOpenDone;
  } catch (const KvError& error) {
    CloseFileIgnoringErrors(file);
    return CodeOfFailedOpen(error);
  }
}

}  // namespace

bool FileIsLockedInSomeSharingMode(const std::string& name) {
  return OpenInSomeSharingMode(Place::ByPath(name));
}

bool FileIsLockedInShareExclusiveMode(const std::string& name) {
  return HeldExclusively(Place::ByPath(name));
}

bool WaitUntilNobodyHasFileOpen(const std::string& name) {
  return WaitUntilFree(Place::ByPath(name), OpenInSomeSharingMode);
}

bool WaitUntilNobodyHasFileOpenShown(const std::string& path, const std::string& shownPath) {
  return WaitUntilFree({path, shownPath}, OpenInSomeSharingMode);
}

bool WaitWhileAnybodyHoldsFileExclusively(const std::string& name) {
  return WaitUntilFree(Place::ByPath(name), HeldExclusively);
}

int OpenFileForSharedReading(const std::string& name, std::uint32_t recordSize, FileVariable& file) {
  return OpenWhenFree(Place::ByPath(name), recordSize, HeldExclusively, kOpenModeReadDenyWrite, false, file);
}

int OpenFileForSharedReadingShown(const std::string& path, const std::string& shownPath,
                                  std::uint32_t recordSize, FileVariable& file) {
  return OpenWhenFree({path, shownPath}, recordSize, HeldExclusively, kOpenModeReadDenyWrite, false, file);
}

int OpenFileExclusively(const std::string& name, std::uint32_t recordSize, bool positionAtEnd, bool readOnly,
                        FileVariable& file) {
  return OpenWhenFree(Place::ByPath(name), recordSize, OpenInSomeSharingMode,
                      readOnly ? kOpenModeExclusiveRead : kOpenModeExclusiveReadWrite, positionAtEnd, file);
}

int OpenFileExclusivelyShown(const std::string& path, const std::string& shownPath, std::uint32_t recordSize,
                             FileVariable& file) {
  return OpenWhenFree({path, shownPath}, recordSize, OpenInSomeSharingMode, kOpenModeExclusiveReadWrite,
                      false, file);
}

int CreateFileExclusively(const std::string& name, std::uint32_t recordSize, FileVariable& file) {
  if (!WaitUntilNobodyHasFileOpen(name)) return kFileOpenInUse;
  try {
    AssignFile(file, name);
    if (FileNamePresent(name).Present()) DeleteFileVerified(name, true);
    // The new file is held from the moment it exists: no other user can open
    // it between its creation and our hold.
    CreateNewFileWithSharing(file, FileAccess::ReadWrite, FileSharing::DenyBoth, recordSize);
    SeekWithRetries(file, FileSize(file));
    return kFileOpenDone;
  } catch (const KvError& error) {
    CloseFileIgnoringErrors(file);
    return CodeOfFailedOpen(error);
  }
}

}  // namespace kv
