#pragma once
// A folder opened once, never through a link, by a run that works in it
// while other users may write the folder that holds it (the system folder in
// the removal, the data tree's folder of folders in a restore's or an
// upgrade's swap). Another member can rename such a folder away while the run
// goes on and put a link, or a folder of their choosing, at its name; a run
// that reached each entry by a path made from that name would then delete or
// move whatever the new name leads to. So the run reaches everything in it
// through this descriptor, asks before each step whether the name still
// names it, and removes the folder itself only from the folder that holds
// it, by its name there, once the name is shown to be it.
#include <string>

#include "shared/kv_error.h"

namespace kv {

// A run stopped because a folder it works in no longer stands at its name:
// nothing more is done in it, and nothing outside it was touched.
class KvFolderMovedError : public KvError {
 public:
  using KvError::KvError;
};

// Whether the folder open at fd can be the one this run has just made by its
// own mkdir: a folder with nothing in it, and this user's where the place
// shows true owners. A member who renamed the new folder away at once and
// put a folder of theirs, or one holding anything, at its name is found so.
// A look that fails answers no.
bool IsFolderAsJustMade(int fd);

class OpenedFolder {
 public:
  // Opens the folder at path; a passing failure is tried again. Raises
  // nothing: see Opened and MovedAway. A path through a descriptor
  // (posix::PathThroughDescriptor) opens the folder held open there, which
  // then stays at its name whatever others rename.
  explicit OpenedFolder(const std::string& path);
  // Opens the folder at relativePath ("a/b/c") beneath an opened one,
  // reaching it through no link at any part. It is at its name only while
  // within is at its own and every part below leads to it again; within
  // must outlive it.
  OpenedFolder(const OpenedFolder& within, const std::string& relativePath);
  ~OpenedFolder();
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // The folder was not opened because nothing, or no folder, stands at the
  // name any more (a link or a file in its place).
  bool OpenFailedForMove() const { return goneAtOpen_; }
  // The errno of the open that failed (EIO where none was told), for the
  // caller to raise with it: a folder kept from this user (EACCES) is told
  // as that, never as an input/output error.
  int OpenError() const { return openError_; }
  // Why the folder was not opened, as the user is told it after "could not
  // be opened: ": the rights refused, nothing or no folder at the name (a
  // link, which is not followed, or a file), or the system's reason.
  std::string WhyNotOpened() const;
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  enum class Place { AtItsName, MovedAway, NotKnown };
  // Whether the name still names the folder that was opened: MovedAway when
  // the look shows anything else there (nothing, a link, another folder),
  // NotKnown when the look failed.
  Place WhereItIs() const;
  // The same as a yes or no: whether the name still names the folder; a look
  // that failed raises its error (the folder not opened: false).
  bool IsAtItsName() const;

  // IsFolderAsJustMade for this folder (false when it is not open).
  bool IsAsJustMade() const { return fd_ >= 0 && IsFolderAsJustMade(fd_); }

  // Raises KvFolderMovedError, naming the folder and where it lies now
  // (where that can be told), unless it is at its name (a look that failed
  // raises its error). A folder never opened raises it too, telling what
  // stands at its name instead (a link, naming its owner, is no other
  // user's move of the folder: it was there before the run began).
  void StopUnlessAtItsName() const;

  // Makes the folder name in it unless a folder stands there already; a
  // link or a file at the name is refused (KvInOutError ELOOP or ENOTDIR),
  // never followed. A failure raises KvInOutError with the call's errno.
  // A folder made gets mode (less the umask).
  void MakeFolderIfMissing(const std::string& name, unsigned mode = 0777) const;

  // Removes the folder when it is empty and still at its name; true when the
  // name is shown gone afterwards.
  bool RemoveIfEmptyAndInPlace() const;

  // A path that leads to the opened folder itself whatever stands at its
  // name (posix::PathThroughDescriptor), for routines that take paths: what
  // they reach below it, they reach in this folder.
  std::string PathThroughIt() const;
  // text with each path through the folder (PathThroughIt) named by the
  // folder's path instead, for the user.
  std::string NamedByPath(const std::string& text) const;

  // The path by which the opened folder is reached now: its new name after a
  // move (where the system can tell it), else the name it was opened by.
  std::string CurrentPath() const;

 private:
  void OpenLastPart(int error);
  [[noreturn]] void RaiseNotOpened() const;

  const OpenedFolder* within_ = nullptr;
  std::string relativePath_;
  std::string path_;
  std::string name_;
  int parentFd_ = -1;
  int fd_ = -1;
  bool goneAtOpen_ = false;
  int openError_ = 0;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

}  // namespace kv
