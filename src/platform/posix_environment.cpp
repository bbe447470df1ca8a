#include "platform/posix_environment.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kv::posix {

namespace {

bool ReadUser(uid_t id, std::string& name, std::string& home) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr) return false;
  name = entry.pw_name ? entry.pw_name : "";
  home = entry.pw_dir ? entry.pw_dir : "";
  return true;
}

}  // namespace

bool ReadEffectiveUser(std::string& name, std::string& home) { return ReadUser(geteuid(), name, home); }

std::string UserNameOfId(unsigned userId) {
  std::string name;
  std::string home;
  return ReadUser(static_cast<uid_t>(userId), name, home) ? name : std::string();
}

bool EffectiveUserIsRoot() { return geteuid() == 0; }

unsigned EffectiveUserId() { return geteuid(); }

bool ReadKernelRelease(KernelRelease& release) {
  utsname names{};
  if (uname(&names) != 0) return false;
  release.system = names.sysname;
  release.release = names.release;
  release.version = names.version;
  release.machine = names.machine;
  return true;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

namespace {

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (!level.empty() && mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat s {};
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

bool EnsureFolder(const std::string& path) { return MakeFolders(path); }

}  // namespace kv::posix
