#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv {
namespace {

int CheckPrivate(const std::string& path) {
  // Opened without following links, the checks and the mode change apply to
  // the folder itself even if the name is swapped meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return (errno == ELOOP || errno == ENOTDIR) ? ENOTDIR : errno;
  struct stat st {};
  int result = 0;
  if (fstat(fd, &st) != 0) {
    result = errno;
  } else if (st.st_uid != geteuid()) {
    result = EPERM;
  } else if ((st.st_mode & 077) != 0 && fchmod(fd, st.st_mode & 0700) != 0) {
    result = errno;
  }
  close(fd);
  return result;
}

int MakeOne(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  return errno;
}

}  // namespace

int EnsurePrivateFolder(const std::string& path, bool createParents) {
  if (path.empty()) return ENOENT;
  if (createParents) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      const std::string parent = path.substr(0, slash);
      struct stat st {};
      if (stat(parent.c_str(), &st) == 0) continue;
      if (const int e = MakeOne(parent, 0700); e != 0) return e;
    }
  }
  if (const int e = MakeOne(path, 0700); e != 0) return e;
  return CheckPrivate(path);
}

}  // namespace kv
