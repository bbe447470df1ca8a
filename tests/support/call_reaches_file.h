#pragma once
// Whether a call the fault injector sees reaches a given file, whatever way
// the run names it: by its path, or through a folder it holds open
// (/proc/self/fd/N/name), as a run that works in the folder as opened does.
// Looked at with the system's own calls, which the injector does not see.
#include <filesystem>
#include <string>
#include <system_error>

namespace kv::test {

inline bool CallReachesFile(const std::string& callPath, const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  if (callPath != name && !callPath.ends_with("/" + name)) return false;
  std::error_code ignored;
  return std::filesystem::equivalent(callPath, path, ignored);
}

}  // namespace kv::test
