#pragma once
// Opening and creating a job for one of the open job's slots: the checks an
// existing job must pass and its lock, entering a new job in its folder's
// list, clearing what an earlier job of that list slot left behind, and
// filling the open job's slot with the job and its lock. The Open Job dialog
// asks the user and shows the answers; these routines do the work.
//
// A refusal comes back as a TJobRefusal carrying the text for the user;
// LockJob has already told the user when a lock cannot be had. File
// failures raise KvError as the file layer does.
#include <functional>
#include <string>

#include "files/file_variable.h"
#include "hold/lock_file_hold.h"
#include "store/job_lists.h"
#include "store/open_job.h"

namespace kv {

// A folder's job list held open from the moment it is read until the job
// named in it is found, refused or entered, so no other user changes it
// meanwhile. Closed on every path out.
class HeldJobList {
 public:
  HeldJobList() : file_(FileKind::Untyped) {}
  ~HeldJobList();
  HeldJobList(const HeldJobList&) = delete;
  HeldJobList& operator=(const HeldJobList&) = delete;
  FileVariable& File() { return file_; }
  void Close();

 private:
  FileVariable file_;
};

// What the caller asks of the job the user names.
struct TJobChoiceRules {
  bool MustCreateNewJob = false;
  bool MustSelectFeetInchesOrJustInchesJob = false;
  bool MustSelectMetricJob = false;
};

enum class TJobRefusalKind {
  None,
  Message,     // Message says why
  InUse,       // another user has the job open (ShowJobInUseMessage)
  NotLocked,   // the lock could not be had; LockJob told the user
  NoFreeSlot,  // the folder holds the most jobs it may
};

struct TJobRefusal {
  TJobRefusalKind Kind = TJobRefusalKind::None;
  std::string Message;
  bool Refused() const { return Kind != TJobRefusalKind::None; }
};

// Reads the folder's job list for the Open Job dialog (ReadJobDirectory, the
// same codes). A restore or an upgrade that swaps the folder holds its
// restore lock: meanwhile the folder may be missing for a moment, or the
// claim of a rename may stand at its name (a file system without rename
// flags: NFS, SMB, FUSE), and a list that cannot be read then is in use
// (kFileOpenInUse), as it is while the restore holds it. A list that cannot
// be read while nobody holds the folder may be what a killed restore or
// upgrade left: that is put right as LockJob does (RemoveAbandonedFolderRestore,
// whose failure to settle it raises) and the list read once more, before a
// failure is answered.
int ReadJobListForOpening(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                          int& usedCount, int& freeCount, bool keepOpen);

// Checks that the listed job jobNumber of the folder may be opened under the
// rules (it is neither open in slot 1 or 2 of openJob nor held by another
// user, and its dimension system suits), then takes its lock into lock. The
// job's files are read only once its lock is held, which keeps out every
// restore and upgrade of the folder: one that swaps the folder meanwhile
// makes LockJob answer with the in-use message (NotLocked), on every file
// system. A refusal after the lock lets it go. mark receives what the hold
// is known by (LockJob), for the slot the job goes into (FillJobSlot).
TJobRefusal OpenExistingJob(const OpenJob& openJob, int folderNumber, int jobNumber,
                            const TJobChoiceRules& rules, FileVariable& lock, HeldLockFileMark& mark);

// Creates a new job named name in the first free slot of the folder's job
// list (read into jobs and held in heldJobList). The slot's lock is taken
// into lock first, before anybody else can see the job (a lock file an
// earlier job of the slot left is free); then chooseDimensionSystem gives
// the job's dimension system ('E', 'I' or 'M'), the slot is cleared of what
// an earlier job left and given the new job's files, and only then is the
// name entered in the list, written back still held. A run that ends
// anywhere before that write leaves the name out of the list, so no listed
// job ever lacks its files. jobNumber is the new job's slot, mark what its
// hold is known by (LockJob). Refused, with nothing written, when the list
// is full or the lock cannot be had.
TJobRefusal EnterNewJob(const std::string& dataRoot, HeldJobList& heldJobList, TJobList& jobs,
                        int folderNumber, const std::string& name,
                        const std::function<char()>& chooseDimensionSystem, FileVariable& lock,
                        HeldLockFileMark& mark, int& jobNumber);

// Deletes whatever an earlier job of the slot left behind (items, sorted
// files, nesting results, settings, history) and writes the new job's empty
// type-presence file in its dimension system ('E', 'I' or 'M').
void PrepareNewJobFiles(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem);

// The job's dimension system as its type-presence file names it.
char JobDimensionSystemOf(const OpenJob& openJob, int slot);

// Puts the job into the slot (kOpenJobSlot..kSupplierStockSlot) of openJob,
// releasing the job the slot held, and hands it lock with the mark its
// taker read (LockJob). For the open job's slot the folder becomes the
// current directory. Returns the filled slot.
const TFolderAndJobCombo& FillJobSlot(OpenJob& openJob, int slot, const std::string& folderName,
                                      int folderNumber, const std::string& jobName, int jobNumber,
                                      FileVariable&& lock, const HeldLockFileMark& mark);

// Reads the piece-mark scheme of slot 1 into openJob.Shipping. A KvError
// leaves the scheme in effect as it was.
void LoadPieceMarkScheme(OpenJob& openJob);

}  // namespace kv
