#include "shared/system_in_use.h"

#include <cerrno>

#include "platform/file_system_facts.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/let_go_file_delete.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

constexpr std::int64_t kLockByte = 0;
// Group members run the same system and must be able to test the lock.
constexpr unsigned kLockFileMode = 0664;

bool NoWriteAccess(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens the lock file for reading and writing, creating it when missing;
// -1 with the errno when that cannot be done.
int OpenForWriting(const std::string& path, int& error) {
  posix::Result created = posix::Open(path,
                                      posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate |
                                          posix::kOpenExclusive | posix::kOpenNoFollow,
                                      kLockFileMode);
  if (created.Ok()) {
    // The creator's umask must not take the group's write access away.
    posix::ChangeModeOfDescriptor(static_cast<int>(created.value), kLockFileMode);
    return static_cast<int>(created.value);
  }
  if (created.error != EEXIST) {
    error = created.error;
    return -1;
  }
  const posix::Result opened = posix::Open(path, posix::kOpenRead | posix::kOpenWrite | posix::kOpenNoFollow);
  error = opened.error;
  return opened.Ok() ? static_cast<int>(opened.value) : -1;
}

}  // namespace

std::string SystemInUseFilePath(const std::string& systemFolder) {
  std::string folder = systemFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? std::string() : folder) + "/" + kSystemInUseFileName;
}

SystemInUseLock::~SystemInUseLock() { Release(); }

bool SystemInUseLock::HoldShared(const std::string& systemFolder) {
  Release();
  const std::string path = SystemInUseFilePath(systemFolder);
  int error = 0;
  int fd = OpenForWriting(path, error);
  if (fd < 0 && NoWriteAccess(error)) {
    // A shared lock needs read access only.
    const posix::Result opened = posix::Open(path, posix::kOpenRead | posix::kOpenNoFollow);
    fd = opened.Ok() ? static_cast<int>(opened.value) : -1;
  }
  if (fd < 0) return false;
  if (!posix::SetLock(fd, posix::LockType::Shared, kLockByte, 1).Ok()) {
    posix::Close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SystemInUseLock::HoldExclusive(const std::string& systemFolder) {
  Release();
  int error = 0;
  const int fd = OpenForWriting(SystemInUseFilePath(systemFolder), error);
  if (fd < 0) return false;
  if (!posix::SetLock(fd, posix::LockType::Exclusive, kLockByte, 1).Ok()) {
    posix::Close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SystemInUseLock::Release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open file gives the lock back.
  posix::Close(fd_);
  fd_ = -1;
}

TSystemUse FindSystemUse(const std::string& systemFolder) {
  const std::string path = SystemInUseFilePath(systemFolder);
  const bool locksCross = PathCarriesLocksToOtherComputers(systemFolder);
  const NameLook look = LookUpName(path, false);
  if (look.Absent() && locksCross) return TSystemUse::NotInUse;
  if (look.Present() && look.Status().type != posix::FileType::Regular) return TSystemUse::InUse;
  // Where locks stay on this computer the file is made when missing: what
  // the place does with it tells whether the server keeps open files.
  int error = 0;
  int fd = -1;
  if (locksCross) {
    const posix::Result writable =
        posix::Open(path, posix::kOpenRead | posix::kOpenWrite | posix::kOpenNoFollow);
    fd = writable.Ok() ? static_cast<int>(writable.value) : -1;
    error = writable.error;
  } else {
    fd = OpenForWriting(path, error);
  }
  bool free = false;
  if (fd >= 0) {
    free = posix::SetLock(fd, posix::LockType::Exclusive, kLockByte, 1).Ok();
  } else {
    if (look.Absent()) {
      // No folder, no system that runs. Otherwise a file that could not be
      // made here leaves nothing to ask the place about.
      return error == ENOENT || error == ENOTDIR ? TSystemUse::NotInUse : TSystemUse::OtherComputersNotSeen;
    }
    if (!NoWriteAccess(error)) return TSystemUse::InUse;
    const posix::Result readable = posix::Open(path, posix::kOpenRead | posix::kOpenNoFollow);
    if (!readable.Ok()) return TSystemUse::InUse;
    fd = static_cast<int>(readable.value);
    bool conflict = true;
    free = posix::TestLock(fd, posix::LockType::Exclusive, kLockByte, 1, conflict).Ok() && !conflict;
  }
  if (!free || locksCross) {
    posix::Close(fd);
    return free ? TSystemUse::NotInUse : TSystemUse::InUse;
  }
  // Nobody holds it on this computer. Deleted while this test holds it open:
  // a place that lets that be does the same for another computer's open.
  const std::string failure =
      "Whether Kelvatro is in use on another computer could not be found out: the following file could "
      "not be deleted: \r\n" +
      path;
  int refusal = 0;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().longPauseMs, [&] { return failure; },
        [&] {
          refusal = posix::Unlink(path).error;
          if (refusal != 0 && refusal != ENOENT && refusal != EBUSY) RaiseErrno(refusal);
        });
  } catch (const KvError&) {
    posix::Close(fd);
    throw;
  }
  posix::Close(fd);
  if (refusal != EBUSY) return TSystemUse::OtherComputersNotSeen;
  // The server keeps open files: let go of, the file is deleted unless
  // another open, on whatever computer, holds it.
  return DeleteFileLetGo(path, failure) == LetGoDelete::KeptByHolder ? TSystemUse::InUse
                                                                     : TSystemUse::NotInUse;
}

bool SystemIsNotInUse(const std::string& systemFolder) {
  return FindSystemUse(systemFolder) != TSystemUse::InUse;
}

}  // namespace kv
