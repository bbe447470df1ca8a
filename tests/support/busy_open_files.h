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

// Whether a descriptor of this process has the file of that path open, or
// with inside, a file in that folder or below.
inline bool OpenInThisProcess(const std::string& path, bool inside = false) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::string below = wanted.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const std::filesystem::path open = std::filesystem::read_symlink(entry.path(), linkError);
    if (open == wanted || (inside && open.string().rfind(below, 0) == 0)) return true;
  }
  return false;
}

// Renames from an open file, or onto one of targets, and deletes of an open
// file fail with EBUSY while faults is installed, and a rename of a folder
// with an open file in it with EACCES. The posix layer names only a rename's
// source, so the targets that may be open are given. A call on a bare name
// in a folder the run opened names the name alone: such names are taken to
// lie in folderOfNames, when given.
inline void RefuseBusyFiles(posix::FaultInjector& faults, std::vector<std::string> targets = {},
                            std::string folderOfNames = {}) {
  const auto pathOf = [folderOfNames](const std::string& name) {
    return folderOfNames.empty() || name.find('/') != std::string::npos ? name : folderOfNames + "/" + name;
  };
  faults.Watch(posix::Call::Rename, [&faults, targets, pathOf](const std::string& named) {
    const std::string from = pathOf(named);
    bool busy = OpenInThisProcess(from);
    for (const std::string& target : targets) busy = busy || OpenInThisProcess(target);
    if (busy) faults.Fail(posix::Call::Rename, EBUSY, 1, 0, named);
    std::error_code error;
    if (!busy && std::filesystem::is_directory(from, error) && OpenInThisProcess(from, true))
      faults.Fail(posix::Call::Rename, EACCES, 1, 0, named);
  });
  faults.Watch(posix::Call::Unlink, [&faults, pathOf](const std::string& named) {
    if (OpenInThisProcess(pathOf(named))) faults.Fail(posix::Call::Unlink, EBUSY, 1, 0, named);
  });
}

}  // namespace kv::test
