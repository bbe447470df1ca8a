#pragma once
// The restore of one folder of the data tree from a folder backup
// (folder_backup.h) of this or an older version. The archive's data version
// comes from its file name alone ("Oru171.MORVANE" in any letter case is
// 171); versions 6.1 to 7.1 are too old, other names are no backup.
//
// The folder is replaced whole and never left half restored: the archive is
// tested, extracted into <root>/Data/Data_0007.Restoring, upgraded there when
// it is of an older version (folder_upgrade_swap.h), and only then swapped
// in for the folder, in one step where the file system can (else in two
// renames, store/folder_swap.h). Up to the swap the folder is untouched; any
// failure or a cancel leaves it as it was. A folder with a job that another
// user has open is not restored. The restored folder is flushed to the disk
// before the swap and the data folder after it; the old folder is deleted only
// then, so that a power cut leaves one of the two whole. A swap that fails is
// judged by what the names then hold: made (done), not made (the folder as it
// was), or neither seen. The restore holds the folder's restore lock
// throughout (store/folder_restore_lock.h): a second restore of the folder is
// refused, and what a killed restore left (a swap cut short, a staging
// folder, a spare copy, the lock file) is put right by whoever opens a job of
// the folder next.
//
// As with the backup, the long part (RestoreFolderFromArchive) answers with
// an outcome and shows nothing, so that it can run off the GUI thread; the
// questions before it and the messages after it are the forms'
// (maintenance/forms/folder_restore_dialogs.h).
#include <atomic>
#include <functional>
#include <string>

#include "maintenance/folder_archive.h"
#include "maintenance/folder_upgrade.h"

namespace kv {

enum class ArchiveNameVerdict { Accepted, TooOld, NotABackup, NoneChosen };

struct RecognisedArchive {
  ArchiveNameVerdict Verdict = ArchiveNameVerdict::NotABackup;
  int DataVersion = 0;
};

// fileName without its folder; an empty one means no archive was chosen.
RecognisedArchive RecogniseArchiveName(const std::string& fileName, int currentVersion);

// The error text for an archive that is not accepted; completeVersionText is
// line 2 of the version file (shown without its last character).
std::string RestoreRefusalText(ArchiveNameVerdict verdict, const std::string& completeVersionText,
                               int currentVersion);

// The question before jobs are replaced; empty for no jobs.
std::string ReplaceJobsQuestion(int jobCount, const std::string& folderName);

enum class RestorePhase { Testing, Restoring };

struct RestoreControl {
  std::function<void(RestorePhase)> PhaseChanged;
  std::function<void(double percent)> Progress;
  const std::atomic<bool>* Cancel = nullptr;
};

// Failed: the folder is as it was. PossiblyCorrupted: the restore failed
// part way through the swap or after it, and the folder may hold neither
// content whole (the details say where the two copies are). LeftItsName:
// the folder was restored, but by the restore's end another member had
// moved it, or a folder on its way, and something else stands at its name
// (the details say where the restored folder lies and what stands there).
enum class RestoreResult {
  Done,
  Cancelled,
  JobsInUse,
  OpenFailed,
  TestFailed,
  Failed,
  PossiblyCorrupted,
  LeftItsName
};

struct RestoreOutcome {
  RestoreResult Result = RestoreResult::Failed;
  // What failed, for the message; when Done, what stays beside the folder.
  // After either, however the restore ended, where it moved aside staging
  // folders of other users' runs that this user may not delete.
  std::string Details;
  FolderUpgradeReport Upgrade;  // of an older archive
};

// Replaces folder folderNumber under dataRoot with the archive's content, as
// described above. Shows nothing.
RestoreOutcome RestoreFolderFromArchive(const std::string& archivePath, int dataVersion,
                                        const std::string& dataRoot, int folderNumber,
                                        const std::string& folderName, const RestoreControl& control = {},
                                        const ArchiveLimits& limits = {});

}  // namespace kv
