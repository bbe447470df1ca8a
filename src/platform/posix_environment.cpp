/*
 * Answers questions about users, groups, the kernel, the environment and folders through the C
 * library. The lookups by id and the walk through all users share LookUpEntry, which supplies a
 * growing buffer; the texts found point into it and are copied out before it goes. The walk uses a
 * position kept by the C library for the whole process, so it runs under a lock.
 */
#include "platform/posix_environment.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kv::posix {

namespace {

// A reentrant lookup of the user or group database into buffer, which the
// entry's texts then point into, grown while the entry does not fit; true
// when the entry was found.
template <typename Lookup>
bool LookUpEntry(long sizeHint, std::vector<char>& buffer, Lookup lookup) {
  // sysconf answers -1 where it knows no size, and the lookup then starts with 16 KB.
  buffer.resize(sizeHint > 0 ? static_cast<std::size_t>(sizeHint) : 16384);
  int error;
  bool found = false;
  // ERANGE means the entry did not fit. From 16 KB the buffer doubles at most eight times, to 4
  // MB; an entry too large even for that counts as not found. The lookup must return its error
  // rather than leave it in errno.
  while ((error = lookup(buffer, found)) == ERANGE && buffer.size() < (1u << 22))
    buffer.resize(buffer.size() * 2);
  return error == 0 && found;
}

bool ReadUser(uid_t id, std::string& name, std::string& home, gid_t& group) {
  std::vector<char> buffer;
  passwd entry{};
  if (!LookUpEntry(sysconf(_SC_GETPW_R_SIZE_MAX), buffer, [&](std::vector<char>& space, bool& found) {
        passwd* result = nullptr;
        const int error = getpwuid_r(id, &entry, space.data(), space.size(), &result);
        found = result != nullptr;
        return error;
      }))
    return false;
  // Copied while buffer still lives, since the entry's pointers lead into it. When the lookup
  // fails, the caller's variables stay untouched.
  name = entry.pw_name ? entry.pw_name : "";
  home = entry.pw_dir ? entry.pw_dir : "";
  group = entry.pw_gid;
  return true;
}

bool ReadUser(uid_t id, std::string& name, std::string& home) {
  gid_t group = 0;
  return ReadUser(id, name, home, group);
}

}  // namespace

bool ReadEffectiveUser(std::string& name, std::string& home) { return ReadUser(geteuid(), name, home); }

std::string UserNameOfId(unsigned userId) {
  std::string name;
  std::string home;
  return ReadUser(static_cast<uid_t>(userId), name, home) ? name : std::string();
}

int ReadUserIdOfName(const std::string& name, bool& found, unsigned& userId) {
  found = false;
  std::vector<char> buffer;
  passwd entry{};
  buffer.resize(16384);
  int error = 0;
  passwd* result = nullptr;
  // Has its own loop because the caller needs the error itself, which LookUpEntry reduces to
  // false.
  while ((error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
         buffer.size() < (1u << 22))
    buffer.resize(buffer.size() * 2);
  // "Not found" comes back as 0 or as one of these, by the C library's choice.
  if (error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) error = 0;
  if (error != 0) return error;
  // A null result without an error means there is no such user; userId then keeps its old value.
  found = result != nullptr;
  if (found) userId = entry.pw_uid;
  return 0;
}

bool ReadUserNameAndGroup(unsigned userId, std::string& name, unsigned& groupId) {
  std::string home;
  gid_t group = 0;
  if (!ReadUser(static_cast<uid_t>(userId), name, home, group)) return false;
  groupId = group;
  return true;
}

bool ReadGroupOfId(unsigned groupId, std::string& name, std::vector<std::string>& members) {
  std::vector<char> buffer;
  group entry{};
  if (!LookUpEntry(sysconf(_SC_GETGR_R_SIZE_MAX), buffer, [&](std::vector<char>& space, bool& found) {
        group* result = nullptr;
        const int error =
            getgrgid_r(static_cast<gid_t>(groupId), &entry, space.data(), space.size(), &result);
        found = result != nullptr;
        return error;
      }))
    return false;
  name = entry.gr_name ? entry.gr_name : "";
  members.clear();
  // The list ends with a null pointer, and its names lie in buffer, so each is copied.
  for (char** member = entry.gr_mem; member && *member; ++member) members.emplace_back(*member);
  return true;
}

bool ReadUsersOfPrimaryGroup(unsigned groupId, std::vector<std::string>& names) {
  // The walk through the database is one for the whole process.
  static std::mutex walk;
  const std::lock_guard<std::mutex> walking(walk);
  names.clear();
  // Starts the walk at the first entry, wherever an earlier one stopped.
  setpwent();
  std::vector<char> buffer;
  bool whole = false;
  while (true) {
    passwd entry{};
    // Kept outside the lookup, because LookUpEntry answers false both at the end of the database
    // and on a failure.
    int error = 0;
    const bool found =
        LookUpEntry(sysconf(_SC_GETPW_R_SIZE_MAX), buffer, [&](std::vector<char>& space, bool& got) {
          passwd* result = nullptr;
          error = getpwent_r(&entry, space.data(), space.size(), &result);
          got = result != nullptr;
          return error;
        });
    if (!found) {
      // ENOENT or 0 marks the end of the database. With anything else the walk broke off, and
      // names holds only the users met until then.
      whole = error == ENOENT || error == 0;
      break;
    }
    if (entry.pw_gid == static_cast<gid_t>(groupId)) names.emplace_back(entry.pw_name ? entry.pw_name : "");
  }
  endpwent();
  return whole;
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
  // A variable set to an empty text cannot be told from one that is unset.
  return value ? value : "";
}

namespace {

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  // Makes one level per slash, parents first: "/a/b" tries "/a", then "/a/b". The search starts at
  // 1 to pass a leading slash. Levels already made stay when a later one fails.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (!level.empty() && mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // mkdir reports EEXIST for a plain file too, so this look decides. It follows links: a link to a
  // folder counts as one.
  struct stat s {};
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

bool EnsureFolder(const std::string& path) { return MakeFolders(path); }

int CurrentFolder(std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  // A path longer than the buffer fails with ERANGE; path is set only on success.
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return errno;
  path = buffer.data();
  return 0;
}

}  // namespace kv::posix
