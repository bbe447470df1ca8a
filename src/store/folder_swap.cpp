#include "store/folder_swap.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "store/folder_swap_record.h"
#include "store/folder_swap_steps.h"
#include "store/job_paths.h"
#include "store/lock_file_try.h"

namespace kv {

void RaiseUnlessOpened(const OpenedFolder& folders, const std::string& notDone) {
  if (folders.Opened()) return;
  const std::string then = notDone.empty() ? std::string() : "  " + notDone;
  if (folders.OpenFailedForMove())
    throw KvError("The folder " + folders.Path() +
                  " is no longer a folder: another user has moved it away or put something else at "
                  "its name." +
                  then);
  throw KvInOutError(
      "The folder " + folders.Path() + " could not be opened: " + folders.WhyNotOpened() + then,
      folders.OpenError());
}

SwapFolders::SwapFolders(const OpenedFolder& folders, int sourceFd, int targetFd)
    : folders_(&folders),
      sourceFd_(sourceFd < 0 ? folders.Descriptor() : sourceFd),
      targetFd_(targetFd < 0 ? folders.Descriptor() : targetFd) {}

posix::FileStatus SwapFolders::FolderStatus(const std::string& folder) const {
  const NameLook look = LookUpNameAt(sourceFd_, FileNameOfPath(folder), folder);
  if (look.Absent()) throw KvInOutError("The folder " + folder + " does not exist.", ENOENT);
  return look.Status();
}

bool SwapFolders::Holds(const std::string& name, const posix::FileStatus& folder) const {
  const NameLook look = LookUpNameOnceAt(targetFd_, FileNameOfPath(name), name);
  const posix::FileStatus& there = look.Status();
  return there.type == posix::FileType::Directory && there.device == folder.device &&
         there.inode == folder.inode;
}

bool SwapFolders::Present(const std::string& name) const {
  return LookUpNameOnceAt(targetFd_, FileNameOfPath(name), name).Present();
}

NameLook SwapFolders::Look(const std::string& name) const {
  return LookUpNameAt(targetFd_, FileNameOfPath(name), name);
}

posix::Result SwapFolders::RenameNoReplace(const std::string& from, const std::string& to) const {
  return posix::RenameNoReplaceAt(sourceFd_, FileNameOfPath(from), targetFd_, FileNameOfPath(to));
}

posix::Result SwapFolders::RenameExchange(const std::string& first, const std::string& second) const {
  return posix::RenameExchangeAt(folders_->Descriptor(), FileNameOfPath(first), FileNameOfPath(second));
}

bool SwapFolders::RemoveIfEmpty(const std::string& name) const {
  const posix::Result r = posix::UnlinkAt(targetFd_, FileNameOfPath(name), true);
  if (r.error == ENOTEMPTY || r.error == EEXIST) return false;
  if (!r.Ok())
    throw KvInOutError("The empty folder " + name + " could not be removed.  " + posix::ErrorText(r.error),
                       r.error);
  return true;
}

void SwapFolders::StopUnlessInPlace(const std::function<std::string()>& left) const {
  const bool atItsName = folders_->IsAtItsName();
  if (atItsName && ShowsWhatTheSwapWrote()) return;
  // Where the name still shows the folder but not what the swap wrote in
  // it, another computer may have settled the swap: a share's client can
  // lose this computer's hold on the folder without a word (smbnetfs drops
  // every file a client holds when one of its opens meets a name being
  // deleted), and the opening there then finds the folder free.
  const std::string why = atItsName ? "another user has moved it away or put something else at its name, or "
                                      "another computer settled this swap once the share no longer kept this "
                                      "computer's hold on the folder"
                                    : "another user has moved it away or put something else at its name";
  throw KvError("The folder " + folders_->Path() + " is no longer the one this swap began in: " + why +
                ".  The swap stopped there and changed nothing outside it.  " + left());
}

void SwapFolders::BeginStep(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record,
                            FolderSwapStep step, const std::function<std::string()>& left) const {
  record.steps.push_back(step);
  SaveFolderSwapRecordAt(folders_->Descriptor(), dataRoot, folderNumber, record,
                         [&] { StopUnlessInPlace(left); });
  savedRecord_ = FolderSwapRecordText(record);
}

void SwapFolders::ProveByWhatTheSwapWrote(const std::string& dataRoot, int folderNumber,
                                          const std::string& copy, const std::string& copyMark,
                                          std::optional<std::string> savedRecord) {
  record_ = FolderSwapRecordPath(dataRoot, folderNumber);
  copy_ = copy;
  copyMark_ = copyMark;
  savedRecord_ = std::move(savedRecord);
}

int SwapFolders::OpenFolderAt(const std::string& name, int& error) const {
  const posix::Result opened = posix::OpenAt(folders_->Descriptor(), FileNameOfPath(name),
                                             posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
  error = opened.error;
  return opened.Ok() ? static_cast<int>(opened.value) : -1;
}

bool SwapFolders::ShowsWhatTheSwapWrote() const {
  if (record_.empty()) return true;
  if (savedRecord_) {
    const std::optional<std::string> text =
        ReadFileStartInFolderAt(folders_->Descriptor(), folders_->Path(), FileNameOfPath(record_),
                                static_cast<std::int64_t>(savedRecord_->size()) + 1);
    return text == savedRecord_;
  }
  int error = 0;
  const int copy = OpenFolderAt(copy_, error);
  if (copy < 0) return false;
  const ScopeExit closeCopy([copy] { posix::Close(copy); });
  return ReadFolderSwapMarkAt(copy, copy_) == copyMark_;
}

std::string LeftAsItIsText(const OpenedFolder& folders) {
  return "What the swap left stays as it is, in " + folders.CurrentPath() + ".";
}

namespace {

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const SwapFolders& names, const std::string& name, const posix::FileStatus& folder) {
  if (!names.Holds(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

// Removes the claim of the folder's name: an empty folder, or one that holds
// nothing of a folder (the lock files of openers, a mark copied into it).
// Each lock file that nobody holds is deleted, as only a lock file's holder
// may delete it (its opener was killed before it let go); one that an
// opener holds stays, and the claim with it: false, for the caller to wait
// as for a held file. The claim is removed by its name in the folder of
// folders as opened and emptied through a descriptor of its own, opened
// without following a link, so that nothing a member puts at either name is
// reached.
bool RemoveClaimOfTheName(const SwapFolders& names, const std::string& live) {
  const auto removeEmpty = [&] { return names.RemoveIfEmpty(live); };
  if (removeEmpty()) return true;
  int error = 0;
  const int claim = names.OpenFolderAt(live, error);
  // A link or a file at the name is no claim of ours.
  if (claim < 0) {
    if (error == ELOOP || error == ENOTDIR || error == ENOENT) return false;
    throw KvInOutError("The folder " + live + " could not be opened.  " + posix::ErrorText(error), error);
  }
  const ScopeExit closeClaim([claim] { posix::Close(claim); });
  std::vector<posix::DirectoryEntry> entries;
  if (const posix::Result r = posix::ListDirectoryOfDescriptor(claim, entries); !r.Ok())
    throw KvInOutError("The folder " + live + " could not be listed.  " + posix::ErrorText(r.error), r.error);
  for (const posix::DirectoryEntry& entry : entries) {
    if (IsJobLockFileName(entry.name) &&
        (entry.type == posix::FileType::Directory || entry.type == posix::FileType::Regular))
      continue;
    if (entry.type != posix::FileType::Regular || !IsFolderSwapMarkFileName(entry.name)) return false;
  }
  // A job's claim goes only once nobody holds it, asked through the one
  // hold; a held one keeps the claim of the name.
  for (const posix::DirectoryEntry& entry : entries)
    if (IsJobLockFileName(entry.name) &&
        DeleteLockFileUnlessHeldAt(claim, entry.name, live + "/" + entry.name).Held())
      return false;
  // Whatever it holds: a claim holds no mark of a folder of the tree.
  RemoveFolderSwapMarkAt(claim, live, ReadFolderSwapMarkAt(claim, live));
  return removeEmpty();
}

}  // namespace

// An opener whose look at the folder's name came just before a step of the
// swap makes its lock file in the folder that has since gone beside, and
// may do so after the last listing of a deletion of the spare; and one may
// make its lock file in the claim of the folder's name. No job is held
// through a name beside the folder, nor in a claim (the opener finds the
// restore lock held and lets go), so such a folder holds nothing of any
// job, whichever folder it once was; nor does one that holds a mark and no
// more (a spare whose deletion was cut short, a mark copied by hand).
bool HoldsNothingOfAFolder(const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (entry.isLink) return false;
    if (IsJobLockFileName(entry.name)) continue;
    if (entry.isFolder || !IsFolderSwapMarkFileName(entry.name)) return false;
  }
  return true;
}

// An opening of a job may make its lock file in the claim for a moment (it
// then finds the restore lock held and lets it go): that is waited for as
// for a held file, and the claim is made again.
void MoveIntoPlace(const SwapFolders& names, const std::string& from, const std::string& live,
                   const std::function<std::string()>& left) {
  names.StopUnlessInPlace(left);
  const posix::FileStatus moving = names.FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + live + "."; },
      [&] {
        names.StopUnlessInPlace(left);
        if (names.Holds(live, moving)) return;  // an earlier try did it after all
        if (names.Present(live) && !RemoveClaimOfTheName(names, live))
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        if (posix::Result r = names.RenameNoReplace(from, live); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error),
                             r.error == EEXIST ? SharingViolationError() : r.error);
        ConfirmFolderAt(names, live, moving);
      });
}

namespace {

void RenameFolderConfirmedThrough(const SwapFolders& names, const std::string& from, const std::string& to,
                                  const std::function<std::string()>& left) {
  names.StopUnlessInPlace(left);
  const posix::FileStatus moving = names.FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + to + "."; },
      [&] {
        names.StopUnlessInPlace(left);
        if (names.Holds(to, moving)) return;  // an earlier try did it after all
        if (posix::Result r = names.RenameNoReplace(from, to); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        ConfirmFolderAt(names, to, moving);
      });
}

// A folder below an open one, each part opened without following a link; -1
// with the errno of the open that failed.
int OpenFolderBelow(int folderFd, const std::vector<std::string>& parts, int& error) {
  int fd = folderFd;
  for (const std::string& part : parts) {
    const posix::Result opened =
        posix::OpenAt(fd, part, posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
    if (fd != folderFd) posix::Close(fd);
    if (!opened.Ok()) {
      error = opened.error;
      return -1;
    }
    fd = static_cast<int>(opened.value);
  }
  return fd;
}

}  // namespace

posix::FileStatus FolderStatus(const OpenedFolder& folders, const std::string& folder) {
  if (!folders.Opened() && folders.OpenFailedForMove()) folders.StopUnlessAtItsName();
  RaiseUnlessOpened(folders, "The swap was not begun.");
  const posix::FileStatus status = SwapFolders(folders).FolderStatus(folder);
  // What was looked at is what the swap goes on from only while the folder
  // of folders stands at its name.
  folders.StopUnlessAtItsName();
  return status;
}

bool NameHoldsFolder(const OpenedFolder& folders, const std::string& name, const posix::FileStatus& folder) {
  if (!folders.Opened()) return false;
  // Looked at once: the callers' retries try again.
  return SwapFolders(folders).Holds(name, folder) && folders.IsAtItsName();
}

namespace {

// The parts of path below the folder of folders, which it must lie in.
std::vector<std::string> PartsBelow(const std::string& folders, const std::string& path) {
  if (path.compare(0, folders.size() + 1, folders + "/") != 0)
    throw KvError("The folder " + path + " does not lie in " + folders + ".");
  std::vector<std::string> parts;
  std::string rest = path.substr(folders.size() + 1);
  for (std::size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
    if (slash > 0) parts.push_back(rest.substr(0, slash));
    rest.erase(0, slash + 1);
  }
  parts.push_back(rest);
  return parts;
}

// The folder that holds path, below the opened folder of folders, each part
// opened without following a link; -1 for the folder of folders itself.
// Raises when it cannot be reached.
int OpenHoldingFolder(const OpenedFolder& folders, const std::string& path) {
  std::vector<std::string> parts = PartsBelow(folders.Path(), path);
  parts.pop_back();
  if (parts.empty()) return -1;
  int error = 0;
  std::string holding;
  bool noParent = false;
  SplitParentFolder(path, holding, noParent);
  const int fd = OpenFolderBelow(folders.Descriptor(), parts, error);
  if (fd < 0)
    throw KvInOutError("The folder " + holding + " could not be reached.  " + posix::ErrorText(error), error);
  return fd;
}

// Renames the folder from to to, both below the data tree's folder of
// folders, between the folders that hold them as opened from it.
void RenameFolderWithinFolders(const std::string& dataRoot, const std::string& from, const std::string& to,
                               const std::function<std::string(const OpenedFolder&)>& left) {
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  RaiseUnlessOpened(folders, "The swap did not begin.");
  const int source = OpenHoldingFolder(folders, from);
  const ScopeExit closeSource([source] {
    if (source >= 0) posix::Close(source);
  });
  const int target = OpenHoldingFolder(folders, to);
  const ScopeExit closeTarget([target] {
    if (target >= 0) posix::Close(target);
  });
  RenameFolderConfirmedThrough(SwapFolders(folders, source, target), from, to, [&] { return left(folders); });
}

}  // namespace

void DeleteFolderBesideFolder(const std::string& dataRoot, const std::string& path) {
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  if (!folders.Opened()) {
    if (folders.OpenFailedForMove())
      throw KvError("The folder " + folders.Path() +
                    " is no longer a folder: another user has moved it away or put something else at its "
                    "name.  Nothing was deleted in it.");
    throw KvInOutError("The folder " + folders.Path() + " could not be opened.  Nothing was deleted in it.",
                       folders.OpenError());
  }
  const int holding = OpenHoldingFolder(folders, path);
  const ScopeExit closeHolding([holding] {
    if (holding >= 0) posix::Close(holding);
  });
  const int fd = holding >= 0 ? holding : folders.Descriptor();
  if (LookUpNameAt(fd, FileNameOfPath(path), path).Absent()) return;
  DeleteFolderTreeAt(fd, FileNameOfPath(path), path);
}

void DeleteFolderThisRunMade(const OpenedFolder& folders, const std::string& name, const OpenedFolder& made) {
  RaiseUnlessOpened(folders, "Nothing was deleted in it.");
  folders.StopUnlessAtItsName();
  const std::string shown = folders.Path() + "/" + name;
  const auto notMade = [&shown] {
    return KvFolderMovedError("The folder " + shown +
                              " is no longer the one this run made: another user has moved it away or put "
                              "something else at its name.  Nothing was deleted there.");
  };
  const OpenedFolder at(folders, name);
  if (!at.Opened()) {
    if (!at.OpenFailedForMove())
      throw KvInOutError("The folder " + shown + " could not be opened: " + at.WhyNotOpened() +
                             "  Nothing was deleted there.",
                         at.OpenError());
    if (LookUpNameAt(folders.Descriptor(), name, shown).Absent()) return;
    throw notMade();
  }
  posix::FileStatus found;
  posix::FileStatus ours;
  for (const auto& [folder, status] : {std::pair{&at, &found}, std::pair{&made, &ours}})
    if (const posix::Result r = posix::StatusOfDescriptor(folder->Descriptor(), *status); !r.Ok())
      throw KvInOutError("Could not look at " + folder->Path() + ": " + posix::ErrorText(r.error), r.error);
  if (found.device != ours.device || found.inode != ours.inode) throw notMade();
  DeleteFolderContentsAt(at.Descriptor(), shown);
  if (at.RemoveIfEmptyAndInPlace()) return;
  at.StopUnlessAtItsName();
  throw KvError("The folder " + shown + " could not be deleted.");
}

void MarkStagedCopyForSwap(const OpenedFolder& staged, const std::string& mark) {
  MarkFolderForSwapAt(staged.Descriptor(), staged.Path(), mark, [&] { staged.StopUnlessAtItsName(); });
}

void MoveStagedCopyBesideFolder(const std::string& dataRoot, int folderNumber,
                                const OpenedFolder& stagingRoot) {
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  RaiseUnlessOpened(folders, "The swap did not begin.");
  const std::string from = GetFolderDirectory(stagingRoot.Path(), folderNumber);
  std::string holding;
  bool noParent = false;
  SplitParentFolder(from, holding, noParent);
  // Out of the staging root as the run opened it, whatever stands at its
  // name by now.
  const OpenedFolder staged(stagingRoot, FileNameOfPath(holding));
  if (!staged.Opened())
    throw KvInOutError("The folder " + holding + " could not be opened.  The copy was not moved.", ENOENT);
  RenameFolderConfirmedThrough(SwapFolders(folders, staged.Descriptor()), from,
                               UpgradedFolderPath(dataRoot, folderNumber), [&] {
                                 return "The copy stays in " + FileNameOfPath(stagingRoot.Path()) + ", in " +
                                        folders.CurrentPath() + ".";
                               });
}

void MoveFolderWithinDataTree(const std::string& dataRoot, const std::string& from, const std::string& to) {
  RenameFolderWithinFolders(dataRoot, from, to, [&](const OpenedFolder& folders) {
    return "The folder stays at " + from.substr(folders.Path().size() + 1) + ", in " + folders.CurrentPath() +
           ".";
  });
}

std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber, const std::string& copyMark,
                                 const HoldFence& fence) {
  PassHoldFence(fence, FencedStep::Write);
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  // What the swap leaves where it stops, named where the folders lie now.
  const auto untouched = [&] {
    return "The folder " + FileNameOfPath(live) + " and its new copy " + FileNameOfPath(upgraded) +
           " are as they were, in " + folders.CurrentPath() + ".";
  };
  RaiseUnlessOpened(folders, "The swap did not begin.");
  SwapFolders names(folders);
  names.ProveByWhatTheSwapWrote(dataRoot, folderNumber, upgraded, copyMark, std::nullopt);
  // The marks go in first: a record names only folders that hold them. A
  // swap tried again keeps the folder's mark, which the record of the first
  // try may name.
  FolderSwapRecord record;
  names.StopUnlessInPlace(untouched);
  {
    // The mark is read and saved in the folder as opened by its name in the
    // folder of folders, never through a link at either name.
    int error = 0;
    const int liveFd = names.OpenFolderAt(live, error);
    if (liveFd < 0)
      throw KvInOutError("The folder " + live + " could not be opened.  " + posix::ErrorText(error) +
                             "  The swap did not begin.",
                         error);
    const ScopeExit closeLive([liveFd] { posix::Close(liveFd); });
    record.folderMark = ReadFolderSwapMarkAt(liveFd, live);
    record.copyMark = copyMark;
    if (record.folderMark.empty() || record.folderMark == copyMark) {
      record.folderMark = NewFolderSwapMark();
      MarkFolderForSwapAt(liveFd, live, record.folderMark, [&] { names.StopUnlessInPlace(untouched); });
    }
  }
  const posix::FileStatus copy = names.FolderStatus(upgraded);
  PassHoldFence(fence, FencedStep::Write);
  names.BeginStep(dataRoot, folderNumber, record, FolderSwapStep::Exchange, untouched);
  PassHoldFence(fence, FencedStep::Rename);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        names.StopUnlessInPlace(untouched);
        // Exchanging again after an exchange that was made would undo it.
        if (names.Holds(live, copy)) return;
        posix::Result r = names.RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(names, live, copy);
        }
      });
  if (!twoSteps) return upgraded;
  // Between these two renames the folder is missing; FinishInterruptedFolderSwap
  // finishes the swap from the complete copy.
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  const auto setAside = [&] {
    return "The folder as it was is " + FileNameOfPath(replaced) + " and its new copy " +
           FileNameOfPath(upgraded) + ", in " + folders.CurrentPath() + "; " + FileNameOfPath(live) +
           " is missing until the next opening of a job of it.";
  };
  PassHoldFence(fence, FencedStep::Write);
  names.BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderAside, untouched);
  PassHoldFence(fence, FencedStep::Rename);
  RenameFolderConfirmedThrough(names, live, replaced, untouched);
  // Lost here, the folder is missing until the next holder of the folder
  // finishes the swap from its record, as after a run killed here.
  PassHoldFence(fence, FencedStep::Write);
  names.BeginStep(dataRoot, folderNumber, record, FolderSwapStep::CopyIntoPlace, setAside);
  PassHoldFence(fence, FencedStep::Rename);
  MoveIntoPlace(names, upgraded, live, setAside);
  return replaced;
}

void PutFolderBackAfterFailedSwap(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  RaiseUnlessOpened(folders, "The swap did not begin.");
  FolderSwapRecord record;
  if (ReadFolderSwapRecordAt(folders.Descriptor(), dataRoot, folderNumber, record) !=
      FolderSwapRecordState::Read)
    throw KvError("The record of the swap of " + live + " cannot be read.");
  SwapFolders names(folders);
  names.ProveByWhatTheSwapWrote(
      dataRoot, folderNumber, replaced, record.folderMark,
      ReadFileStartInFolderAt(folders.Descriptor(), folders.Path(),
                              FileNameOfPath(FolderSwapRecordPath(dataRoot, folderNumber)),
                              kLongestFolderSwapRecord));
  const auto setAside = [&] {
    return "The folder as it was is " + FileNameOfPath(replaced) + ", in " + folders.CurrentPath() + "; " +
           FileNameOfPath(live) + " is missing until the next opening of a job of it.";
  };
  names.StopUnlessInPlace(setAside);
  if (names.Present(live) && !(record.MayHaveClaimedTheName() && RemoveClaimOfTheName(names, live)))
    throw KvError("The folder " + live + " is not empty.");
  names.BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderBack, setAside);
  MoveIntoPlace(names, replaced, live, setAside);
}

void EndFolderSwap(const std::string& dataRoot, int folderNumber) {
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  if (!folders.Opened()) {
    // Nothing of the data tree stands at its name: nothing to end there.
    if (folders.OpenFailedForMove()) return;
    throw KvInOutError("The folder " + folders.Path() + " could not be opened.", folders.OpenError());
  }
  EndFolderSwapIn(folders, dataRoot, folderNumber);
}

void EndFolderSwapIn(const OpenedFolder& folders, const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  // Only what is shown to be the swap's goes: a record that reads as one,
  // and a mark it names (any mark where it names none). Where another
  // computer put a folder of its own at the name, and the client reaches it
  // by that path, its files are not taken for the swap's.
  FolderSwapRecord record;
  const FolderSwapRecordState state =
      ReadFolderSwapRecordAt(folders.Descriptor(), dataRoot, folderNumber, record);
  if (state == FolderSwapRecordState::Damaged)
    throw KvError("The record of the swap of " + live +
                  " does not read as one; it stays for the next opening.");
  const SwapFolders names(folders);
  int error = 0;
  const int liveFd = names.OpenFolderAt(live, error);
  if (liveFd >= 0) {
    const ScopeExit closeLive([liveFd] { posix::Close(liveFd); });
    const std::string mark = ReadFolderSwapMarkAt(liveFd, live);
    const bool named = !record.HasMarks() || mark == record.folderMark || mark == record.copyMark;
    if (!mark.empty() && named) RemoveFolderSwapMarkAt(liveFd, live, mark);
    RemoveAbandonedFolderSwapMarkSavesAt(liveFd, live);
  } else if (error != ENOENT && error != ENOTDIR && error != ELOOP) {
    throw KvInOutError("The folder " + live + " could not be opened.  " + posix::ErrorText(error), error);
  }
  if (state == FolderSwapRecordState::Read)
    RemoveFolderSwapRecordAt(folders.Descriptor(), dataRoot, folderNumber, record);
}

}  // namespace kv
