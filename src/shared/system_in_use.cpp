#include "shared/system_in_use.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_polling.h"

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

bool SystemIsNotInUse(const std::string& systemFolder) {
  const std::string path = SystemInUseFilePath(systemFolder);
  const NameLook look = LookUpName(path, false);
  if (look.Absent()) return true;
  const posix::FileStatus& status = look.Status();
  if (status.type != posix::FileType::Regular) return false;
  const posix::Result writable =
      posix::Open(path, posix::kOpenRead | posix::kOpenWrite | posix::kOpenNoFollow);
  if (writable.Ok()) {
    const int fd = static_cast<int>(writable.value);
    const bool free = posix::SetLock(fd, posix::LockType::Exclusive, kLockByte, 1).Ok();
    posix::Close(fd);
    return free;
  }
  if (!NoWriteAccess(writable.error)) return false;
  const posix::Result readable = posix::Open(path, posix::kOpenRead | posix::kOpenNoFollow);
  if (!readable.Ok()) return false;
  const int fd = static_cast<int>(readable.value);
  bool conflict = true;
  const bool asked = posix::TestLock(fd, posix::LockType::Exclusive, kLockByte, 1, conflict).Ok();
  posix::Close(fd);
  return asked && !conflict;
}

}  // namespace kv
