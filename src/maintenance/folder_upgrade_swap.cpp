#include "maintenance/folder_upgrade_swap.h"

#include <memory>

#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "hold/hold_deadline.h"
#include "hold/lock_file_hold.h"
#include "hold/server_clock.h"
#include "maintenance/jobs_in_use.h"
#include "maintenance/jobs_set_aside.h"
#include "maintenance/opened_data_folder.h"
#include "maintenance/staging_root.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "store/failed_folder_swap.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap.h"
#include "store/folder_swap_record.h"
#include "store/job_paths.h"
#include "store/staging_folder_clearing.h"

namespace kv {
namespace {

// Files and subfolders of the folder as opened into the copy as made; a link
// is refused rather than followed or copied as a link that the converted
// folder would then share. The jobs' lock files hold no data, and an open
// job's own is held with nobody else allowed to read it: they stay behind,
// and a job still open at the last probe before the swap refuses the upgrade
// with the in-use message.
void CopyFolderTree(const OpenedFolder& from, const OpenedFolder& to) {
  FolderTreeCopy how;
  how.Mode = GroupSharedMode(0644, false);
  // A job's claim is a folder: its holder's, never part of the copy; nor is
  // the file a look at a claim makes beside it for a moment, to read the
  // server's time.
  how.Copies = [](const std::string& name, bool top) {
    return !(top && (IsJobLockFileName(name) || IsServerClockFileName(name)));
  };
  how.CopiesFolder = [](const std::string& name, bool top) { return !(top && IsJobLockFileName(name)); };
  how.NotCopied = [](FolderTreeCopy::What what, const std::string& fromFolder, const std::string&,
                     const std::string& name, const KvError*) {
    if (what == FolderTreeCopy::What::Link)
      throw KvError("The folder holds a link, which the upgrade does not follow: " + fromFolder + "/" + name);
    throw;
  };
  CopyFolderTreeBetweenOpenedFolders(from, to, how);
}

}  // namespace

std::string RecoverInterruptedFolderUpgrade(const std::string& dataRoot, int folderNumber, FolderRun run) {
  // A spare copy that stays takes the names a new swap needs: this run has
  // changed nothing yet, and does not begin.
  if (const std::string left = FinishInterruptedFolderSwap(dataRoot, folderNumber, SpareRemoval::Waited);
      !left.empty()) {
    const bool restore = run == FolderRun::Restore;
    throw KvError(std::string(restore ? "This restore" : "This upgrade") + " did nothing, and the folder " +
                  GetFolderDirectory(dataRoot, folderNumber) +
                  " is as it was: a restore or an upgrade of the folder cannot begin while what an earlier "
                  "one left beside it stays." +
                  DoubleLineBreak + left + DoubleLineBreak + (restore ? "Restore" : "Upgrade") +
                  " the folder again once it is gone.");
  }
  // Jobs set aside by an upgrade whose copy never became the folder are
  // still in the folder.
  RemoveJobsSetAsideUnlessStagingKept(dataRoot, folderNumber);
  return ClearStagingFolder(dataRoot, FolderUpgradeStagingRoot(dataRoot, folderNumber));
}

std::string FolderHoldLostText(FolderRun run, const std::string& folder) {
  const bool restore = run == FolderRun::Restore;
  const std::string what = restore ? "restore" : "upgrade";
  return "This " + what + " stopped before it changed the folder " + folder +
         ": its hold of the folder was lost on the network share, and another computer may have put right "
         "what the " +
         what + " had made beside the folder.  Nothing was changed in the folder." + DoubleLineBreak +
         "The " + what + " can be run again.";
}

std::string HoldLostAfterSwapText(FolderRun run, const std::string& oldCopy) {
  const std::string what = run == FolderRun::Restore ? "restore" : "upgrade";
  return "The folder as it was stays at " + oldCopy + ": once the " + what +
         " had changed the folder, its hold of the folder was lost on the network share, or could not be "
         "asked, so it deleted nothing more.  The next opening of one of the folder's jobs removes it.";
}

std::string FolderLeftItsNameAfterSwap(FolderRun run, const OpenedDataFolder& opened,
                                       const posix::FileStatus& inPlace, int placed) {
  const bool restore = run == FolderRun::Restore;
  const std::string changed = "This " + std::string(restore ? "restore" : "upgrade") +
                              " changed the folder " + opened.Folder().Path();
  const std::string what = restore ? "restored" : "upgraded";
  std::string inTheWay;
  try {
    if (opened.NamesLeadTo(inPlace)) return {};
    inTheWay = opened.InTheWayText();
  } catch (const std::exception& e) {
    return changed + ", but whether it still stands at its name could not be looked at: " + e.what();
  }
  const std::string now = placed >= 0 ? posix::CurrentPathOfDescriptor(placed) : std::string();
  return changed +
         ", but another user has since moved it or a folder on its way and put something else "
         "there: the folder at its name is not the " +
         what + " one.  " + inTheWay + "  " +
         (now.empty() ? "Where the " + what + " folder lies now cannot be told here."
                      : "The " + what + " folder now lies at " + now + ".");
}

std::string StagingLeftText(FolderRun run, const OpenedFolder& stagingRoot) {
  return "This " + std::string(run == FolderRun::Restore ? "restore" : "upgrade") +
         " deleted nothing there: what it made beside the folder stays in " + stagingRoot.CurrentPath() + ".";
}

int HoldCopyBesideFolder(const OpenedFolder& folders, const std::string& copy) {
  const posix::Result held =
      posix::OpenAt(folders.Descriptor(), FileNameOfPath(copy),
                    posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
  return held.Ok() ? static_cast<int>(held.value) : -1;
}

namespace {

// The upgrade, with the system folder at dataRoot, or, when system is given,
// reached through the system folder as its caller opened it (dataRoot is
// then the path through it): the texts that stay (the notes of the jobs set
// aside) name it by its path. setAside gets where staging folders of other
// users were moved aside; the report's messages tell it too. lockLeft gets
// the restore lock that the release at the end could not remove.
FolderUpgradeReport UpgradeFolderFrom(int dataVersion, const std::string& dataRoot,
                                      const OpenedFolder* system, int folderNumber,
                                      const std::string& folderName, const FolderUpgradeControl& control,
                                      std::string& setAside, std::string& lockLeft) {
  const auto named = [system](const std::string& text) { return system ? system->NamedByPath(text) : text; };
  // An opening of a job finishes or undoes a swap it finds cut short, and
  // removes a spare copy beside the folder, unless this lock is held.
  FolderRestoreLock swapLock;
  const ScopeExit unlockSwap([&swapLock, &lockLeft] { lockLeft = UnlockFolderRestore(swapLock); });
  if (!LockFolderRestore(dataRoot, folderNumber, swapLock)) throw KvError(FolderRestoreLockHeldText());
  // Asked before each step after which another computer's opening could
  // settle the folder under this upgrade: a share's client may let go of the
  // lock without a word (hold/lock_file_hold.h). Once lost, the lock file
  // is let go of, and nothing beside the folder is deleted.
  const HeldLockFileMark swapMark = MarkOfHeldLockFile(swapLock.File());
  NoteHoldTaken(swapLock.File());
  const auto holdStands = [&] { return HeldLockFileStands(swapLock.File(), swapMark); };
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  // Passed before each step that cannot be undone: an upgrade that was
  // stopped (a laptop's sleep) past its lease writes nothing once it wakes.
  const HoldFence fence = FenceOfHold(swapLock.File(), swapMark,
                                      [&] { throw KvError(FolderHoldLostText(FolderRun::Upgrade, live)); });
  setAside = RecoverInterruptedFolderUpgrade(dataRoot, folderNumber);
  FolderUpgradeReport report;
  report.DataVersion = dataVersion;
  if (!setAside.empty()) report.Messages.push_back(named(setAside));
  if (dataVersion >= kCurrentDataVersion) return report;

  // The folder whose free lock files the last probe deletes, reached from
  // the system folder as opened now. One that cannot be opened is refused
  // naming what stands in its way, and its owner.
  const OpenedDataFolder opened(dataRoot, folderNumber);
  opened.RaiseUnlessOpened();
  // Converted by an earlier upgrade (one broken off, say): converted again,
  // its current files would be read as old ones.
  if (FolderIsInCurrentLayout(dataVersion, dataRoot, folderNumber)) return report;
  const std::string stagingRoot = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  std::string old;
  std::string copyMark;
  posix::FileStatus oldFolder;
  posix::FileStatus converted;
  bool swapping = false;
  // The converted copy, held from before the swap: where it lies by the end.
  int placed = -1;
  const ScopeExit letGoOfCopy([&placed] {
    if (placed >= 0) posix::Close(placed);
  });
  // Made by this run, and reached through its descriptor: see staging_root.h.
  std::unique_ptr<StagingRoot> staging;
  // A stop for a moved folder: nothing is deleted by names that may now lead
  // elsewhere, and the user is told what stays.
  const auto stopped = [&](const KvFolderMovedError& e, const std::string& alsoLeft) {
    std::string text = opened.StoppedText(e.what(), "upgrade", false);
    if (staging) text += "  What it had made so far stays in " + staging->Root().CurrentPath() + ".";
    return KvFolderMovedError(text + alsoLeft);
  };
  try {
    try {
      staging = std::make_unique<StagingRoot>(opened.Folders(), FileNameOfPath(stagingRoot), folderNumber,
                                              StagingRoot::Access::MakerOnly);
      PassHoldFence(fence, FencedStep::Write);
      CopyFolderTree(opened.Folder(), staging->Copy());
      report = ConvertFolderInPlace(dataVersion, staging->PathThroughIt(), folderNumber, folderName, control);
      // The conversion went by paths through the staging root, which no
      // name leads astray: whether the names still lead to what the run
      // opened is asked once it is done.
      staging->Copy().StopUnlessAtItsName();
    } catch (const KvFolderMovedError& e) {
      throw stopped(e, "");
    } catch (KvError& e) {
      // What the copy and the conversion reached through the staging root,
      // the user is told by its name.
      if (staging) e.SetMessage(named(staging->Named(e.Message())));
      throw;
    }
    for (std::string& message : report.Messages) message = named(staging->Named(message));
    // The conversion's report took the place of the one begun above.
    if (!setAside.empty()) report.Messages.insert(report.Messages.begin(), named(setAside));
    // Named as the system folder is reached here: setting a job aside names
    // its kept files in place of the copy's.
    for (UnconvertedJob& job : report.JobsSetAside) job.Reason = staging->Named(job.Reason);
    if (report.Cancelled) {
      try {
        if (holdStands())
          DeleteFolderThisRunMade(opened.Folders(), FileNameOfPath(stagingRoot), staging->Root());
      } catch (const KvFolderMovedError& e) {
        throw stopped(e, "");
      }
      return report;
    }
    // The converted copy carries the mark by which its swap, and the record
    // of the jobs set aside, know it on every computer.
    copyMark = NewFolderSwapMark();
    // The jobs set aside are kept beside the folder, through the folders as
    // this run opened them.
    JobsSetAsideRecord record(opened.Folders(), opened.Folder(), staging->Root(), folderNumber, copyMark);
    try {
      MarkStagedCopyForSwap(staging->Copy(), copyMark);
      for (UnconvertedJob& job : report.JobsSetAside) {
        job.KeptIn = record.KeepJobAside(dataVersion, folderName, job);
        if (system) {
          // The note kept with the job names its files by their paths, not
          // through this run's descriptors.
          job.Reason = named(job.Reason);
          WriteJobSetAsideNote(dataRoot, job.KeptIn, dataVersion, folderName, folderNumber, job);
        }
        report.Messages.push_back(JobSetAsideText(job, folderName));
      }
    } catch (const KvFolderMovedError& e) {
      throw stopped(e, named(record.LeftText()));
    }
    PassHoldFence(fence, FencedStep::Rename);
    MoveStagedCopyBesideFolder(dataRoot, folderNumber, staging->Root());
    // The last probe before the swap: a job opened from here on sees this
    // lock held and lets its own go (store/job_locks.h).
    try {
      if (AnyJobHeldInFolderRemovingFreeLocks(opened.Folder()))
        throw KvError("This Job could not be accessed.  It is probably being used by another network user.");
    } catch (const KvFolderMovedError& e) {
      // What the upgrade made beside the folder stays, for the next upgrade
      // or opening to remove: its names may now lead elsewhere too.
      throw KvFolderMovedError(opened.StoppedText(e.what(), "upgrade", true));
    }
    // The last look before the swap: a hold lost by now stops the upgrade
    // with the folder as it was, and what it made beside the folder is left
    // as a killed upgrade's, for whoever opens a job of the folder next.
    if (!holdStands()) throw KvError(FolderHoldLostText(FolderRun::Upgrade, live));
    oldFolder = FolderStatus(opened.Folders(), live);
    converted = FolderStatus(opened.Folders(), upgraded);
    placed = HoldCopyBesideFolder(opened.Folders(), upgraded);
    swapping = true;
    old = SwapInUpgradedFolder(dataRoot, folderNumber, copyMark, fence);
  } catch (const std::exception& e) {
    if (!swapping && dynamic_cast<const KvFolderMovedError*>(&e) != nullptr) throw;
    // The swap may have been made before a look at it failed: what the names
    // hold decides whether the upgrade is done.
    SwapLook look;
    look.State = SwapState::NotMade;
    if (swapping) look = LookAfterFailedSwap(dataRoot, folderNumber, oldFolder, converted, "converted");
    if (look.State == SwapState::NotMade) {
      // The folder as it was, and nothing of this attempt beside it, while
      // the hold stands: lost, what lies there may be another run's by now.
      try {
        if (holdStands()) {
          // Before the staging root, which holds the record of them.
          RemoveJobsSetAsideByUnfinishedUpgrade(dataRoot, folderNumber);
          // Only what this run made, through the folders as it opened them.
          if (staging) {
            DeleteFolderThisRunMade(opened.Folders(), FileNameOfPath(stagingRoot), staging->Root());
            DeleteFolderThisRunMade(opened.Folders(), FileNameOfPath(upgraded), staging->Copy());
          }
          EndFolderSwap(dataRoot, folderNumber);
        }
      } catch (const std::exception&) {
        // RecoverInterruptedFolderUpgrade puts it right on the next attempt.
      }
      throw;
    }
    if (look.State != SwapState::Made)
      throw FolderUpgradeUnsettled(std::string(e.what()) + DoubleLineBreak + look.Problem, report);
    old = look.OldCopy;
  }
  // What this upgrade made beside the folder, when it stays there for a
  // name that leads elsewhere by now.
  std::string stagingLeft;
  // The converted folder is in place; what cannot be removed now, the next
  // opening or upgrade removes, and so it does all of it when the hold was
  // lost meanwhile. The record of the jobs set aside goes first: once the
  // folder's mark is gone, nothing would show them to be the only copy.
  const auto endSwap = [&] {
    bool held = false;
    try {
      held = holdStands();
    } catch (const std::exception&) {
    }
    if (!held) {
      report.Messages.push_back(HoldLostAfterSwapText(FolderRun::Upgrade, old));
      return;
    }
    try {
      DeleteJobsSetAsideRecord(staging->Root(), folderNumber);
    } catch (const KvFolderMovedError& e) {
      // Nothing more is done, as when the record cannot be deleted: the
      // folder in place keeps the mark by which the record's jobs are known
      // for the only copies.
      report.Messages.push_back(
          named(std::string(e.what()) +
                "  This upgrade stopped there and deleted nothing more: the folder as it was "
                "stays at " +
                old + ", and the record of the jobs set aside in " + staging->Root().CurrentPath() + "."));
      return;
    } catch (const std::exception&) {
      return;
    }
    const std::string left = RemoveSpareFolderAfterSwap(dataRoot, folderNumber, old);
    if (!left.empty()) report.Messages.push_back(left);
    try {
      DeleteFolderThisRunMade(opened.Folders(), FileNameOfPath(stagingRoot), staging->Root());
    } catch (const KvFolderMovedError& e) {
      stagingLeft =
          named(std::string(e.what()) + "  " + StagingLeftText(FolderRun::Upgrade, staging->Root()));
    } catch (const std::exception&) {
    }
  };
  endSwap();
  // The last look, once the swap's record is gone: the folder at its name
  // may by now be another's, which this upgrade never changed.
  if (const std::string moved = FolderLeftItsNameAfterSwap(FolderRun::Upgrade, opened, converted, placed);
      !moved.empty())
    throw FolderUpgradeLeftItsName(
        named(moved) + (stagingLeft.empty() ? std::string() : DoubleLineBreak + stagingLeft), report);
  if (!stagingLeft.empty()) report.Messages.push_back(stagingLeft);
  return report;
}

// The same, telling where staging folders of other users were moved aside
// however the upgrade ends: first among the report's messages when it
// returns or leaves the swap unsettled, after the failure's own text when
// it raises.
FolderUpgradeReport UpgradeTellingWhatWasSetAside(int dataVersion, const std::string& dataRoot,
                                                  const OpenedFolder* system, int folderNumber,
                                                  const std::string& folderName,
                                                  const FolderUpgradeControl& control) {
  std::string setAside;
  std::string lockLeft;
  try {
    FolderUpgradeReport report = UpgradeFolderFrom(dataVersion, dataRoot, system, folderNumber, folderName,
                                                   control, setAside, lockLeft);
    if (!lockLeft.empty()) report.Messages.push_back(lockLeft);
    return report;
  } catch (const FolderUpgradeUnsettled&) {
    throw;
  } catch (const FolderUpgradeLeftItsName&) {
    throw;
  } catch (KvError& e) {
    for (const std::string* told : {&setAside, &lockLeft})
      if (!told->empty()) e.SetMessage(e.Message() + DoubleLineBreak + *told);
    throw;
  }
}

}  // namespace

FolderUpgradeReport UpgradeFolder(int dataVersion, const std::string& dataRoot, int folderNumber,
                                  const std::string& folderName, const FolderUpgradeControl& control) {
  return UpgradeTellingWhatWasSetAside(dataVersion, dataRoot, nullptr, folderNumber, folderName, control);
}

FolderUpgradeReport UpgradeFolder(int dataVersion, const OpenedFolder& system, int folderNumber,
                                  const std::string& folderName, const FolderUpgradeControl& control) {
  // What the run reached through the system folder, the user is told by its
  // name.
  const auto named = [&system](FolderUpgradeReport report) {
    for (std::string& message : report.Messages) message = system.NamedByPath(message);
    for (UnconvertedJob& job : report.JobsSetAside) {
      job.KeptIn = system.NamedByPath(job.KeptIn);
      job.Reason = system.NamedByPath(job.Reason);
    }
    return report;
  };
  try {
    return named(UpgradeTellingWhatWasSetAside(dataVersion, system.PathThroughIt(), &system, folderNumber,
                                               folderName, control));
  } catch (const FolderUpgradeUnsettled& e) {
    throw FolderUpgradeUnsettled(system.NamedByPath(e.Message()), named(e.Report()));
  } catch (const FolderUpgradeLeftItsName& e) {
    throw FolderUpgradeLeftItsName(system.NamedByPath(e.Message()), named(e.Report()));
  } catch (KvError& e) {
    e.SetMessage(system.NamedByPath(e.Message()));
    throw;
  }
}

}  // namespace kv
