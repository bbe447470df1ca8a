#pragma once
// The folder of the data tree that a restore or an upgrade replaces, reached
// from the system folder opened once: the system folder never through a link
// at its name, then Data and the folder beneath it with no link followed at
// any part. Every member of the shop may write the system folder, Data and
// the folder, and so rename any of them away while the run goes on and put a
// link, or a folder of their choosing, at its name: what the run deletes or
// holds among the folder's jobs it reaches through this descriptor, and it
// stops once the names no longer lead to what it opened.
#include <string>

#include "files/opened_folder.h"
#include "platform/posix_io.h"

namespace kv {

class OpenedDataFolder {
 public:
  // Opens the system folder dataRoot, then its folder folderNumber. Raises
  // nothing: see Opened.
  OpenedDataFolder(const std::string& dataRoot, int folderNumber);

  // Whether the folder was opened; when not, RaiseUnlessOpened tells why.
  bool Opened() const { return folder_.Opened(); }
  // Raises KvFolderMovedError, naming what stands in the way, unless the
  // folder was opened: a link or a file at the system folder's name, at
  // Data's or at the folder's, or nothing there, with its owner where the
  // place shows true owners; KvInOutError where this user has no right to
  // open one of them.
  void RaiseUnlessOpened() const;

  const OpenedFolder& Folder() const { return folder_; }
  // The data tree's folder of folders, Data, that holds it.
  const OpenedFolder& Folders() const { return folders_; }
  // A path that leads to the opened folder itself, for routines that take
  // paths (the reading of its job list).
  std::string PathThroughIt() const;

  // What a run tells, after the reason (a KvFolderMovedError's text), when it
  // stopped because the names no longer lead to what it opened: the run
  // ("restore", "upgrade") stopped and deleted nothing outside the folder it
  // had opened, and where that folder lies now; with copyLeft, that the copy
  // it had made beside the folder stays for the next run or opening.
  std::string StoppedText(const std::string& reason, const std::string& run, bool copyLeft) const;

  // Whether the system folder's name, Data's and the folder's still lead to
  // what the run opened, the folder's name to inPlace (the folder a swap put
  // there, no link followed); a look that fails raises.
  bool NamesLeadTo(const posix::FileStatus& inPlace) const;
  // Once NamesLeadTo answered no: what stands now at the system folder's
  // name, or else Data's, where it no longer leads to what the run opened,
  // or else at the folder's: nothing, a link, which is not followed, a file
  // or another folder, with its owner where the place shows true owners; a
  // sentence or two for the user. A look that fails raises.
  std::string InTheWayText() const;

 private:
  OpenedFolder system_;
  OpenedFolder folders_;
  OpenedFolder folder_;
};

}  // namespace kv
