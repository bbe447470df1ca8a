#pragma once
// The bounded waits of the file layer (after a delete or a rename succeeded,
// the name is checked until it is gone, or there, a limited number of times)
// and the looks that every existence question of the system goes through.
//
// A look that fails is never an answer of its own (call_failure.h). A name
// that is missing or cannot exist is absent at once. An error that can pass
// (EIO, ESTALE, ETIMEDOUT on a network share) is retried like any file
// operation and then raised. A permanent one (EACCES, EPERM: no waiting
// gives the right to look) is raised at once. Both raise KvInOutError with
// FileLookFailedText and the reason.
#include <functional>
#include <string>

#include "platform/posix_io.h"

namespace kv {

// Checks the condition up to the policy's poll limit, pausing between checks
// (once when a stop is asked, retry_policy.h); true as soon as it holds.
bool PollUntil(const std::function<bool()>& condition);

// The answer of a look: a name present, with its status, or absent. A look
// that fails raises instead (see above), so there is no third value to take
// for either; and the answer cannot be read as a bool, so a caller says
// which of the two it asks about.
class [[nodiscard]] NameLook {
 public:
  static NameLook Found(const posix::FileStatus& status) { return NameLook(status); }
  static NameLook NotFound() { return NameLook(posix::FileStatus{}); }

  bool Present() const { return status_.type != posix::FileType::Missing; }
  bool Absent() const { return !Present(); }
  // The status of what is there (type Missing when absent).
  const posix::FileStatus& Status() const { return status_; }
  bool IsFolder() const { return status_.type == posix::FileType::Directory; }

  explicit operator bool() const = delete;

 private:
  explicit NameLook(const posix::FileStatus& status) : status_(status) {}
  posix::FileStatus status_;
};

// Name, links followed or not.
NameLook LookUpName(const std::string& name, bool followLinks);
// A name in an open folder (links not followed); shownName is the path the
// error names.
NameLook LookUpNameAt(int folderFd, const std::string& name, const std::string& shownName);
// The same, asked of the place itself rather than of a share client's cache
// (platform/fresh_status.h): a look that must see another user's rename.
NameLook FreshLookUpNameAt(int folderFd, const std::string& name, const std::string& shownName);

// One attempt of LookUpName, for a caller that retries on its own (inside
// RetryFileOperation, say): any failure but absent raises at once, its
// errno kept for the caller's retry rule.
NameLook LookUpNameOnce(const std::string& name, bool followLinks);
// The same for a name in an open folder (links not followed).
NameLook LookUpNameOnceAt(int folderFd, const std::string& name, const std::string& shownName);

// A file (not a folder) of that name, links followed.
NameLook FileNamePresent(const std::string& name);
// A folder of that name, links followed.
NameLook FolderNamePresent(const std::string& name);
// Anything at that name: a file, a folder, or a link (not followed, so a
// link to nothing counts: the name is taken).
NameLook EntryNamePresent(const std::string& name);

// "It could not be found out whether the following file exists: " and the name.
std::string FileLookFailedText(const std::string& name);

}  // namespace kv
