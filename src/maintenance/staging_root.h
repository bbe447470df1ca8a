#pragma once
// The folder beside a folder of the data tree in which a restore or an
// upgrade builds the folder's new copy (Data_0007.Restoring,
// Data_0007.Upgrading): a data tree of its own, with the copy at
// Data/Data_0007 inside. It lies in the folder of folders, which every member
// of the shop may write, yet the copy is reached by many routines that take
// paths (the extraction's, the conversion's). So this run makes the staging
// root itself and opens it once, never through a link; where the place keeps
// owners and modes, only its maker may write in it, and it must be the empty
// folder of this run's user. Everything below it is then reached through
// its descriptor (PathThroughIt): nobody else can rename or replace a name
// inside it, and a member who renames the staging root itself away leaves
// the run working in the folder it made. Its Data folder gets the rights of
// the data tree's own, so that the copy and what is made in it have the
// group's rights once the copy becomes the folder.
#include <memory>
#include <string>

#include "shared/opened_folder.h"

namespace kv {

class StagingRoot {
 public:
  // Makes the staging root name in folders (the data tree's folder of
  // folders as opened), which must not stand there, then Data and the empty
  // copy Data/Data_NNNN in it. Raises KvFolderMovedError when something
  // stands at the name already, or when the folder opened at it is not the
  // empty, private one this run made; the file layer's failure otherwise.
  StagingRoot(const OpenedFolder& folders, const std::string& name, int folderNumber);

  const OpenedFolder& Root() const { return root_; }
  // The copy, Data/Data_NNNN, opened beneath the staging root.
  const OpenedFolder& Copy() const { return *copy_; }
  // Opens the copy again by its name in the staging root, after an upgrade
  // within the staging root put its converted copy there.
  void OpenCopyAgain();

  // The staging root as a system folder's path for routines that take one:
  // what they reach below it, they reach in the folder this run made.
  std::string PathThroughIt() const;
  // The copy's path through the staging root.
  std::string CopyPathThroughIt() const;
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
