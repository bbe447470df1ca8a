#pragma once
// The last part of a path: the name of the file or folder it leads to,
// as it stands in its folder (the whole path when it has no "/").
#include <string>

namespace kv {

inline std::string FileNameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kv
