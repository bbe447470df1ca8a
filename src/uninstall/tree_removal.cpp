#include "uninstall/tree_removal.h"

#include <cerrno>
#include <functional>

#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

// One call through the retrying layer: an error that can pass is tried
// again, one that cannot (no permission) raises at once.
void Retried(const std::string& shown, const std::function<int()>& call) {
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return "Could not remove " + shown + "."; },
      [&] {
        if (const int error = call(); error != 0) throw KvInOutError(posix::ErrorText(error), error);
      });
}

// A failed look says nothing of whether the entry went: it stays then.
bool StillThere(int folderFd, const std::string& name, const std::string& shown) {
  try {
    return LookUpNameAt(folderFd, name, shown).Present();
  } catch (const KvError&) {
    return true;
  }
}

// What the walk carries: whether the folders above are still where it
// opened them, and what stays.
struct Walk {
  const std::function<bool()>& inPlace;
  std::vector<std::string>& left;
};

bool RemoveEntryAt(int folderFd, const std::string& name, const std::string& shown, posix::FileType type,
                   Walk& walk);

// One removal of a folder that holds nothing; one that holds anything stays
// (ENOTEMPTY), and so does one this user may not remove.
void RemoveIfEmpty(const std::string& shown, const std::function<int()>& removeFolder) {
  try {
    Retried(shown, removeFolder);
  } catch (const KvError&) {
    // Told by the caller's look.
  }
}

// Empties the open folder as far as it can; true when nothing is left in it.
bool EmptyAsFarAsItCan(int fd, const std::string& shown, Walk& walk) {
  std::vector<posix::DirectoryEntry> entries;
  try {
    Retried(shown, [&] { return posix::ListDirectoryOfDescriptor(fd, entries).error; });
  } catch (const KvError&) {
    return false;
  }
  bool empty = true;
  for (const posix::DirectoryEntry& entry : entries) {
    ProcessPendingMessages();
    if (!walk.inPlace()) return false;
    empty = RemoveEntryAt(fd, entry.name, shown + "/" + entry.name, entry.type, walk) && empty;
  }
  return empty;
}

bool RemoveFolderAt(int folderFd, const std::string& name, const std::string& shown, Walk& walk) {
  int fd = -1;
  try {
    Retried(shown, [&] {
      const posix::Result opened =
          posix::OpenAt(folderFd, name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
      fd = opened.Ok() ? static_cast<int>(opened.value) : -1;
      return opened.error;
    });
  } catch (const KvError& e) {
    // A link or a file put in its place since the listing goes itself.
    if (e.ErrorCode() == ENOTDIR || e.ErrorCode() == ELOOP)
      return RemoveEntryAt(folderFd, name, shown, posix::FileType::Link, walk);
    // A folder that may not be entered can still be empty: the claim of a
    // name that a swap cut short leaves, mode 000. Its removal needs only
    // the right to write here.
    RemoveIfEmpty(shown, [&] { return posix::UnlinkAt(folderFd, name, true).error; });
    if (!StillThere(folderFd, name, shown)) return true;
    walk.left.push_back(shown);
    return false;
  }
  bool empty = false;
  {
    const ScopeExit closer([fd] { posix::Close(fd); });
    empty = EmptyAsFarAsItCan(fd, shown, walk);
  }
  if (empty) RemoveIfEmpty(shown, [&] { return posix::UnlinkAt(folderFd, name, true).error; });
  if (!StillThere(folderFd, name, shown)) return true;
  walk.left.push_back(shown);
  return false;
}

bool RemoveEntryAt(int folderFd, const std::string& name, const std::string& shown, posix::FileType type,
                   Walk& walk) {
  if (type == posix::FileType::Directory) return RemoveFolderAt(folderFd, name, shown, walk);
  try {
    Retried(shown, [&] {
      if (const int held = HolderError(folderFd, name, shown)) return held;
      return posix::UnlinkAt(folderFd, name, false).error;
    });
  } catch (const KvError&) {
    // Told below.
  }
  if (!StillThere(folderFd, name, shown)) return true;
  walk.left.push_back(shown);
  return false;
}

}  // namespace

bool RemoveEntryAsFarAsItCan(int folderFd, const std::string& name, const std::string& shown,
                             const std::function<bool()>& inPlace, std::vector<std::string>& left) {
  NameLook look = NameLook::NotFound();
  try {
    look = LookUpNameAt(folderFd, name, shown);
  } catch (const KvError&) {
    left.push_back(shown);
    return false;
  }
  Walk walk{inPlace, left};
  return look.Absent() || RemoveEntryAt(folderFd, name, shown, look.Status().type, walk);
}

}  // namespace kv
