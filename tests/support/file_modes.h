#pragma once
// Permission bits as text, for tests of the rights files and folders get.
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace kv::test {

// The permission bits of path (a link itself, not followed) in octal, as ls
// and chmod show them ("2775"), so that a failed check reads at once; or
// "missing".
inline std::string ModeText(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

}  // namespace kv::test
