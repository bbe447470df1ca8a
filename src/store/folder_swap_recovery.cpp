#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap.h"
#include "store/folder_swap_record.h"
#include "store/folder_swap_steps.h"
#include "store/job_paths.h"
#include "store/jobs_set_aside_record.h"

// What a swap cut short leaves, and what the recovery does with it
// (FinishInterruptedFolderSwap: the next opening of a job of the folder, its
// next restore or upgrade, or its deletion, each under the restore lock). F
// is the folder as it was and C the copy, each known by the mark the record
// gives it; "claim" the empty folder a rename without flags makes at a name
// first; "locks" a folder that holds only jobs' lock files, made there by
// openers whose look at a name came just before a step, or only a mark, or
// both: nothing of a folder, which every folder of the tree and every copy
// holds (its job list at least), so never either of the two, whatever mark
// it holds; "-" nothing. The step is the last one the record names. A record
// without marks (an earlier release's) is read from its steps and the names
// alone, as are the rows 1 to 10, 12, 16 and 18 without a record (a claim
// at the folder's name is then one only with F beside); the swapping process
// judges a step that raised by what the names then hold
// (failed_folder_swap.h) and deletes its spare itself, as rows 11 to 14.
//
//    | step     | Data_0007 | .Upgraded | .Replaced | recovery                                 | tests
//  1 | none, or | F         | C         | -         | deletes C                                | a b c
//    | Exchange |           |           |           |                                          |
//  2 | Exchange | C         | F         | -         | deletes F                                | a b l
//  3 | Exchange | C         | F         | claim     | removes the claim, deletes F             | a
//  4 | Aside    | F         | C         | claim     | removes the claim, deletes C             | c e
//  5 | Aside    | -         | C         | F         | moves C in, deletes F                    | a to f
//  6 | Into     | claim     | C         | F         | removes the claim, moves C in, deletes F | a c e
//  7 | Into     | claim     | C         | F         | as 6, once the lock files in the claim   | a g
//    |          | + locks   |           |           | go, each deleted while held (one an      |
//    |          |           |           |           | opener holds is waited for)              |
//  8 | Into     | C         | -         | F         | deletes F                                | a b
//  9 | Back     | claim     | -         | F         | removes the claim, moves F back          | a
// 10 | Back     | -         | C         | F         | moves C in, deletes F                    | h
// 11 | Exchange | C         | F, part deleted; its  | deletes the rest, the mark last          | c l
//    | or Into  |           | mark kept to the end  |                                          |
// 12 | Exchange | C         | locks: F's mark gone, | deletes them, then the folder            | a i
//    | or Into  |           | lock files made after |                                          |
//    |          |           | the last listing      |                                          |
// 13 | Exchange | C         | F that cannot be      | an opening tries each call once and goes | j k l
//    | or Into  |           | deleted (held, EBUSY) | on; a restore or upgrade waits, tells;   |
//    |          |           |                       | one about to begin that meets a job's    |
//    |          |           |                       | claim still held refuses as in use       |
// 14 | any      | C, its    | -                     | ends the swap: the record goes           | a
//    |          | mark gone |                       |                                          |
// 15 | any      | what neither the marks nor the    | refuses, moving nothing, and says what   | a
//    |          | steps explain (a damaged record,  | each name holds and the way out: only    |
//    |          | the marks swapped in the record)  | the record to delete where F or C is     |
//    |          |                                   | whole in place                           |
// 16 | Into or  | claim     | C or -    | F         | as 6 or 9: the claim's lock files go,    | a
//    | Back     | + locks,  |           |           | each deleted while held, and its mark;   |
//    |          | or a mark |           |           | then C, else F, moves in. Never taken    |
//    |          | alone     |           |           | for the folder, so F is never deleted    |
// 17 | any      | locks, no | C         | F         | refuses, moving nothing: nothing of a    | a
//    |          | step's    |           |           | folder where no claim can be             |
//    |          | claim     |           |           |                                          |
// 18 | Aside    | -         | C's mark  | F         | moves F back, deletes the folder of the  | a
//    |          |           | alone     |           | mark alone as a spare                    |
// The tests:
//   a store_folder_swap AnOpeningSettlesASwapFromItsRecordAndKeepsWhatItCannotExplain
//   b store_folder_swap AnOpeningFinishesOrUndoesEachStateAndLeavesNothingBeside and
//     JobsAnUpgradeSetAsideFollowTheFolderTheSwapEndsWith
//   c maintenance_killed_folder_swap, and the killed upgrades of maintenance_folder_upgrade and
//     maintenance_folder_upgrade_faults
//   d maintenance_folder_swap_on_fuse
//   e maintenance_folder_swap_on_smb_share
//   f maintenance_folder_swap_without_rename_flags
//   g maintenance_folder_upgrade_race
//   h maintenance_folder_upgrade_failed_swap, and maintenance_folder_restore_swap
//     TheMessageAfterAFailureSaysWhatTheFolderHolds
//   i maintenance_folder_restore_swap
//     AnOpenersLockFileMadeInTheSpareJustBeforeItsMarkGoesKeepsNoJobFromOpening
//   j store_folder_swap ASpareCopyThatCannotBeDeletedKeepsNoJobFromOpening and
//     TwoUsersOpeningBesideASpareThatCannotBeDeletedWaitOnlyForEachOther
//   k maintenance_folder_restore_swap
//     AnOldFolderThatCannotBeDeletedIsToldToTheRestoreAndKeepsNoJobFromOpening
//   l maintenance_folder_swap_race and maintenance_free_lock_file_race: an opening at each call of a
//     restore, and openers racing restores
// A folder deleted, or made anew at its number, clears whatever is left first (ClearFolderSwapLeftovers;
// maintenance_folder_slot_reuse).

namespace kv {
namespace {

std::string LeftText(const SwapFolders& folders) { return LeftAsItIsText(folders.Folders()); }

// What one of the swap's names holds, read from the marks a swap writes into
// its two folders.
enum class Holds {
  Nothing,        // nothing at the name
  Folder,         // the mark the record gives the folder as it was
  Copy,           // the mark the record gives the copy
  OnlyLockFiles,  // nothing of a folder: lock files of jobs, a mark, or both
  Unproven,       // anything else: no folder, or a folder without a mark of the record
};

struct Found {
  Holds holds = Holds::Nothing;
  std::string text;  // what was found, for the user when the swap cannot be settled
};

// Where a name lies: beside the folder, or the folder's own name, which the
// last step of the swap may have claimed.
enum class Place { Beside, InPlace, InPlaceMayBeClaimed };

// The recovery's looks go through the folder of folders as it opened it:
// what stands at a name in it, and, for a folder, its entries and its mark,
// read through the folder itself as opened there without following a link.
struct FolderSeen {
  bool present = false;
  bool folder = false;  // a link is never one
  std::vector<FolderEntry> entries;
  std::string mark;
};

FolderSeen LookAt(const SwapFolders& names, const std::string& name) {
  FolderSeen seen;
  // Looked at first: an open would take a missing name for one that may
  // come back, and wait for it.
  const NameLook look = names.Look(name);
  seen.present = look.Present();
  if (!look.IsFolder()) return seen;
  const OpenedFolder folder(names.Folders(), FileNameOfPath(name));
  if (!folder.Opened())
    throw KvInOutError("The folder " + name + " could not be opened.", folder.OpenError());
  seen.present = seen.folder = true;
  seen.entries = ListFolderEntriesAt(folder.Descriptor(), name);
  seen.mark = ReadFolderSwapMarkAt(folder.Descriptor(), name);
  return seen;
}

// What the name holds. A folder that holds nothing of a folder (lock files
// of jobs, a mark, or both) is never taken for either of the two, whatever
// mark it holds: at the folder's own name it is the claim of a rename where
// the last step may have left one, beside the folder it goes as a spare.
Found WhatIsAt(const SwapFolders& names, const std::string& name, const FolderSwapRecord& record,
               Place place) {
  const FolderSeen seen = LookAt(names, name);
  if (!seen.present) return {Holds::Nothing, "nothing is at " + name};
  if (!seen.folder) return {Holds::Unproven, name + " is not a folder"};
  if (!seen.entries.empty() && HoldsNothingOfAFolder(seen.entries)) {
    const std::string what = name + " holds only lock files of jobs or a mark of a swap, nothing of a folder";
    if (place == Place::InPlaceMayBeClaimed) return {Holds::Nothing, what + ": the claim of a rename"};
    return {Holds::OnlyLockFiles, what};
  }
  const std::string& mark = seen.mark;
  if (record.HasMarks() && mark == record.folderMark)
    return {Holds::Folder, name + " holds the mark the record gives the folder as it was before the swap"};
  if (record.HasMarks() && mark == record.copyMark)
    return {Holds::Copy, name + " holds the mark the record gives the copy that was to take its place"};
  if (!record.HasMarks()) return {Holds::Unproven, name + " is a folder, and the record names no marks"};
  if (mark.empty()) return {Holds::Unproven, name + " is a folder without a mark of the swap"};
  return {Holds::Unproven, name + " holds a mark the record does not name"};
}

bool IsOurs(Holds holds) { return holds == Holds::Folder || holds == Holds::Copy; }
// A folder that may be one of the two, where the marks cannot tell.
bool HoldsAFolder(Holds holds) { return holds != Holds::Nothing && holds != Holds::OnlyLockFiles; }

struct SwapNames {
  std::string live;
  std::string upgraded;
  std::string replaced;
  std::string record;
  SwapNames(const std::string& dataRoot, int folderNumber)
      : live(GetFolderDirectory(dataRoot, folderNumber)),
        upgraded(UpgradedFolderPath(dataRoot, folderNumber)),
        replaced(ReplacedFolderPath(dataRoot, folderNumber)),
        record(FolderSwapRecordPath(dataRoot, folderNumber)) {}
};

// What was done before a refusal.
std::string DoneText(const std::vector<std::string>& done) {
  std::string text = done.empty() ? "  Nothing was moved or deleted." : "  Only this was done:";
  for (std::size_t i = 0; i < done.size(); ++i)
    text += std::string(i == 0 ? " " : "; ") + done[i] + (i + 1 == done.size() ? "." : "");
  if (!done.empty()) text += "  Nothing else was moved or deleted.";
  return text;
}

// What was done before a refusal, and what the user can do about what is
// left when which folder is which cannot be told: the folders are kept, and
// the user chooses.
std::string ByHandText(const SwapNames& names, const std::vector<std::string>& done, bool withRecord) {
  std::string text =
      DoneText(done) +
      " A restore or an upgrade of the folder was cut short, and what it left cannot be told apart "
      "without you.  To go on, find which of " +
      names.live + ", " + names.upgraded + " and " + names.replaced +
      " holds the jobs you want to keep, move that folder to " + names.live +
      " and the others away from the data folder";
  if (withRecord) text += ", then delete the record of the swap, " + names.record;
  return text + ".";
}

// The refusal where the folder in place is one of the two folders of the
// swap, whole, but what lies beside it is not the other: the folder in place
// stays as it is, and only what lies beside is the user's to judge.
std::string BesideWholeFolderText(const SwapNames& names, const std::vector<std::string>& beside,
                                  bool aloneBeside, const std::string& found,
                                  const std::vector<std::string>& done) {
  const std::string which = beside.size() == 1 ? beside[0] : beside[0] + " and " + beside[1];
  std::string text = "The folder " + names.live + " is in place and whole, but " + which + " beside it " +
                     (beside.size() == 1 ? "is not the other folder of the swap, and is not"
                                         : "cannot both be the other folder of the swap, and neither is") +
                     " deleted as a spare copy." + found + DoneText(done);
  if (aloneBeside)
    return text + "  If nothing in " + which + " is to be kept, delete the record of the swap, " +
           names.record + ": the next opening of a job of the folder then deletes " + which +
           ".  Otherwise move it out of the data folder first, then delete the record.";
  return text + "  To go on, move " + which +
         " out of the data folder, or delete what of it is not to be kept, then delete the record of the "
         "swap, " +
         names.record + ".";
}

// Removes name when it is an empty folder: the claim of a rename that was
// cut short, or a folder beside the folder that holds nothing of it. An
// empty folder holds nothing to lose. True when it went.
bool RemoveIfEmptyFolder(const SwapFolders& names, const std::string& name, std::vector<std::string>& done,
                         const std::function<std::string()>& left) {
  if (!names.Look(name).IsFolder()) return false;
  names.StopUnlessInPlace(left);
  if (!names.RemoveIfEmpty(name)) return false;
  done.push_back("the empty folder " + name + " was removed");
  return true;
}

// Whose spare copy it is: the swap the caller just made, or one that an
// earlier restore or upgrade left (the recovery's).
enum class SwapOf { ThisRun, EarlierRun };

// What stays of a spare copy that could not be deleted, for the user of a
// restore or an upgrade.
std::string SpareLeftText(const SwapNames& names, const std::string& spare, const std::string& reason,
                          SwapOf swap) {
  const std::string byHand =
      " is deleted at a later opening of a job of the folder; if it stays, delete it "
      "by hand, then the record of the swap, " +
      names.record + ".";
  if (swap == SwapOf::EarlierRun)
    return "The spare copy " + spare + ", which an earlier restore or upgrade of the folder " + names.live +
           " left beside it, could not be deleted whole.  " + reason + DoubleLineBreak + "What is left of " +
           spare + byHand;
  return "The spare copy " + spare + " that the swap of the folder " + names.live +
         " left could not be deleted whole.  " + reason + DoubleLineBreak + "The folder " + names.live +
         " is whole and in use.  What is left of " + spare + byHand;
}

// What stays of the record of a swap that could not be removed.
std::string RecordLeftText(const SwapNames& names, const std::string& reason, SwapOf swap) {
  if (swap == SwapOf::EarlierRun)
    return "The record of the swap that an earlier restore or upgrade of the folder " + names.live +
           " made, " + names.record + ", could not be removed.  " + reason + DoubleLineBreak +
           "It goes at a later opening of a job of the folder.";
  return "The record of the swap of the folder " + names.live + ", " + names.record +
         ", could not be removed.  " + reason + DoubleLineBreak + "The folder " + names.live +
         " is whole and in use; the record goes at a later opening of a job of the folder.";
}

// What stays while a save of the folder's mark that an earlier run left is
// still open.
std::string MarkSaveLeftText(const SwapNames& names) {
  return "A save of the mark of the folder " + names.live + ", which an earlier restore or upgrade of it " +
         "left there, is still open, perhaps for a computer that the restore or upgrade ran on." +
         DoubleLineBreak + "It, and what that restore or upgrade left beside the folder, go at a later " +
         "opening of a job of the folder.";
}

// A job's claim in a spare copy that its holder still keeps after the
// waits: an opener whose look at the folder's name came just before the
// swap, which lets go once it finds the name leads elsewhere.
class SpareClaimHeldError : public KvInOutError {
 public:
  explicit SpareClaimHeldError(const std::string& claim)
      : KvInOutError("The lock " + claim + " in it is held: a job of the folder is being opened.",
                     SharingViolationError()) {}
};

// Deletes a spare copy beside the folder in place. Its mark goes only once a
// listing shows nothing else in it, so that a deletion cut short leaves a
// spare still known by its mark; what an opener makes in it after that
// listing is its lock file, which HoldsNothingOfAFolder knows for what it is,
// and goes in the next round. Each round leaves less, unless openers keep
// coming: those rounds are counted.
void DeleteSpare(const SwapFolders& names, const std::string& spare,
                 const std::function<std::string()>& left) {
  // Reached from the folder of folders as opened, never by its name: a
  // member who puts a link there turns no deletion onto what it leads to.
  const int foldersFd = names.FoldersDescriptor();
  const std::string& parent = names.Folders().Path();
  const std::string name = FileNameOfPath(spare);
  for (int round = 1;; ++round) {
    const NameLook look = LookUpNameAt(foldersFd, name, spare);
    if (look.Absent()) return;
    names.StopUnlessInPlace(left);
    if (!look.IsFolder()) {
      DeleteFileInFolderAt(foldersFd, parent, name);
      return;
    }
    if (const posix::Result r = posix::UnlinkAt(foldersFd, name, true); r.Ok()) {
      return;
    } else if (r.error != ENOTEMPTY && r.error != EEXIST) {
      throw KvInOutError("The empty folder " + spare + " could not be removed.  " + posix::ErrorText(r.error),
                         r.error);
    }
    if (round > CurrentRetryPolicy().attempts)
      throw KvInOutError("The folder " + spare + " could not be emptied: it held something new each time.",
                         EBUSY);
    const posix::Result opened =
        posix::OpenAt(foldersFd, name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
    if (!opened.Ok())
      throw KvInOutError("The folder " + spare + " could not be opened.  " + posix::ErrorText(opened.error),
                         opened.error);
    const int spareFd = static_cast<int>(opened.value);
    const ScopeExit closeSpare([spareFd] { posix::Close(spareFd); });
    std::vector<posix::DirectoryEntry> entries;
    if (const posix::Result r = posix::ListDirectoryOfDescriptor(spareFd, entries); !r.Ok())
      throw KvInOutError("The folder " + spare + " could not be listed.  " + posix::ErrorText(r.error),
                         r.error);
    // The mark goes last: a spare whose deletion was cut short is still
    // known as the copy it was.
    const std::string markName = FileNameOfPath(FolderSwapMarkPath(spare));
    bool markAlone = true;
    for (const posix::DirectoryEntry& entry : entries) {
      if (entry.name == markName) continue;
      markAlone = false;
      if (entry.type != posix::FileType::Directory) {
        DeleteFileInFolderAt(spareFd, spare, entry.name);
        continue;
      }
      try {
        DeleteFolderTreeAt(spareFd, entry.name, spare + "/" + entry.name);
      } catch (const KvError& e) {
        if (!IsJobLockFileName(entry.name) || e.ErrorCode() != SharingViolationError()) throw;
        throw SpareClaimHeldError(spare + "/" + entry.name);
      }
    }
    if (markAlone) RemoveFolderSwapMarkAt(spareFd, spare, ReadFolderSwapMarkAt(spareFd, spare));
  }
}

// Deletes what lies beside the folder in place, then ends the swap; a spare
// that cannot be deleted stays with the record, and is told. An opening
// tries each call once: what stays is tried again at the next one.
std::string RemoveSpares(const SwapFolders& folders, const std::string& dataRoot, int folderNumber,
                         const SwapNames& names, const std::vector<std::string>& spares, SpareRemoval removal,
                         SwapOf swap = SwapOf::EarlierRun) {
  const auto left = [&] { return LeftText(folders); };
  std::optional<ScopedSingleTries> once;
  if (removal == SpareRemoval::TriedOnce) once.emplace();
  // A save of the folder's mark that a killed run left in it, which the
  // killed client may hold open on a share a while longer, goes first: while
  // it stays, what lies beside the folder and the record stay too, so that a
  // later opening, which looks no further where nothing lies beside the
  // folder, tries it again.
  try {
    folders.StopUnlessInPlace(left);
    if (folders.Look(names.live).IsFolder()) {
      const OpenedFolder live(folders.Folders(), FileNameOfPath(names.live));
      if (live.Opened() && !RemoveAbandonedFolderSwapMarkSavesAt(live.Descriptor(), names.live))
        return MarkSaveLeftText(names);
    }
  } catch (const std::exception& e) {
    return RecordLeftText(names, e.what(), swap);
  }
  for (const std::string& spare : spares) {
    try {
      DeleteSpare(folders, spare, left);
    } catch (const SpareClaimHeldError& e) {
      // A restore or an upgrade about to begin meets an opening under way:
      // the folder is in use for the moment, nothing is the user's to delete.
      if (swap == SwapOf::EarlierRun && removal == SpareRemoval::Waited)
        throw KvError(FolderRestoreLockHeldText());
      return SpareLeftText(names, spare, e.what(), swap);
    } catch (const std::exception& e) {
      return SpareLeftText(names, spare, e.what(), swap);
    }
  }
  // The jobs an upgrade set aside are judged by the mark of the folder in
  // place, which goes next.
  try {
    RemoveJobsSetAsideByUnfinishedUpgrade(folders.Folders(), dataRoot, folderNumber,
                                          [&] { folders.StopUnlessInPlace(left); });
    folders.StopUnlessInPlace(left);
    EndFolderSwapIn(folders.Folders(), dataRoot, folderNumber);
  } catch (const std::exception& e) {
    return RecordLeftText(names, e.what(), swap);
  }
  return {};
}

// After a swap that has a record: the marks in the folders say where the
// folder as it was and the copy are; where no name holds either mark, the
// record's steps and the names decide. Everything is decided before anything
// is moved or deleted.
std::string FinishRecordedSwap(const SwapFolders& folders, const std::string& dataRoot, int folderNumber,
                               FolderSwapRecord& record, SpareRemoval removal) {
  const SwapNames names(dataRoot, folderNumber);
  const auto left = [&] { return LeftText(folders); };
  std::vector<std::string> done;
  folders.StopUnlessInPlace(left);
  // Claims hold nothing: at the folder's own name only where the last step
  // may have left one (an empty folder there may be the folder itself), beside
  // it any empty folder.
  if (record.MayHaveClaimedTheName()) RemoveIfEmptyFolder(folders, names.live, done, left);
  RemoveIfEmptyFolder(folders, names.upgraded, done, left);
  RemoveIfEmptyFolder(folders, names.replaced, done, left);
  const Found inPlace =
      WhatIsAt(folders, names.live, record,
               record.MayHaveClaimedTheName() ? Place::InPlaceMayBeClaimed : Place::InPlace);
  const Found atUpgraded = WhatIsAt(folders, names.upgraded, record, Place::Beside);
  const Found atReplaced = WhatIsAt(folders, names.replaced, record, Place::Beside);
  const std::string found =
      "  What was found: " + inPlace.text + "; " + atUpgraded.text + "; " + atReplaced.text + ".";
  auto refuse = [&](const std::string& why) { throw KvError(why + found + ByHandText(names, done, true)); };
  const bool proven = IsOurs(inPlace.holds) || IsOurs(atUpgraded.holds) || IsOurs(atReplaced.holds);
  // Nothing of a folder in its place where no step claimed the name: never
  // the folder, and nothing may be moved over it.
  if (inPlace.holds == Holds::OnlyLockFiles)
    refuse("The folder " + names.live +
           " holds nothing of a folder, and no step of the swap claimed its name.");

  // The folder in place, or the one to put there.
  std::string fill;
  FolderSwapStep fillStep = FolderSwapStep::CopyIntoPlace;
  Holds filled = inPlace.holds;
  if (inPlace.holds == Holds::Nothing) {
    if (atUpgraded.holds == Holds::Copy || (!proven && HoldsAFolder(atUpgraded.holds))) {
      fill = names.upgraded;
      filled = atUpgraded.holds;
    } else if (atReplaced.holds == Holds::Folder || (!proven && HoldsAFolder(atReplaced.holds))) {
      fill = names.replaced;
      fillStep = FolderSwapStep::FolderBack;
      filled = atReplaced.holds;
    } else {
      refuse("The folder " + names.live + " is not in its place, and nothing beside it can be put there.");
    }
  }
  // The spare: what stays beside once the folder is in place, which must be
  // the other of the two where the marks tell them apart. A folder of lock
  // files alone holds nothing of either and goes.
  std::vector<std::string> spares;
  std::vector<std::string> lockFilesOnly;
  std::vector<std::string> unexplained;
  for (const Found* at : {&atUpgraded, &atReplaced}) {
    const std::string& place = at == &atUpgraded ? names.upgraded : names.replaced;
    if (place == fill || at->holds == Holds::Nothing) continue;
    if (at->holds == Holds::OnlyLockFiles) {
      lockFilesOnly.push_back(place);
      continue;
    }
    if (proven && (!IsOurs(filled) || !IsOurs(at->holds) || at->holds == filled))
      unexplained.push_back(place);
    spares.push_back(place);
  }
  const bool wholeInPlace = fill.empty() && IsOurs(inPlace.holds);
  if (wholeInPlace && (!unexplained.empty() || spares.size() > 1)) {
    const bool aloneBeside = spares.size() + lockFilesOnly.size() == 1;
    throw KvError(
        BesideWholeFolderText(names, unexplained.empty() ? spares : unexplained, aloneBeside, found, done));
  }
  if (!unexplained.empty())
    refuse("The folder " + names.live + " and " + unexplained[0] +
           " beside it are not the folder as it was before a swap and its copy.");
  if (spares.size() > 1)
    refuse("Both " + names.upgraded + " and " + names.replaced + " lie beside the folder " + names.live +
           ".");

  if (!fill.empty()) {
    folders.BeginStep(dataRoot, folderNumber, record, fillStep, left);
    MoveIntoPlace(folders, fill, names.live, left);
  }
  spares.insert(spares.end(), lockFilesOnly.begin(), lockFilesOnly.end());
  return RemoveSpares(folders, dataRoot, folderNumber, names, spares, removal);
}

// What a name holds where no record tells the swap's folders apart.
enum class Content {
  Absent,
  Empty,             // the claim of a rename, or a folder beside that holds nothing
  NothingOfAFolder,  // lock files of jobs, a mark, or both: a claim, or a spare
  Folder,            // anything else: the folder or its copy, whole
};

Content ContentAt(const SwapFolders& folders, const std::string& name) {
  const FolderSeen seen = LookAt(folders, name);
  if (!seen.present) return Content::Absent;
  if (!seen.folder) return Content::Folder;
  if (seen.entries.empty()) return Content::Empty;
  return HoldsNothingOfAFolder(seen.entries) ? Content::NothingOfAFolder : Content::Folder;
}

// After a swap of an earlier release, which kept no record: it renamed a
// complete copy to .Upgraded, then exchanged it with the folder, or renamed
// the folder to .Replaced and the copy into its place, claiming the name by
// an empty folder first. Only what that order proves is acted on; anything
// else is kept and told. A folder that holds nothing of a folder (an
// opener's lock files made in a claim, a mark) is a claim at the folder's
// name and a spare beside it, never the folder.
std::string FinishSwapWithoutRecord(const SwapFolders& folders, const std::string& dataRoot, int folderNumber,
                                    SpareRemoval removal) {
  const SwapNames names(dataRoot, folderNumber);
  const Content atUpgraded = ContentAt(folders, names.upgraded);
  const Content atReplaced = ContentAt(folders, names.replaced);
  if (atUpgraded == Content::Absent && atReplaced == Content::Absent) {
    // No swap began, but a run killed or stopped as it marked the folder,
    // before anything lay beside it, may have left a save of the mark in
    // it, which nothing else leads an opening to: it goes here, once nobody
    // holds it (on a share the run's client may still hold it a while: the
    // next opening tries again).
    if (folders.Look(names.live).IsFolder()) {
      folders.StopUnlessInPlace([&] { return LeftText(folders); });
      const OpenedFolder live(folders.Folders(), FileNameOfPath(names.live));
      if (live.Opened()) RemoveAbandonedFolderSwapMarkSavesAt(live.Descriptor(), names.live);
    }
    return {};
  }
  folders.StopUnlessInPlace([&] { return LeftText(folders); });
  const std::vector<std::string> nothingDone;
  const Content inPlace = ContentAt(folders, names.live);
  const bool copyWhole = atUpgraded == Content::Folder;
  const bool oldWhole = atReplaced == Content::Folder;
  // What lies beside and holds nothing of a folder goes, once the folder is in place.
  std::vector<std::string> spares;
  if (atUpgraded == Content::Empty || atUpgraded == Content::NothingOfAFolder)
    spares.push_back(names.upgraded);
  if (atReplaced == Content::Empty || atReplaced == Content::NothingOfAFolder)
    spares.push_back(names.replaced);
  if (inPlace == Content::Folder) {
    // Whole, as every step leaves it: the old folder or the copy. Beside it
    // is the copy never swapped in or the folder swapped out, not both.
    if (copyWhole && oldWhole)
      throw KvError("Both " + names.upgraded + " and " + names.replaced + " lie beside the folder " +
                    names.live + "." + ByHandText(names, nothingDone, false));
    if (copyWhole) spares.push_back(names.upgraded);
    if (oldWhole) spares.push_back(names.replaced);
    return RemoveSpares(folders, dataRoot, folderNumber, names, spares, removal);
  }
  if (inPlace != Content::Absent && !oldWhole) {
    // A claim in the folder's place is made only once the folder is set aside.
    throw KvError("The folder " + names.live + " holds nothing of a folder, and " +
                  (copyWhole ? names.upgraded + " lies beside it without " + names.replaced
                             : "nothing beside it holds a folder") +
                  "." + ByHandText(names, nothingDone, false));
  }
  if (!copyWhole && !oldWhole)
    throw KvError("The folder " + names.live + " is not in its place, and nothing beside it holds a folder." +
                  ByHandText(names, nothingDone, false));
  // The claim, if any, goes as the folder moves in: lock files that openers
  // left in it are taken and deleted while held.
  MoveIntoPlace(folders, copyWhole ? names.upgraded : names.replaced, names.live,
                [&] { return LeftText(folders); });
  if (copyWhole && oldWhole) spares.push_back(names.replaced);
  return RemoveSpares(folders, dataRoot, folderNumber, names, spares, removal);
}

// The folder of folders opened for the recovery, and the swap's names in
// it. Where the swap kept a record, the name is shown to lead to the folder
// opened by the record as read there, as the swap's own steps show it.
struct RecoveryFolders {
  RecoveryFolders(const std::string& dataRoot, int folderNumber)
      : opened(dataRoot), names(opened.folders), record(FolderSwapRecordPath(dataRoot, folderNumber)) {}

  // Nothing, or no folder, at the folder of folders' name (or the system
  // folder's) when it was opened: nothing of a swap lies there to settle. A
  // link or a file there is refused, as a swap refuses it.
  bool NothingThere() const {
    const OpenedFolder& system = opened.system;
    const OpenedFolder& folders = opened.folders;
    if (folders.Opened()) return false;
    const bool absent =
        system.Opened()
            ? LookUpNameAt(system.Descriptor(), FileNameOfPath(folders.Path()), folders.Path()).Absent()
            : system.OpenFailedForMove() && LookUpName(system.Path(), false).Absent();
    if (absent) return true;
    RaiseUnlessOpened(opened.folders, "Nothing was moved or deleted in it.");
    return false;
  }
  void ProveByRecord(const std::string& dataRoot, int folderNumber) {
    std::optional<std::string> text = ReadFileStartInFolderAt(
        opened.folders.Descriptor(), opened.folders.Path(), FileNameOfPath(record), kLongestFolderSwapRecord);
    if (text) names.ProveByWhatTheSwapWrote(dataRoot, folderNumber, {}, {}, std::move(text));
  }

  const OpenedFoldersFolder opened;
  SwapFolders names;
  const std::string record;
};

}  // namespace

std::string RemoveSpareFolderAfterSwap(const std::string& dataRoot, int folderNumber,
                                       const std::string& spare) {
  const SwapNames names(dataRoot, folderNumber);
  RecoveryFolders folders(dataRoot, folderNumber);
  try {
    if (folders.NothingThere()) return {};
    folders.ProveByRecord(dataRoot, folderNumber);
  } catch (const std::exception& e) {
    return RecordLeftText(names, e.what(), SwapOf::ThisRun);
  }
  return RemoveSpares(folders.names, dataRoot, folderNumber, names,
                      spare.empty() ? std::vector<std::string>{} : std::vector<std::string>{spare},
                      SpareRemoval::Waited, SwapOf::ThisRun);
}

std::string FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber, SpareRemoval removal) {
  RecoveryFolders folders(dataRoot, folderNumber);
  if (folders.NothingThere()) return {};
  const OpenedFolder& opened = folders.opened.folders;
  RemoveAbandonedSavesInFolderAt(opened.Descriptor(), opened.Path(), FileNameOfPath(folders.record));
  const SwapNames names(dataRoot, folderNumber);
  FolderSwapRecord record;
  switch (ReadFolderSwapRecordAt(opened.Descriptor(), dataRoot, folderNumber, record)) {
    case FolderSwapRecordState::Missing:
      return FinishSwapWithoutRecord(folders.names, dataRoot, folderNumber, removal);
    case FolderSwapRecordState::Damaged:
      throw KvError("The record " + names.record + " of a swap of the folder " + names.live +
                    " cannot be read." + ByHandText(names, {}, true));
    case FolderSwapRecordState::Read:
      break;
  }
  try {
    folders.ProveByRecord(dataRoot, folderNumber);
    return FinishRecordedSwap(folders.names, dataRoot, folderNumber, record, removal);
  } catch (const KvInOutError& e) {
    throw KvInOutError(std::string(e.what()) + DoubleLineBreak + "The record of the swap of the folder, " +
                           names.record + ", is kept: the next opening of a job of the folder tries again.",
                       e.ErrorCode());
  }
}

void ClearFolderSwapLeftovers(const std::string& dataRoot, int folderNumber) {
  RecoveryFolders folders(dataRoot, folderNumber);
  if (folders.NothingThere()) return;
  const OpenedFolder& opened = folders.opened.folders;
  const SwapNames names(dataRoot, folderNumber);
  const auto left = [&] { return LeftText(folders.names); };
  RemoveAbandonedSavesInFolderAt(opened.Descriptor(), opened.Path(), FileNameOfPath(folders.record));
  std::vector<std::string> ignored;
  for (const std::string& place : {names.upgraded, names.replaced}) {
    if (RemoveIfEmptyFolder(folders.names, place, ignored, left) || folders.names.Look(place).Absent())
      continue;
    folders.names.StopUnlessInPlace(left);
    DeleteFolderTreeAt(opened.Descriptor(), FileNameOfPath(place), place);
  }
  folders.names.StopUnlessInPlace(left);
  EndFolderSwapIn(opened, dataRoot, folderNumber);
}

}  // namespace kv
