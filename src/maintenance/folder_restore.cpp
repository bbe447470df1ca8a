#include "maintenance/folder_restore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/folder_flush.h"
#include "files/retrying_file_ops.h"
#include "hold/hold_deadline.h"
#include "hold/lock_file_hold.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/jobs_in_use.h"
#include "maintenance/jobs_set_aside.h"
#include "maintenance/opened_data_folder.h"
#include "maintenance/staging_root.h"
#include "maintenance/upgrade_files.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "store/failed_folder_swap.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap.h"
#include "store/folder_swap_record.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"
#include "store/staging_folder_clearing.h"

namespace kv {
namespace {

constexpr std::array<int, 3> kTooOldVersions = {61, 70, 71};
constexpr std::array<int, 34> kRestorableVersions = {
    80,  81,  82,  83,  90,  91,  92,  100, 101, 110, 111, 112, 113, 114, 120, 121, 122,
    123, 124, 125, 130, 131, 140, 141, 142, 150, 151, 152, 153, 154, 160, 161, 170, 171};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Removes what a restore or upgrade cut short left beside the folder;
// setAside tells where staging folders of other users that this user may not
// delete were moved aside (empty when none were), as soon as each was, so
// that a failure after a move still tells it.
void ClearLeftovers(const std::string& dataRoot, int folderNumber, std::string& setAside) {
  setAside = RecoverInterruptedFolderUpgrade(dataRoot, folderNumber, FolderRun::Restore);
  const std::string restoring =
      ClearStagingFolder(dataRoot, FolderRestoreStagingRoot(dataRoot, folderNumber));
  if (!setAside.empty() && !restoring.empty()) setAside += kBlankLine;
  setAside += restoring;
}

// The subfolders of the folder that the archive does not replace stay, as
// they would if the archive were unpacked over the folder; only the files
// directly in the folder go. Files of a subfolder that the archive also has
// are kept unless the archive holds the same name. Read from the folder as
// opened and written into the copy as made: a link in either is neither
// followed nor copied.
void CarryOverSubfolders(const OpenedFolder& from, const OpenedFolder& to) {
  FolderTreeCopy how;
  how.Mode = GroupSharedMode(0644, false);
  how.Copies = [](const std::string&, bool top) { return !top; };
  // Jobs' claims are their holders', never carried over.
  how.CopiesFolder = [](const std::string& name, bool top) { return !(top && IsJobLockFileName(name)); };
  how.KeepsWhatStands = true;
  how.NotCopied = [](FolderTreeCopy::What what, const std::string&, const std::string&, const std::string&,
                     const KvError*) {
    if (what != FolderTreeCopy::What::Link) throw;
  };
  CopyFolderTreeBetweenOpenedFolders(from, to, how);
}

bool IsCancelled(const RestoreControl& control) {
  return control.Cancel != nullptr && control.Cancel->load();
}

// What the restore made beside a folder it did not replace, while its hold
// of the folder stands: lost, it may be another run's by now. Only what
// this run made goes, through the folder of folders as it opened it: nothing
// when it made no staging root.
void RemoveUnswappedCopies(const std::string& dataRoot, int folderNumber, const OpenedFolder& folders,
                           const StagingRoot* staging, FileVariable& restoreLock,
                           const HeldLockFileMark& mark) {
  try {
    if (!HeldLockFileStands(restoreLock, mark)) return;
    if (staging)
      DeleteFolderThisRunMade(folders, FileNameOfPath(UpgradedFolderPath(dataRoot, folderNumber)),
                              staging->Copy());
    EndFolderSwap(dataRoot, folderNumber);
    if (staging)
      DeleteFolderThisRunMade(folders, FileNameOfPath(FolderRestoreStagingRoot(dataRoot, folderNumber)),
                              staging->Root());
  } catch (const std::exception&) {
    // The next restore or upgrade of the folder removes it first.
  }
}

}  // namespace

RecognisedArchive RecogniseArchiveName(const std::string& fileName, int currentVersion) {
  RecognisedArchive result;
  if (fileName.empty()) {
    result.Verdict = ArchiveNameVerdict::NoneChosen;
    return result;
  }
  if (SameTextAnsi(fileName, BackupArchiveName(currentVersion))) {
    result.Verdict = ArchiveNameVerdict::Accepted;
    result.DataVersion = currentVersion;
    return result;
  }
  for (int version : kRestorableVersions) {
    if (SameTextAnsi(fileName, BackupArchiveName(version))) {
      result.Verdict = ArchiveNameVerdict::Accepted;
      result.DataVersion = version;
      return result;
    }
  }
  for (int version : kTooOldVersions) {
    if (SameTextAnsi(fileName, BackupArchiveName(version))) {
      result.Verdict = ArchiveNameVerdict::TooOld;
      result.DataVersion = version;
      return result;
    }
  }
  result.Verdict = ArchiveNameVerdict::NotABackup;
  return result;
}

std::string RestoreRefusalText(ArchiveNameVerdict verdict, const std::string& completeVersionText,
                               int currentVersion) {
  std::string reason;
  switch (verdict) {
    case ArchiveNameVerdict::NoneChosen:
      reason = "Sorry...no archive has been selected.";
      break;
    case ArchiveNameVerdict::TooOld:
      reason =
          "Sorry...the data archive you selected is too old to restore.  Backups made under Kelvatro Version "
          "8.0 "
          "through the current release can be restored.";
      break;
    default:
      reason = "Sorry...the file you selected does not appear to be a Kelvatro backup archive.";
      break;
  }
  const std::string shownVersion = completeVersionText.empty()
                                       ? completeVersionText
                                       : completeVersionText.substr(0, completeVersionText.size() - 1);
  const std::string text =
      reason + kBlankLine + "Please use the Browse button to locate an archive to restore." +
      "  It must contain a backup " + "previously made with Kelvatro Versions 8.0 through " + shownVersion +
      ".  " + "Such archive files always have names such as " +
      "Oru80.Morvane, Oru83.Morvane, Oru92.Morvane, Oru101.Morvane, OruXYZ.Morvane, etc.";
  return ReplaceUntilStable(text, "OruXYZ.Morvane", BackupArchiveName(currentVersion),
                            kReplaceAll | kIgnoreCase);
}

std::string ReplaceJobsQuestion(int jobCount, const std::string& folderName) {
  const std::string folder = Quoted(folderName);
  const std::string tail = " with the contents of this backup?";
  if (jobCount <= 0) return {};
  if (jobCount == 1)
    return "Are you sure you want to replace the (1) job that exists in folder " + folder + tail;
  if (jobCount == 2)
    return "Are you sure you want to replace the (2) jobs that exist in folder " + folder + tail;
  if (jobCount <= 9)
    return "Are you sure you want to replace all (" + std::to_string(jobCount) +
           ") jobs that exist in folder " + folder + tail;
  return "Are you sure you want to replace all " + std::to_string(jobCount) + " jobs that exist in folder " +
         folder + tail;
}

namespace {

// The restore; setAside gets where staging folders of other users were moved
// aside, and lockLeft the restore lock that its release could not remove,
// for the user however the restore ends.
RestoreOutcome RestoreFromArchive(const std::string& archivePath, int dataVersion,
                                  const std::string& dataRoot, int folderNumber,
                                  const std::string& folderName, const RestoreControl& control,
                                  const ArchiveLimits& limits, std::string& setAside, std::string& lockLeft) {
  RestoreOutcome outcome;
  const std::string stagingRoot = FolderRestoreStagingRoot(dataRoot, folderNumber);
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string complete = UpgradedFolderPath(dataRoot, folderNumber);
  // The folder whose jobs the restore looks at, and whose free lock files it
  // deletes: opened once the leftovers of an earlier run are put right.
  std::unique_ptr<OpenedDataFolder> opened;
  // Its job list, read and held in the folder as opened, never where a link
  // another member put at its name, or at Data's, leads: the list held keeps
  // the jobs of that folder from being added to. A folder that is missing is
  // told as its list's absence; anything else at a name on the way, as what
  // it is (RaiseUnlessOpened).
  auto readJobList = [&](FileVariable& listFile, bool keepOpen) {
    if (!opened->Opened() && opened->Folder().OpenError() == ENOENT) return kFileOpenNotFound;
    opened->RaiseUnlessOpened();
    TJobList jobs;
    int used = 0;
    int free = 0;
    return ReadJobListIn(listFile, opened->Folder(), jobs, used, free, keepOpen);
  };
  auto stoppedText = [&](const KvFolderMovedError& e, bool copyLeft) {
    return opened && opened->Opened() ? opened->StoppedText(e.what(), "restore", copyLeft)
                                      : std::string(e.what());
  };
  // A list that cannot be read says nothing of the jobs in the folder; any
  // lock file held, named in the list or not, is a job open elsewhere.
  auto refuseForJobs = [&](int listCode) {
    if (listCode == kFileOpenDone) opened->RaiseUnlessOpened();
    if (listCode == kFileOpenInUse ||
        (listCode == kFileOpenDone && AnyJobHeldInFolderRemovingFreeLocks(opened->Folder()))) {
      outcome.Result = RestoreResult::JobsInUse;
      return true;
    }
    if (listCode != kFileOpenDone) {
      outcome.Result = RestoreResult::Failed;
      outcome.Details = FileOpenErrorText(GetJobDirectoryPath(dataRoot, folderNumber), listCode);
      return true;
    }
    return false;
  };
  ArchiveControl archiveControl;
  archiveControl.Progress = control.Progress;
  archiveControl.Cancel = control.Cancel;

  // Held for the whole restore: an opening of a job removes a staging folder
  // only while nobody holds it.
  FolderRestoreLock restoreLock;
  // Asked before each step after which another computer's opening could
  // settle the folder under this restore: a share's client may let go of the
  // lock without a word (hold/lock_file_hold.h). Once lost, the lock file
  // is let go of, and nothing beside the folder is deleted.
  HeldLockFileMark restoreMark;
  const auto holdStands = [&] { return HeldLockFileStands(restoreLock.File(), restoreMark); };
  // Passed before each step that cannot be undone: a restore that was
  // stopped (a laptop's sleep) past its lease writes nothing once it wakes.
  const HoldFence fence = FenceOfHold(restoreLock.File(), restoreMark,
                                      [&] { throw KvError(FolderHoldLostText(FolderRun::Restore, live)); });
  const ScopeExit unlockRestore([&restoreLock, &lockLeft] { lockLeft = UnlockFolderRestore(restoreLock); });
  try {
    if (!LockFolderRestore(dataRoot, folderNumber, restoreLock)) {
      outcome.Result = RestoreResult::Failed;
      outcome.Details = FolderRestoreLockHeldText();
      return outcome;
    }
    restoreMark = MarkOfHeldLockFile(restoreLock.File());
    NoteHoldTaken(restoreLock.File());
    ClearLeftovers(dataRoot, folderNumber, setAside);
    opened = std::make_unique<OpenedDataFolder>(dataRoot, folderNumber);
    FileVariable listFile(FileKind::Untyped);
    if (refuseForJobs(readJobList(listFile, false))) return outcome;
  } catch (const KvFolderMovedError& e) {
    outcome.Result = RestoreResult::Failed;
    outcome.Details = stoppedText(e, false);
    return outcome;
  } catch (const std::exception& e) {
    outcome.Result = RestoreResult::Failed;
    outcome.Details = e.what();
    return outcome;
  }

  std::unique_ptr<FolderArchiveReader> reader;
  try {
    reader = std::make_unique<FolderArchiveReader>(archivePath);
  } catch (const std::exception& e) {
    outcome.Result = RestoreResult::OpenFailed;
    outcome.Details = e.what();
    return outcome;
  }

  if (control.PhaseChanged) control.PhaseChanged(RestorePhase::Testing);
  try {
    reader->CheckEntries(limits);
    if (!reader->Test(archiveControl)) {
      outcome.Result = RestoreResult::Cancelled;
      return outcome;
    }
  } catch (const std::exception& e) {
    outcome.Result = RestoreResult::TestFailed;
    outcome.Details = e.what();
    return outcome;
  }

  if (control.PhaseChanged) control.PhaseChanged(RestorePhase::Restoring);
  // From the job list's reading to the swap nobody may open or add a job of
  // the folder: the list is held, and no job may be open elsewhere.
  FileVariable jobList(FileKind::Untyped);
  const ScopeExit closeJobList([&jobList] { CloseFileIgnoringErrors(jobList); });
  posix::FileStatus oldFolder;
  posix::FileStatus restored;
  // The restored copy, held from before the swap: where it lies by the end.
  int placed = -1;
  const ScopeExit letGoOfCopy([&placed] {
    if (placed >= 0) posix::Close(placed);
  });
  const std::string copyMark = NewFolderSwapMark();
  // Made by this run, and reached through its descriptor: see staging_root.h.
  std::unique_ptr<StagingRoot> staging;
  // What a stop for a moved folder tells once the staging root was made.
  auto stoppedStaging = [&](const KvFolderMovedError& e) {
    std::string text = stoppedText(e, false);
    if (staging) text += "  What it had made so far stays in " + staging->Root().CurrentPath() + ".";
    return text;
  };
  try {
    // An archive of an older version is converted in it, by paths.
    staging = std::make_unique<StagingRoot>(
        opened->Folders(), FileNameOfPath(stagingRoot), folderNumber,
        dataVersion == kCurrentDataVersion ? StagingRoot::Access::Group : StagingRoot::Access::MakerOnly);
    bool whole = reader->ExtractInto(staging->Copy(), archiveControl, ExtractOptions{});
    reader.reset();
    if (whole && dataVersion != kCurrentDataVersion) {
      FolderUpgradeControl upgradeControl;
      upgradeControl.Cancel = control.Cancel;
      outcome.Upgrade =
          UpgradeFolder(dataVersion, staging->PathThroughIt(), folderNumber, folderName, upgradeControl);
      whole = !outcome.Upgrade.Cancelled;
      // The converted copy took the copy's name in the staging root.
      staging->OpenCopyAgain();
      // The jobs it set aside are named, for the user and for their move,
      // by their names in the data tree.
      for (UnconvertedJob& job : outcome.Upgrade.JobsSetAside) {
        job.KeptIn = staging->Named(job.KeptIn);
        job.Reason = staging->Named(job.Reason);
      }
      for (std::string& message : outcome.Upgrade.Messages) message = staging->Named(message);
    }
    if (!whole || IsCancelled(control)) {
      if (holdStands())
        DeleteFolderThisRunMade(opened->Folders(), FileNameOfPath(stagingRoot), staging->Root());
      outcome.Result = RestoreResult::Cancelled;
      return outcome;
    }
    const OpenedFolder& staged = staging->Copy();
    PassHoldFence(fence, FencedStep::Write);
    CarryOverSubfolders(opened->Folder(), staged);
    // The mark by which the swap knows the restored folder on every computer.
    MarkStagedCopyForSwap(staged, copyMark);
    // The restored folder is on the disk before it takes the folder's place,
    // so that a power cut after the swap finds whole files.
    try {
      FlushFolderTreeToDisk(staged.PathThroughIt(), staged.Path());
      if (!outcome.Upgrade.JobsSetAside.empty())
        FlushFolderTreeToDisk(UnconvertedJobsFolder(staging->PathThroughIt(), folderNumber),
                              staging->Named(UnconvertedJobsFolder(staging->PathThroughIt(), folderNumber)));
    } catch (KvError& e) {
      // Each file named as the user knows it, not by the run's descriptor.
      e.SetMessage(staging->Named(staged.NamedByPath(e.Message())));
      throw;
    }
    PassHoldFence(fence, FencedStep::Rename);
    MoveStagedCopyBesideFolder(dataRoot, folderNumber, staging->Root());

    try {
      if (refuseForJobs(readJobList(jobList, true))) {
        if (holdStands()) {
          DeleteFolderThisRunMade(opened->Folders(), FileNameOfPath(complete), staging->Copy());
          DeleteFolderThisRunMade(opened->Folders(), FileNameOfPath(stagingRoot), staging->Root());
        }
        return outcome;
      }
    } catch (const KvFolderMovedError& e) {
      // What the restore made beside the folder stays, for the next restore
      // or opening to remove: its names may now lead elsewhere too.
      outcome.Result = RestoreResult::Failed;
      outcome.Details = stoppedText(e, true);
      return outcome;
    }
    // The last look before the swap: a hold lost by now stops the restore
    // with the folder as it was, and what it made beside the folder is left
    // as a killed restore's, for whoever opens a job of the folder next.
    if (!holdStands()) {
      outcome.Result = RestoreResult::Failed;
      outcome.Details = FolderHoldLostText(FolderRun::Restore, live);
      return outcome;
    }
    oldFolder = FolderStatus(opened->Folders(), live);
    restored = FolderStatus(opened->Folders(), complete);
    placed = HoldCopyBesideFolder(opened->Folders(), complete);
  } catch (const KvFolderMovedError& e) {
    // Nothing is deleted by names that may now lead elsewhere.
    outcome.Result = RestoreResult::Failed;
    outcome.Details = stoppedStaging(e);
    return outcome;
  } catch (const std::exception& e) {
    RemoveUnswappedCopies(dataRoot, folderNumber, opened->Folders(), staging.get(), restoreLock.File(),
                          restoreMark);
    outcome.Result = RestoreResult::Failed;
    // What the restore reached through the staging root, named.
    outcome.Details = staging ? staging->Named(e.what()) : std::string(e.what());
    return outcome;
  }

  std::string old;
  try {
    try {
      old = SwapInUpgradedFolder(dataRoot, folderNumber, copyMark, fence);
    } catch (const KvInOutError& e) {
      // An SMB server may keep a folder with an open file in it from
      // moving, here the held list: the list goes and the swap is made
      // again. That is no guard for the other computers' jobs: a server can
      // move the folder while another client holds a file in it (Samba 4.17
      // did, refusing only the delete of that file), and a client that keeps
      // its locks to itself (smbnetfs, sshfs) shows nobody the job locks of
      // another computer. A restore there can damage a job that another
      // computer has open.
      const bool refusedForAnOpenFile = e.ErrorCode() == EACCES || e.ErrorCode() == EBUSY;
      if (!refusedForAnOpenFile || !jobList.IsOpen() ||
          !NameHoldsFolder(opened->Folders(), live, oldFolder) ||
          !NameHoldsFolder(opened->Folders(), complete, restored))
        throw;
      CloseFileIgnoringErrors(jobList);
      old = SwapInUpgradedFolder(dataRoot, folderNumber, copyMark, fence);
    }
  } catch (const std::exception& e) {
    // The swap may have been made before a look at it failed: what the
    // names hold decides what the user is told.
    const SwapLook look = LookAfterFailedSwap(dataRoot, folderNumber, oldFolder, restored, "restored");
    if (look.State == SwapState::NotMade) {
      RemoveUnswappedCopies(dataRoot, folderNumber, opened->Folders(), staging.get(), restoreLock.File(),
                            restoreMark);
      outcome.Result = RestoreResult::Failed;
      outcome.Details = e.what();
      return outcome;
    }
    if (look.State != SwapState::Made) {
      // Nothing more is moved or deleted: the next restore or upgrade of the
      // folder, or the next opening of one of its jobs, puts it right.
      outcome.Result = RestoreResult::PossiblyCorrupted;
      outcome.Details = std::string(e.what()) + kBlankLine + look.Problem;
      return outcome;
    }
    old = look.OldCopy;
  }
  CloseFileIgnoringErrors(jobList);

  // The folder is restored. What lies beside it is moved or removed only
  // while the hold stands: lost, it stays as after a restore killed here,
  // for the next opening of a job of the folder to put right.
  bool held = false;
  try {
    held = holdStands();
  } catch (const std::exception&) {
  }
  bool jobsMoved = held;
  try {
    // Jobs the upgrade could not convert were kept, inside the staging root,
    // beside the staged folder; they move beside the real folder.
    if (held)
      MoveJobsSetAsideBesideFolder(opened->Folders(), staging->Root(), folderNumber, folderName,
                                   outcome.Upgrade);
  } catch (const std::exception& e) {
    // They stay in the staging root, and the messages say where, and why
    // when a folder was no longer the one the restore opened.
    jobsMoved = false;
    const bool stopped = dynamic_cast<const KvFolderMovedError*>(&e) != nullptr;
    outcome.Upgrade.Messages.push_back((stopped ? std::string(e.what()) + " " : std::string()) +
                                       "The jobs that could not be converted are kept in " +
                                       staging->Root().CurrentPath() + ".");
  }
  // A hold lost leaves them in the staging root too.
  if (!held && !outcome.Upgrade.JobsSetAside.empty())
    outcome.Upgrade.Messages.push_back("The jobs that could not be converted are kept in " +
                                       staging->Root().CurrentPath() + ".");
  // The old folder goes only once the swap is on the disk: a power cut
  // before that may give the folder its old content back.
  // Both through the folder of folders as opened, whatever a member has put
  // at its name since.
  const OpenedFolder& folders = opened->Folders();
  try {
    if (jobsMoved && !outcome.Upgrade.JobsSetAside.empty())
      FlushFolderToDisk(
          folders.PathThroughIt() + "/" + FileNameOfPath(UnconvertedJobsFolder(dataRoot, folderNumber)),
          UnconvertedJobsFolder(dataRoot, folderNumber));
    FlushFolderToDisk(folders.PathThroughIt(), folders.Path());
  } catch (const std::exception& e) {
    outcome.Result = RestoreResult::PossiblyCorrupted;
    // The folder of folders itself is named as the user knows it too.
    outcome.Details = ReplaceUntilStable(folders.NamedByPath(e.what()), folders.PathThroughIt() + " ",
                                         folders.Path() + " ", kReplaceAll);
    if (!old.empty()) outcome.Details += kBlankLine + "The folder as it was is kept in " + old + ".";
    return outcome;
  }
  // The restored folder is in place; what cannot be removed now, the next
  // opening or restore removes, and the user of this restore is told. The
  // swap's record goes only after the old folder: it tells them which
  // folder that is.
  outcome.Details = held ? RemoveSpareFolderAfterSwap(dataRoot, folderNumber, old)
                         : HoldLostAfterSwapText(FolderRun::Restore, old);
  try {
    if (jobsMoved) DeleteFolderThisRunMade(opened->Folders(), FileNameOfPath(stagingRoot), staging->Root());
  } catch (const KvFolderMovedError& e) {
    outcome.Details += (outcome.Details.empty() ? "" : kBlankLine) + std::string(e.what()) + "  " +
                       StagingLeftText(FolderRun::Restore, staging->Root());
  } catch (const std::exception&) {
  }
  // The last look, once the swap's record is gone: the folder at its name
  // may by now be another's, which this restore never changed.
  if (const std::string moved = FolderLeftItsNameAfterSwap(FolderRun::Restore, *opened, restored, placed);
      !moved.empty()) {
    outcome.Result = RestoreResult::LeftItsName;
    outcome.Details = moved + (outcome.Details.empty() ? "" : kBlankLine + outcome.Details);
    return outcome;
  }
  outcome.Result = RestoreResult::Done;
  return outcome;
}

}  // namespace

RestoreOutcome RestoreFolderFromArchive(const std::string& archivePath, int dataVersion,
                                        const std::string& dataRoot, int folderNumber,
                                        const std::string& folderName, const RestoreControl& control,
                                        const ArchiveLimits& limits) {
  std::string setAside;
  std::string lockLeft;
  RestoreOutcome outcome = RestoreFromArchive(archivePath, dataVersion, dataRoot, folderNumber, folderName,
                                              control, limits, setAside, lockLeft);
  for (const std::string* told : {&setAside, &lockLeft})
    if (!told->empty()) outcome.Details += (outcome.Details.empty() ? "" : kBlankLine) + *told;
  return outcome;
}

}  // namespace kv
