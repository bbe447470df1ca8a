#include "platform/private_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "platform/access_list.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"

namespace kv {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinksFollowed = 40;

std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool OwnedByUserOrRoot(const struct stat& st, uid_t user) { return st.st_uid == user || st.st_uid == 0; }

// The user's private group: the user's primary group, named as the user and
// with no other member, neither listed nor a user whose primary group it is
// (which the group database does not list). A lookup that fails counts as
// no such group.
bool IsGroupOfTheUserAlone(gid_t group, uid_t user) {
  std::string userName;
  unsigned primary = 0;
  if (!posix::ReadUserNameAndGroup(user, userName, primary) || userName.empty() || primary != group)
    return false;
  std::string groupName;
  std::vector<std::string> members;
  if (!posix::ReadGroupOfId(group, groupName, members) || groupName != userName) return false;
  std::vector<std::string> usersOfTheGroup;
  if (!posix::ReadUsersOfPrimaryGroup(group, usersOfTheGroup)) return false;
  members.insert(members.end(), usersOfTheGroup.begin(), usersOfTheGroup.end());
  for (const std::string& member : members)
    if (member != userName) return false;
  return true;
}

// Nobody but the user and root may rename or replace what the folder (fd,
// open on it) holds, as far as it leads on: a sticky folder lets others add
// entries of their own but keeps them from the rest, and the walk only
// passes through entries that are the user's or root's. Its access ACL is
// read as its mode is: the group bits show the ACL's mask, and a named user
// or group entry lets others write that the mode does not show. Returns 0,
// EPERM, or the errno of a look at the ACL that failed.
int KeptFromOthers(int fd, const struct stat& st, uid_t user) {
  if (!OwnedByUserOrRoot(st, user)) return EPERM;
  if ((st.st_mode & S_ISVTX) != 0) return 0;
  if ((st.st_mode & S_IWOTH) != 0) return EPERM;
  AccessListWriters list;
  if (const int error = ReadAccessListWriters(fd, list); error != 0) return error;
  // Where each user has a group of their own, the usual umask (002) leaves
  // the user's folders writable by that group, which is the user alone.
  const auto groupOfUserAlone = [&](gid_t group) {
    return st.st_uid == user && IsGroupOfTheUserAlone(group, user);
  };
  for (const unsigned other : list.Users)
    if (other != user && other != 0) return EPERM;
  for (const unsigned group : list.Groups)
    if (!groupOfUserAlone(group)) return EPERM;
  const bool groupWrites = list.HasList ? list.OwningGroupWrites : (st.st_mode & S_IWGRP) != 0;
  return !groupWrites || groupOfUserAlone(st.st_gid) ? 0 : EPERM;
}

// The folders the walk stands in, "/" first, each opened without following
// a link, so that what was checked is what the next step looks into.
class FolderChain {
 public:
  FolderChain() = default;
  ~FolderChain() {
    for (const int fd : folders_) close(fd);
  }
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

  int Innermost() const { return folders_.back(); }
  void Enter(int fd) { folders_.push_back(fd); }
  // ".." of "/" is "/", as for the kernel.
  void Leave() {
    if (folders_.size() > 1) {
      close(folders_.back());
      folders_.pop_back();
    }
  }
  void BackToRoot() {
    while (folders_.size() > 1) Leave();
  }

 private:
  std::vector<int> folders_;
};

int ReadLinkAt(int folder, const std::string& name, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t n = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (n < 0) return errno;
  if (static_cast<std::size_t>(n) >= buffer.size()) return ENAMETOOLONG;
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return 0;
}

// The folder itself, as it was found (fd): the user's alone, closed to
// everyone else. Its mode is changed through the folder found, opened anew
// for it, never through its name.
int MakePrivate(int fd, const struct stat& st, uid_t user) {
  if (st.st_uid != user) return EPERM;
  if ((st.st_mode & 077) == 0) return 0;
  const int opened = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return errno;
  const int error = fchmod(opened, st.st_mode & 0700) != 0 ? errno : 0;
  close(opened);
  return error;
}

}  // namespace

int EnsurePrivateFolder(const std::string& path, bool createParents) {
  if (path.empty()) return ENOENT;
  std::string absolute = path;
  if (absolute.front() != '/') {
    std::vector<char> current(PATH_MAX);
    if (!getcwd(current.data(), current.size())) return errno;
    absolute = std::string(current.data()) + "/" + path;
  }
  std::deque<std::string> names = NamesOf(absolute);
  if (names.empty() || names.back() == "." || names.back() == "..") return EINVAL;

  const uid_t user = geteuid();
  FolderChain chain;
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return errno;
  chain.Enter(root);
  struct stat st {};
  if (!OpenItemShowsTrueOwners(root)) return EREMOTE;
  if (fstat(root, &st) != 0) return errno;
  if (const int error = KeptFromOthers(root, st, user); error != 0) return error;

  int linksFollowed = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      chain.Leave();
      continue;
    }
    const bool last = names.empty();
    if (fstatat(chain.Innermost(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || (!last && !createParents)) return errno;
      // Made by someone else meanwhile, it is judged below as any other.
      if (mkdirat(chain.Innermost(), name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
      if (fstatat(chain.Innermost(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    }
    if (S_ISLNK(st.st_mode)) {
      if (last) return ENOTDIR;
      // Another user's link in a sticky folder is theirs to change.
      if (!OwnedByUserOrRoot(st, user)) return EPERM;
      if (++linksFollowed > kMostLinksFollowed) return ELOOP;
      std::string target;
      if (const int e = ReadLinkAt(chain.Innermost(), name, target); e != 0) return e;
      if (target.empty()) return ENOENT;
      std::deque<std::string> targetNames = NamesOf(target);
      names.insert(names.begin(), targetNames.begin(), targetNames.end());
      if (target.front() == '/') chain.BackToRoot();
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Passing through needs no right to read a folder.
    const int fd = openat(chain.Innermost(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return (errno == ELOOP || errno == ENOTDIR) ? ENOTDIR : errno;
    chain.Enter(fd);
    // The owners and modes a share's client shows are its own making: what
    // lies there may be another user's whatever it shows, so nothing is
    // judged, made or changed there.
    if (!OpenItemShowsTrueOwners(fd)) return EREMOTE;
    if (fstat(fd, &st) != 0) return errno;
    if (last) return MakePrivate(fd, st, user);
    if (const int error = KeptFromOthers(fd, st, user); error != 0) return error;
  }
  return EINVAL;
}

}  // namespace kv
