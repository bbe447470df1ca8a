#pragma once
// What the tests that race an opening against a restore share: the calls
// between which they start the opening, and the look that tells whether
// an opening's lock file is still the one the folder names.
#include <string>

#include "files/file_variable.h"
#include "platform/posix_io.h"

namespace kv::test {

// The calls at which what the restore holds, or which names exist, can
// change: the opening is tried before each of them. Between two of them
// (reads, writes, flushes, looks, closes) nothing another user can meet
// changes.
constexpr posix::Call kRestoreSteppingCalls[] = {
    posix::Call::Open,          posix::Call::Unlink,          posix::Call::Rename,
    posix::Call::MakeDirectory, posix::Call::RemoveDirectory, posix::Call::ListDirectory,
    posix::Call::RenameStep};

// Whether the job's claim in the folder holds the lease held in lock: the
// lease's name is one in the claim at path, and it names the file held.
inline bool LockFileInPlace(const std::string& path, const FileVariable& lock) {
  const std::string lease = lock.Name();
  if (!lock.IsOpen() || lease.rfind(path + "/", 0) != 0 ||
      lease.find('/', path.size() + 1) != std::string::npos)
    return false;
  posix::FileStatus claim;
  posix::FileStatus mine;
  posix::FileStatus there;
  return posix::Status(path, false, claim).Ok() && claim.type == posix::FileType::Directory &&
         posix::StatusOfDescriptor(lock.Handle(), mine).Ok() && posix::Status(lease, false, there).Ok() &&
         mine.device == there.device && mine.inode == there.inode;
}

}  // namespace kv::test
