#pragma once
// The bounded waits of the file layer: after a delete or a rename succeeded,
// the name is checked until it is gone (or there), a limited number of times.
#include <functional>
#include <string>

namespace kv {

// Checks the condition up to the policy's poll limit, pausing between checks;
// true as soon as it holds.
bool PollUntil(const std::function<bool()>& condition);

// A file (not a folder) of that name exists, links followed.
bool FileNamePresent(const std::string& name);
// A folder of that name exists, links followed.
bool FolderNamePresent(const std::string& name);

}  // namespace kv
