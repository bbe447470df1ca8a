#pragma once
// The bounded waits of the file layer: after a delete or a rename succeeded,
// the name is checked until it is gone (or there), a limited number of times.
#include <functional>
#include <string>

namespace kv {

// Checks the condition up to the policy's poll limit, pausing between checks;
// true as soon as it holds.
bool PollUntil(const std::function<bool()>& condition);

// A file (not a folder) of that name exists, links followed. Only "no such
// file" (or a path through a plain file) means absent: a look that fails
// otherwise (EIO, ESTALE on a network share) is retried like any file
// operation, then raised as KvInOutError with FileLookFailedText.
bool FileNamePresent(const std::string& name);
// "It could not be found out whether the following file exists: " and the name.
std::string FileLookFailedText(const std::string& name);
// A folder of that name exists, links followed.
bool FolderNamePresent(const std::string& name);

}  // namespace kv
