#pragma once
// Who may remove what a restore of a folder left behind. A restore builds
// the folder in <root>/Data/Data_0007.Restoring (FolderRestoreStagingRoot)
// before it takes the folder's place; while it runs it holds the lock file
// Data_0007.Restoring.Lck beside it, open with nobody else allowed (an
// upgrade of the folder holds it too, for its swap), through the one hold
// (hold/lock_file_hold.h), which reaches the other computers of a share
// whose client keeps byte-range locks to itself: an opening on another
// computer then neither settles nor deletes what it is doing. A staging
// folder whose lock nobody holds belongs to a restore that was killed part
// way: it is a whole copy of the folder that nothing will use, and whoever
// finds it removes it (opening a job does, as it removes what a killed save
// left). The system lets the lock go with the process, so a killed restore
// never keeps it.
#include <memory>
#include <string>

#include "files/file_variable.h"
#include "shared/told_at_normal_end.h"
#include "store/data_tree.h"

namespace kv {

// <root>/Data/Data_0007.Restoring.Lck.
std::string FolderRestoreLockPath(const std::string& dataRoot, int folderNumber);

// The folder's restore lock as a run holds it: the lock file in the data
// tree's folder of folders as the run opened it (beneath the system folder,
// no link followed at either name). Every member may write that folder, and
// so rename it away and put a link at its name: the lock file is made,
// probed and deleted through that descriptor only, never where a link leads.
class FolderRestoreLock {
 public:
  FolderRestoreLock() = default;
  // Lets the lock go, as Release; a lock file left behind is not told from
  // here (a run lets its lock go itself to tell of that).
  ~FolderRestoreLock();
  FolderRestoreLock(const FolderRestoreLock&) = delete;
  FolderRestoreLock& operator=(const FolderRestoreLock&) = delete;

  // LockFolderRestore in the folder of folders opened (folders.folders);
  // without waitWhileHeld one try (with the file layer's retry rule), for
  // an opening that leaves a running restore's work alone.
  bool Take(std::shared_ptr<const OpenedFoldersFolder> folders, const std::string& dataRoot, int folderNumber,
            bool waitWhileHeld);
  // Removes the lock file through the folder it was made in, while it is
  // still held and its name there still names it, then lets it go. Empty
  // when it went; else the text, naming it, of what kept it: it keeps the
  // other computers out until its lease has run out.
  std::string Release();
  bool IsOpen() const { return file_.IsOpen(); }
  // The lock file as held, for the hold's check before a step that cannot
  // be undone (MarkOfHeldLockFile, HeldLockFileStands): one it finds lost
  // it closes, and Release then deletes nothing.
  FileVariable& File() { return file_; }
  const FileVariable& File() const { return file_; }

 private:
  std::shared_ptr<const OpenedFoldersFolder> folders_;
  std::string name_;
  FileVariable file_{FileKind::Untyped};
};

// Takes the folder's restore lock into lock and keeps it open, waiting
// within the file layer's limits while another holds it. False when it stays
// held: by another restore or upgrade of the folder, or for a moment by an
// opening of one of its jobs that puts right what one of them left. A lock
// file that cannot be made or opened raises the file layer's failure naming
// it; a link, a FIFO or a folder at its name raises KvNotAPlainFileError
// naming it. A folder of folders that cannot be opened raises, and one no
// longer at its name once the lock is taken raises KvFolderMovedError,
// having let the lock go: nothing is made where a member's link leads.
bool LockFolderRestore(const std::string& dataRoot, int folderNumber, FolderRestoreLock& lock);
// What a restore or upgrade tells when LockFolderRestore stays false.
std::string FolderRestoreLockHeldText();
// Whether some open holds the folder's restore lock, this program's own
// included, probed in the folder of folders as opened. No folder of folders
// at all holds none. A probe that fails raises, naming the lock file, as
// does one that cannot reach the lock file without following a link.
bool FolderRestoreLockHeld(const std::string& dataRoot, int folderNumber);
// Removes the lock file while it is still held, then lets it go; the
// answer is Release's.
std::string UnlockFolderRestore(FolderRestoreLock& lock);

// Lets lock go when a run that tells its user (ShowErrorMessage) ends: a lock
// file left behind is told then, when the run ends normally. While a failure
// ends it, the failure is what the user is told, and the release keeps quiet.
class FolderRestoreLockLetGoAtEnd {
 public:
  explicit FolderRestoreLockLetGoAtEnd(FolderRestoreLock& lock);
  ~FolderRestoreLockLetGoAtEnd();
  FolderRestoreLockLetGoAtEnd(const FolderRestoreLockLetGoAtEnd&) = delete;
  FolderRestoreLockLetGoAtEnd& operator=(const FolderRestoreLockLetGoAtEnd&) = delete;

 private:
  FolderRestoreLock& lock_;
  const ToldAtNormalEnd end_;
};

// Puts right what a killed restore or upgrade of the folder left, when no
// restore or upgrade holds the folder's lock: a swap cut short is finished or
// undone from its record and a spare copy beside the folder goes
// (folder_swap.h), the staging folders of the restore and of an upgrade go,
// and so does the lock file. Jobs that the upgrade of an old archive set
// aside are kept in the restore's staging folder when they could not be
// moved beside the folder, and a message named that place: a staging folder
// that holds them stays. The upgrade's staging folder holds the record of
// the jobs it set aside beside the folder; once the swap is settled, those
// jobs go when the folder is the old one, as after an upgrade that failed,
// and stay when it is the converted one, as after a finished upgrade
// (jobs_set_aside_record.h). A swap that cannot be settled, or a lock file
// that cannot be opened, raises: the folder is then not fit to open, and
// what is left stays for the next time. Once the folder is whole, what lies
// beside it is tried once, each call without the file layer's waits, and
// what cannot be removed so (a spare copy beside a folder that is whole
// included) stays for the next time without a word. What is there, and
// whether a restore's staging folder keeps jobs, is looked at in the folder
// of folders as opened (in which the lock is taken too), and nothing is
// cleared once it no longer stands at its name; a folder of folders that
// is gone, or not a folder (a member's link), holds nothing to remove. A staging folder of
// another user's that this user may not delete goes aside, as a restore's
// or an upgrade's clearing sets it (staging_folder_clearing.h), and what
// was set aside of this user's goes, found by the one listing of the folder
// of folders with which each call begins.
void RemoveAbandonedFolderRestore(const std::string& dataRoot, int folderNumber);

// Before a folder is deleted or a new folder made at its number, with the
// folder's restore lock held: removes whatever a restore or upgrade of the
// folder left beside it (the swap's record and spare copies, the staging
// folders), so that nothing of the folder that is gone stands in the way of
// the next one; a staging folder this user may not delete goes aside
// (staging_folder_clearing.h). Raises the file layer's failure.
void ClearLeftoversOfFolderRestores(const std::string& dataRoot, int folderNumber);

}  // namespace kv
