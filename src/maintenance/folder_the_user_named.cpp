/*
 * Follows links by opening the folder and asking where its descriptor now lies; a failed open or
 * empty answer gives the path back.
 */
#include "maintenance/folder_the_user_named.h"

#include "platform/posix_io.h"

namespace kv {

std::string FolderTheUserNamed(const std::string& path) {
  const posix::Result opened = posix::Open(path, posix::kOpenPathOnly | posix::kOpenDirectory);
  if (!opened.Ok()) return path;
  const int fd = static_cast<int>(opened.value);
  const std::string there = posix::CurrentPathOfDescriptor(fd);
  posix::Close(fd);
  return there.empty() ? path : there;
}

}  // namespace kv
