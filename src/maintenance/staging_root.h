#pragma once
// The folder beside a folder of the data tree in which a restore or an
// upgrade builds the folder's new copy (Data_0007.Restoring,
// Data_0007.Upgrading): a data tree of its own, with the copy at
// Data/Data_0007 inside. It lies in the folder of folders, which every member
// of the shop may write. So this run makes the staging root itself and opens
// it once, never through a link, and it must be this run's user's (where the
// place shows true owners); the copy is then reached through the staging
// root as opened, whatever a member renames or puts at its name.
//
// What is written into the copy through descriptors (an extraction, a copy
// between opened folders, a mark) never follows a link a member puts inside
// it. A conversion, though, reaches the copy's files by paths: for it the
// staging root is its maker's alone (MakerOnly), empty when made, and reached
// through its descriptor (PathThroughIt), so that nobody else can rename or
// replace a name inside it. Such a root that a killed run left only its maker
// can remove (its next run or opening of a job of the folder does); anyone
// else's moves it aside (store/staging_folder_clearing.h). One the group may
// write, any member's run removes. Its Data folder gets the rights of the data
// tree's own, so that the copy has the group's rights once it becomes the
// folder.
#include <memory>
#include <string>

#include "files/opened_folder.h"

namespace kv {

class StagingRoot {
 public:
  // Makes the staging root name in folders (the data tree's folder of
  // folders as opened), which must not stand there, then Data and the empty
  // copy Data/Data_NNNN in it. Raises KvFolderMovedError when something
  // stands at the name already, or when the folder opened at it is not the
  // one this run made (for MakerOnly: empty and private); the file layer's
  // failure otherwise.
  enum class Access { Group, MakerOnly };
  StagingRoot(const OpenedFolder& folders, const std::string& name, int folderNumber, Access access);

  const OpenedFolder& Root() const { return root_; }
  // The copy, Data/Data_NNNN, opened beneath the staging root.
  const OpenedFolder& Copy() const { return *copy_; }
  // Opens the copy again by its name in the staging root, after an upgrade
  // within the staging root put its converted copy there.
  void OpenCopyAgain();

  // The staging root as a system folder's path for routines that take one:
  // what they reach below it, they reach in the folder this run made.
  std::string PathThroughIt() const;
  // text with each path through the staging root named again by the staging
  // root's own path, for the user and for routines that go by names in the
  // data tree.
  std::string Named(const std::string& text) const;

 private:
  OpenedFolder root_;
  std::unique_ptr<OpenedFolder> data_;
  std::unique_ptr<OpenedFolder> copy_;
  int folderNumber_;
  std::string copyName_;
};

}  // namespace kv
