#include "shared/system_in_use.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/call_failure.h"
#include "shared/errno_error.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_loop.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"

namespace kv {
namespace {

// Group members run the same system and must be able to test the lock.
constexpr unsigned kLockFileMode = 0664;

bool NoWriteAccess(int error) { return RefusedForRights(error) || error == EROFS; }

std::string SystemFile(const std::string& systemFolder, const char* name) {
  std::string folder = systemFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? std::string() : folder) + "/" + name;
}

std::string TestFilePath(const std::string& systemFolder) {
  return SystemFile(systemFolder, kSystemInUseTestFileName);
}

// Where locks cross and the file may not be written: whether an exclusive
// lock would meet another, asked on a descriptor for reading.
TSystemUse UseSeenWithoutWriting(const std::string& path) {
  const posix::Result opened =
      posix::Open(path, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (!opened.Ok()) RaiseErrno(opened.error);
  const int fd = static_cast<int>(opened.value);
  bool conflict = true;
  const posix::Result tested = posix::TestLock(fd, posix::LockType::Exclusive, 0, 1, conflict);
  posix::Close(fd);
  if (!tested.Ok()) RaiseErrno(tested.error);
  return conflict ? TSystemUse::InUse : TSystemUse::NotInUse;
}

// The refusal of a holder is passed on at once: the test never waits.
bool NotAHolder(const KvError& error) { return error.ErrorCode() != SharingViolationError(); }

}  // namespace

std::string SystemInUseFilePath(const std::string& systemFolder) {
  return SystemFile(systemFolder, kSystemInUseFileName);
}

std::string SystemHeldBySetupOrRemovalText() {
  return "Kelvatro cannot be started now: setup or the uninstaller is working on this Kelvatro system.  "
         "Please try again once it has finished.";
}

SystemInUseLock::~SystemInUseLock() { Release(); }

bool SystemInUseLock::Held() const { return fd_ >= 0 || testLock_.IsOpen(); }

void SystemInUseLock::TakeShared(const std::string& systemFolder) {
  Release();
  fd_ = TakeSharedHoldOnce(SystemInUseFilePath(systemFolder), TestFilePath(systemFolder), kLockFileMode);
  folder_ = systemFolder;
  shared_ = true;
  try {
    sharedMark_ = MarkOfHeldFile(SystemInUseFilePath(systemFolder));
  } catch (const KvError&) {
    Release();
    throw;
  }
}

bool SystemInUseLock::HoldShared(const std::string& systemFolder) {
  try {
    TakeShared(systemFolder);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

TProgramHold SystemInUseLock::HoldSharedForProgram(const std::string& systemFolder) {
  try {
    RetryWhileFailureCanPass(&RetryPolicy::probePauseMs, [&] { TakeShared(systemFolder); });
    return TProgramHold::Held;
  } catch (const KvError& error) {
    // Remembered, so that RenewIfLost tries again.
    folder_ = systemFolder;
    shared_ = true;
    return error.ErrorCode() == SharingViolationError() ? TProgramHold::HeldBySetupOrRemoval
                                                        : TProgramHold::CannotBeHad;
  }
}

bool SystemInUseLock::RenewIfLost() {
  if (!shared_) return Held();
  try {
    // smbnetfs lets go of the file unseen when its connection to the server
    // ends; asked, it holds it again while the file is still there.
    const std::string path = SystemInUseFilePath(folder_);
    if (fd_ >= 0 && HeldFileStillNamed(fd_, path) && HeldFileStands(fd_, path, sharedMark_)) return true;
  } catch (const KvError&) {
    return Held();
  }
  const std::string folder = folder_;
  const bool taken = HoldShared(folder);
  folder_ = folder;
  shared_ = true;
  return taken;
}

void SystemInUseLock::TakeExclusive(const std::string& systemFolder) {
  Release();
  fd_ = TakeExclusiveHoldOnce(SystemInUseFilePath(systemFolder), TestFilePath(systemFolder), kLockFileMode,
                              testLock_, reach_);
  folder_ = systemFolder;
  shared_ = false;
}

bool SystemInUseLock::HoldExclusive(const std::string& systemFolder) {
  try {
    TakeExclusive(systemFolder);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

void SystemInUseLock::Release() {
  // Closing the only descriptor of the open file gives the lock back.
  if (fd_ >= 0) posix::Close(fd_);
  fd_ = -1;
  ReleaseLockFile(testLock_);
  shared_ = false;
  sharedMark_ = {};
}

TSystemUse FindSystemUse(const std::string& systemFolder) {
  const std::string path = SystemInUseFilePath(systemFolder);
  const NameLook look = LookUpName(path, false);
  if (look.Present() && look.Status().type != posix::FileType::Regular)
    throw KvNotAPlainFileError(NotAPlainFileText(path), EINVAL);
  const bool byLocks = HoldByLocks(systemFolder);
  if (look.Absent() && byLocks) return TSystemUse::NotInUse;
  SystemInUseLock test;
  try {
    RetryWhileFailureCanPass(
        &RetryPolicy::longPauseMs, [&] { test.TakeExclusive(systemFolder); }, NotAHolder);
  } catch (const KvNotAPlainFileError&) {
    throw;
  } catch (const KvError& error) {
    if (error.ErrorCode() == SharingViolationError()) return TSystemUse::InUse;
    if (byLocks && NoWriteAccess(error.ErrorCode())) return UseSeenWithoutWriting(path);
    // No folder, no system that runs.
    if (look.Absent() && (error.ErrorCode() == ENOENT || error.ErrorCode() == ENOTDIR))
      return TSystemUse::NotInUse;
    // Where locks stay on this computer, the question is the place's answer
    // about other computers.
    throw KvInOutError(std::string("Whether Kelvatro is in use ") + (byLocks ? "" : "on another computer ") +
                           "could not be found out with the following file: \r\n" + path + "\r\n\r\n" +
                           FailureReason(error),
                       error.ErrorCode());
  }
  const HoldReach reach = test.Reach();
  test.Release();
  return reach == HoldReach::ThisComputerOnly ? TSystemUse::OtherComputersNotSeen : TSystemUse::NotInUse;
}

bool SystemIsNotInUse(const std::string& systemFolder) {
  return FindSystemUse(systemFolder) != TSystemUse::InUse;
}

}  // namespace kv
