#pragma once
// The names made, renamed or removed in watched folders, as this computer's
// kernel tells them (inotify), for a run that lists folders while others
// change them.
//
// The kernel queues the event of a name's change while it still holds the
// folder's lock for that change, and a listing takes the same lock: every
// change that ended before a listing ended is in the queue once the listing
// returns. A folder watched from before its first listing, whose queue never
// overflowed, has had no name changed but the ones its events name. This
// holds for changes made through this computer's kernel only: a share's
// client learns nothing of another computer's, so it serves only where every
// change goes through this kernel (a local file system). A watch that could
// not be set, a queue that overflowed, a folder deleted or moved, tells
// nothing: the caller then looks at each name.
#include <map>
#include <set>
#include <string>

namespace kv {

class FolderNameChanges {
 public:
  FolderNameChanges();
  ~FolderNameChanges();
  FolderNameChanges(const FolderNameChanges&) = delete;
  FolderNameChanges& operator=(const FolderNameChanges&) = delete;

  // Starts watching the folder at path (links followed, as a listing follows
  // them); the watch's number, or -1 when it could not be set.
  int Watch(const std::string& path);
  // The same for the folder held open as folderFd, whatever its name names.
  int WatchHeld(int folderFd);

  // Whether the watch is on the folder held open as folderFd (the same
  // folder, whatever its name names by then).
  bool Watches(int watch, int folderFd);

  // Takes in every event the kernel has queued by now (one read of the
  // queue when nothing new is there).
  void CatchUp();

  // Whether it is known that no change named the name in the watched folder
  // from Watch until the last CatchUp: false when a change named it or the
  // changes are not known (no watch, a queue that overflowed or could not be
  // read, the folder itself gone).
  bool NamedByNoChange(int watch, const std::string& name) const;

 private:
  void Drain();

  int fd_ = -1;
  bool overflowed_ = false;
  bool readFailed_ = false;
  std::map<int, std::set<std::string>> names_;
  std::set<int> ended_;
};

}  // namespace kv
