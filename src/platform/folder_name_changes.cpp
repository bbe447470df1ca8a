/*
 * Records which names change in watched folders through one non-blocking inotify descriptor, so
 * that a caller can later rule out that a name was touched. Watch starts a folder's record,
 * CatchUp pulls in the waiting events, and NamedByNoChange answers from the record alone, so
 * CatchUp has to come before it for a current answer.
 */
#include "platform/folder_name_changes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix_io.h"

namespace kv {

namespace {

constexpr std::uint32_t kNameChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// Drain reads until EAGAIN; without IN_NONBLOCK it would hang once the queue is empty.
FolderNameChanges::FolderNameChanges() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}

FolderNameChanges::~FolderNameChanges() {
  if (fd_ >= 0) close(fd_);
}

int FolderNameChanges::Watch(const std::string& path) {
  if (fd_ < 0) return -1;
  const int watch = inotify_add_watch(fd_, path.c_str(), kNameChanges);
  if (watch < 0) return -1;
  // A folder watched again (its name listed twice) starts afresh.
  Drain();
  // Cleared only after Drain, or events still queued from before would land in the fresh record.
  names_[watch].clear();
  ended_.erase(watch);
  return watch;
}

int FolderNameChanges::WatchHeld(int folderFd) {
  if (folderFd < 0) return -1;
  return Watch(posix::PathThroughDescriptor(folderFd));
}

bool FolderNameChanges::Watches(int watch, int folderFd) {
  if (fd_ < 0 || watch < 0 || folderFd < 0) return false;
  // The kernel gives one watch to one folder: adding the held folder gives
  // back the same number only when it is the folder watched.
  const std::string held = "/proc/self/fd/" + std::to_string(folderFd);
  const int again = inotify_add_watch(fd_, held.c_str(), kNameChanges | IN_MASK_ADD);
  if (again == watch) return true;
  if (again >= 0) inotify_rm_watch(fd_, again);
  return false;
}

void FolderNameChanges::CatchUp() {
  if (fd_ >= 0) Drain();
}

bool FolderNameChanges::NamedByNoChange(int watch, const std::string& name) const {
  if (fd_ < 0 || watch < 0) return false;
  // Lost events cannot be assigned to a folder, so an overflow or a failed read denies the answer
  // for every watch.
  if (overflowed_ || readFailed_ || ended_.count(watch) != 0) return false;
  const auto names = names_.find(watch);
  return names == names_.end() || names->second.count(name) == 0;
}

void FolderNameChanges::Drain() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) readFailed_ = true;
      return;
    }
    if (got == 0) return;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if ((event.mask & IN_Q_OVERFLOW) != 0) overflowed_ = true;
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0)
        ended_.insert(event.wd);
      // The kernel pads the name with nulls: the string ends at the first one, while the step
      // below uses the full event.len.
      if (event.len > 0) names_[event.wd].insert(std::string(buffer + at + sizeof event));
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

}  // namespace kv
