#pragma once
// Makes the file calls behave as on a share reached through a userspace SMB
// client (or a Windows server for an open that does not share deletion): a
// rename or a delete of a file that this process has open, or a rename onto
// one, fails with EBUSY.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/posix_io.h"

namespace kv::test {

// Whether a descriptor of this process has the file of that path open.
inline bool OpenInThisProcess(const std::string& path) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == wanted) return true;
  }
  return false;
}

// Renames from an open file, or onto one of targets, and deletes of an open
// file fail with EBUSY while faults is installed. The posix layer names only
// a rename's source, so the targets that may be open are given.
inline void RefuseBusyFiles(posix::FaultInjector& faults, std::vector<std::string> targets = {}) {
  faults.Watch(posix::Call::Rename, [&faults, targets](const std::string& from) {
    bool busy = OpenInThisProcess(from);
    for (const std::string& target : targets) busy = busy || OpenInThisProcess(target);
    if (busy) faults.Fail(posix::Call::Rename, EBUSY, 1, 0, from);
  });
  faults.Watch(posix::Call::Unlink, [&faults](const std::string& path) {
    if (OpenInThisProcess(path)) faults.Fail(posix::Call::Unlink, EBUSY, 1, 0, path);
  });
}

}  // namespace kv::test
