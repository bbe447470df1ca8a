#pragma once
// The bounded waits of the file layer (after a delete or a rename succeeded,
// the name is checked until it is gone, or there, a limited number of times)
// and the looks that every existence question of the system goes through.
//
// A look that fails is never an answer of its own. A name that cannot exist
// (ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP) is absent at once. An error that
// can pass (EIO, ESTALE, ETIMEDOUT on a network share) is retried like any
// file operation and then raised. Any other (EACCES, EPERM: no waiting gives
// the right to look) is raised at once. Both raise KvInOutError with
// FileLookFailedText and the reason.
#include <functional>
#include <string>

#include "platform/posix_io.h"

namespace kv {

// Checks the condition up to the policy's poll limit, pausing between checks;
// true as soon as it holds.
bool PollUntil(const std::function<bool()>& condition);

// What a failed look means.
enum class LookFailure {
  Absent,   // nothing can be at that name
  Passing,  // may pass on the next try
  Lasting,  // will not pass by waiting
};
LookFailure ClassifyLookFailure(int error);

// The status of name, links followed or not; false when the name is absent.
bool LookUpName(const std::string& name, bool followLinks, posix::FileStatus& status);
// The same for a name in an open folder (links not followed); shownName is
// the path the error names.
bool LookUpNameAt(int folderFd, const std::string& name, const std::string& shownName,
                  posix::FileStatus& status);

// A file (not a folder) of that name exists, links followed.
bool FileNamePresent(const std::string& name);
// A folder of that name exists, links followed.
bool FolderNamePresent(const std::string& name);
// Anything is at that name: a file, a folder, or a link (not followed, so a
// link to nothing counts: the name is taken).
bool EntryNamePresent(const std::string& name);

// "It could not be found out whether the following file exists: " and the name.
std::string FileLookFailedText(const std::string& name);

}  // namespace kv
