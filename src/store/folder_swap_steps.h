#pragma once
// The steps that the swap of a folder and the recovery of a swap cut short
// both take (folder_swap.cpp, folder_swap_recovery.cpp), and only they: the
// data tree's folder of folders opened once, names reached through it, a
// step recorded before it is taken, a claim told from a folder, and a folder
// moved into the folder's place.
//
// Every member may write the folder of folders, and so rename it (or the
// system folder above it) away and put a link at its name while a swap or
// its recovery runs: each opens it once, beneath the system folder, and
// reaches the names in it through that descriptor, never by a path rebuilt
// from its name, and stops before each step once the name no longer leads
// to the folder it opened.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "store/data_tree.h"
#include "store/folder_swap_record.h"

namespace kv {

// Raises unless the folder of folders was opened: KvError where nothing, or
// no folder, stood at its name ("... is no longer a folder: another user has
// moved it away or put something else at its name." and then notDone), else
// KvInOutError.
void RaiseUnlessOpened(const OpenedFolder& folders, const std::string& notDone);

// Where a swap's renames and looks go: the names of the swap, each a path in
// the folder of folders, are reached by their last part through its
// descriptor (or through the folders below it that a move comes from and
// goes to).
class SwapFolders {
 public:
  // sourceFd: the folder, below the folder of folders, that the folder moved
  // comes from (a staging folder's), targetFd the one it goes to; -1: the
  // folder of folders itself.
  explicit SwapFolders(const OpenedFolder& folders, int sourceFd = -1, int targetFd = -1);

  // The folder about to be moved.
  posix::FileStatus FolderStatus(const std::string& folder) const;
  // Whether the name holds that very folder; looked at once, for a caller
  // that retries.
  bool Holds(const std::string& name, const posix::FileStatus& folder) const;
  bool Present(const std::string& name) const;
  // What stands at the name, under the file layer's retry rule.
  NameLook Look(const std::string& name) const;
  posix::Result RenameNoReplace(const std::string& from, const std::string& to) const;
  posix::Result RenameExchange(const std::string& first, const std::string& second) const;
  // Removes the folder at the name when it is empty; false when it holds
  // anything. A name that holds no folder (nothing, a link, a file) raises,
  // as does any other failure.
  bool RemoveIfEmpty(const std::string& name) const;

  // Stops, before a step, once the folder of folders' name no longer names
  // the folder it opened (or no longer shows what the swap wrote): raises
  // KvError, saying that the swap changed nothing outside it, and left,
  // what stays as it stands now.
  void StopUnlessInPlace(const std::function<std::string()>& left) const;
  // Begins a step: the record says it, saved into the folder of folders as
  // opened, before anything of it is done.
  void BeginStep(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record, FolderSwapStep step,
                 const std::function<std::string()>& left) const;
  // A client that follows names by path on the server and numbers what it
  // shows its own way (smbnetfs) shows the same folder at the name whatever
  // another computer renamed, and reaches every name through the descriptor
  // by that path: there only what the swap wrote proves the name leads to
  // its folder. Once the swap has saved its record, the name leads to that
  // record as saved; before, to the copy at copy that holds copyMark.
  void ProveByWhatTheSwapWrote(const std::string& dataRoot, int folderNumber, const std::string& copy,
                               const std::string& copyMark, std::optional<std::string> savedRecord);
  // The folder at name in the folder of folders, opened without following a
  // link; -1 with the errno of the open when it cannot be.
  int OpenFolderAt(const std::string& name, int& error) const;
  const OpenedFolder& Folders() const { return *folders_; }
  int FoldersDescriptor() const { return folders_->Descriptor(); }

 private:
  bool ShowsWhatTheSwapWrote() const;

  const OpenedFolder* folders_;
  int sourceFd_;
  int targetFd_;
  std::string record_;  // empty: the place shows by itself where the folder is
  std::string copy_;
  std::string copyMark_;
  mutable std::optional<std::string> savedRecord_;
};

// What a look or the recovery stopped by a moved folder of folders leaves:
// the names as they are, where that folder lies now.
std::string LeftAsItIsText(const OpenedFolder& folders);

// Whether the entries (a folder's) hold nothing of a folder of the data
// tree: only lock files of jobs, or a swap's mark, or both (or nothing at
// all). Every folder of the tree holds its job list, and every copy a swap
// makes holds the files of the folder, so such a folder is never the folder
// nor its copy, whatever mark it holds.
bool HoldsNothingOfAFolder(const std::vector<FolderEntry>& entries);

// Moves a folder into the folder's place, which the swap's record says is
// ours to fill (the restore lock is held): missing, or our own claim. Tried
// again while a failure can pass; before each try it stops once the folder
// of folders is no longer the one it opened, left saying what stays.
void MoveIntoPlace(const SwapFolders& names, const std::string& from, const std::string& live,
                   const std::function<std::string()>& left);

// Ends the swap in the folder of folders as opened: the mark of the folder
// in place that the record names goes, then the record (EndFolderSwap).
void EndFolderSwapIn(const OpenedFolder& folders, const std::string& dataRoot, int folderNumber);

}  // namespace kv
