#include "store/job_opening.h"

#include <utility>

#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"

namespace kv {
namespace {

bool SameJob(const TFolderAndJobCombo& record, int folder, int job) {
  return record.Folder.Index == folder && record.Job.Index == job;
}

TJobRefusal Refusal(TJobRefusalKind kind, std::string message = {}) { return {kind, std::move(message)}; }

// Whether another user holds the job's lock. While a restore or an upgrade
// swaps the folder, the folder may be missing or a claim that nobody may
// look into may stand at its name: a probe that fails then is no answer,
// and LockJob, which waits for the swap, answers instead. When the folder's
// lock cannot be asked either (a place that does not answer), the look at
// the job's own lock is told: it names the job's lock and why.
bool JobIsLockedUnlessSwapped(const std::string& dataRoot, int folderNumber, int jobNumber) {
  try {
    return JobIsLocked(dataRoot, folderNumber, jobNumber);
  } catch (const KvError&) {
    bool swapping = false;
    try {
      swapping = FolderRestoreLockHeld(dataRoot, folderNumber);
    } catch (const KvError&) {
    }
    if (!swapping) throw;
    return false;
  }
}

}  // namespace

HeldJobList::~HeldJobList() {
  if (file_.IsOpen()) CloseFileIgnoringErrors(file_);
}

void HeldJobList::Close() {
  if (file_.IsOpen()) CloseFileWithRetries(file_);
}

TJobRefusal OpenExistingJob(const OpenJob& openJob, int folderNumber, int jobNumber,
                            const TJobChoiceRules& rules, FileVariable& lock, HeldLockFileMark& mark) {
  if (SameJob(openJob.Slot(kOpenJobSlot), folderNumber, jobNumber))
    return Refusal(TJobRefusalKind::Message, "This is already open as the main job.");
  if (SameJob(openJob.Slot(kSecondJobSlot), folderNumber, jobNumber))
    return Refusal(TJobRefusalKind::Message, "You have selected a Job that is already open." + LineBreak +
                                                 "It is not the main job that is currently active, " +
                                                 "but perhaps has already been selected as the source of " +
                                                 "inventory for nesting.");
  if (rules.MustCreateNewJob)
    return Refusal(TJobRefusalKind::Message,
                   "This function requires that you create a new job rather than open an existing one.  You "
                   "can create a new job by typing a job name that is not already listed.");
  if (JobIsLockedUnlessSwapped(openJob.RootDir, folderNumber, jobNumber))
    return Refusal(TJobRefusalKind::InUse);
  if (!LockJob(openJob.RootDir, folderNumber, jobNumber, lock, mark))
    return Refusal(TJobRefusalKind::NotLocked);
  // Held, the job's files stay where they are: no swap of the folder begins.
  TFolderAndJobCombo held;
  held.Folder.Index = folderNumber;
  held.Job.Index = jobNumber;
  char dimension = 0;
  try {
    dimension = ReadJobDimensionSystem(openJob.RootDir, folderNumber, jobNumber);
  } catch (...) {
    UnlockJob(held, lock);
    throw;
  }
  std::string refused;
  if (dimension != 'E' && dimension != 'I' && rules.MustSelectFeetInchesOrJustInchesJob)
    refused =
        "This operation requires a job which has dimensions expressed in Feet and Inches or just "
        "Inches.  Metric jobs are not acceptable.";
  else if (dimension != 'M' && rules.MustSelectMetricJob)
    refused =
        "This operation requires a Metric job which has dimensions expressed in millimeters.  Jobs "
        "using Feet and Inches or just Inches are not acceptable.";
  if (refused.empty()) return {};
  UnlockJob(held, lock);
  return Refusal(TJobRefusalKind::Message, refused);
}

namespace {

// One read of the list. A failure while a restore or upgrade holds the
// folder is in use; any other raises (a KvError) or comes back as its code.
int ReadListUnlessSwapped(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                          int& usedCount, int& freeCount, bool keepOpen) {
  int code = kFileOpenError;
  try {
    code = ReadJobDirectory(file, dataRoot, folderNumber, jobs, usedCount, freeCount, keepOpen);
  } catch (const KvError&) {
    if (!FolderRestoreLockHeld(dataRoot, folderNumber)) throw;
    return kFileOpenInUse;
  }
  if (code == kFileOpenDone || code == kFileOpenInUse) return code;
  return FolderRestoreLockHeld(dataRoot, folderNumber) ? kFileOpenInUse : code;
}

}  // namespace

int ReadJobListForOpening(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                          int& usedCount, int& freeCount, bool keepOpen) {
  try {
    const int code =
        ReadListUnlessSwapped(file, dataRoot, folderNumber, jobs, usedCount, freeCount, keepOpen);
    if (code == kFileOpenDone || code == kFileOpenInUse) return code;
  } catch (const KvError&) {
  }
  // A restore or upgrade killed in its swap may have left the folder's name
  // empty or claimed, its jobs whole beside it: that is put right first, as
  // an opening of a job does (one that cannot be settled raises, saying
  // why), and only what the list then answers is told.
  RemoveAbandonedFolderRestore(dataRoot, folderNumber);
  return ReadListUnlessSwapped(file, dataRoot, folderNumber, jobs, usedCount, freeCount, keepOpen);
}

TJobRefusal EnterNewJob(const std::string& dataRoot, HeldJobList& heldJobList, TJobList& jobs,
                        int folderNumber, const std::string& name,
                        const std::function<char()>& chooseDimensionSystem, FileVariable& lock,
                        HeldLockFileMark& mark, int& jobNumber) {
  jobNumber = 0;
  int freeSlot = 0;
  for (int slot = 1; slot <= kListSlotCount && freeSlot == 0; ++slot) {
    if (jobs[static_cast<std::size_t>(slot - 1)].Name.empty()) freeSlot = slot;
  }
  if (freeSlot == 0) return Refusal(TJobRefusalKind::NoFreeSlot);
  if (!LockJob(dataRoot, folderNumber, freeSlot, lock, mark)) return Refusal(TJobRefusalKind::NotLocked);
  // The files first, the name last: a job listed before its files exist
  // could be neither opened nor deleted after a crash in between.
  PrepareNewJobFiles(dataRoot, folderNumber, freeSlot, chooseDimensionSystem());
  TJob& job = jobs[static_cast<std::size_t>(freeSlot - 1)];
  job.Name = name;
  job.Index = freeSlot;
  job.FilenameSuffix = GetJobFileSuffix(freeSlot);
  WriteJobDirectory(heldJobList.File(), jobs, dataRoot, folderNumber, true, true);
  jobNumber = freeSlot;
  return {};
}

void PrepareNewJobFiles(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem) {
  DeleteJobMaterialFiles(dataRoot, folderNumber, jobNumber);
  DeleteJobSortedFiles(dataRoot, folderNumber, jobNumber);
  DeleteJobNestingResults(dataRoot, folderNumber, jobNumber);
  DeleteJobSettingsFiles(dataRoot, folderNumber, jobNumber);
  WriteEmptyJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem);
}

char JobDimensionSystemOf(const OpenJob& openJob, int slot) {
  const TFolderAndJobCombo& job = openJob.Slot(slot);
  return ReadJobDimensionSystem(openJob.RootDir, job.Folder.Index, job.Job.Index);
}

const TFolderAndJobCombo& FillJobSlot(OpenJob& openJob, int slot, const std::string& folderName,
                                      int folderNumber, const std::string& jobName, int jobNumber,
                                      FileVariable&& lock, const HeldLockFileMark& mark) {
  const auto index = static_cast<std::size_t>(slot);
  TFolderAndJobCombo& record = openJob.FolderAndJobSlots[index];
  UnlockJob(record, openJob.JobLockFiles[index]);
  record.Folder.Name = folderName;
  record.Folder.Index = folderNumber;
  record.Folder.WorkingDirectory = GetFolderDirectory(openJob.RootDir, folderNumber);
  record.Job.Name = jobName;
  record.Job.Index = jobNumber;
  record.Job.FilenameSuffix = GetJobFileSuffix(jobNumber);
  openJob.JobLockFiles[index] = std::move(lock);
  openJob.JobLockMarks[index] = mark;
  if (slot == kOpenJobSlot) EnterFolderDirectory(record.Folder);
  return record;
}

void LoadPieceMarkScheme(OpenJob& openJob) {
  const TFolderAndJobCombo& main = openJob.Slot(kOpenJobSlot);
  openJob.Shipping.JobUsesNormalPieceMarkScheme =
      ReadPieceMarkScheme(openJob.RootDir, main.Folder.Index, main.Job.Index);
}

}  // namespace kv
