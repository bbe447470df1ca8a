#pragma once
// Saving and loading a job's lines through its entry-order, type-presence and
// item files, as one change. A save first writes every new file under a
// staging name, then records in a journal which files replace which and
// which are removed, and only then makes those changes; the journal goes
// last. A crash or failure before the journal exists leaves the old job; one
// after it leaves a journal that the next holder of the job's lock carries
// out (LockJob, a load or a save do so), giving the new job. Either way the
// job reads whole, never half old and half new. The files themselves are
// byte for byte as the item codec and job_files.h describe them.
//
// Each step is seen done before the next: a file put in place must hold its
// staged copy (same device, inode and size) and a removed one must be gone,
// and the journal goes only after all of them. "No such file" is the only
// answer taken as absent; a failure to look (EIO, ESTALE) is retried like
// any file operation, then raised with the journal left in place.
//
// Syncs: each staged copy is flushed to the disk once, after all of them are
// written (the disk takes their data together); the folder is flushed once
// when all are staged (before the journal names them), once with the
// journal, and once when the journal is carried out (before it goes).
//
// On disk, beside the job's files in its folder: <file>.Sav, the staged copy
// of each file a save writes; SaveJrnl_NNNN, the journal ("Kelvatro job save",
// then one "R <file>" line per file replaced by its staged copy and one
// "D <file>" line per file removed, then "End", CRLF lines); and the
// temporary files of their crash-safe saves (atomic_file_save.h).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/opened_folder.h"
#include "hold/hold_deadline.h"
#include "store/opened_job_folder.h"
#include "store/store_types.h"

namespace kv {

enum class JobFilesPhase {
  EntryOrder,  // the lines' types are being collected (save)
  Items,       // the lines are being written or read
};

// Called every 25 lines and at the end of a phase, with the lines done so far.
using JobFilesProgress = std::function<void(JobFilesPhase phase, int linesDone, int lineCount)>;

// Writes lines 1..lineCount of lines (elements 0..lineCount-1) as the job's
// files. typesPresentAtLastWrite holds the types the job had when it was last
// read or written, and receives the types it has now; item files of types
// that vanished are removed. Only the item files of types set in
// typesToRewrite are written (the entry-order and type-presence files always
// are); the caller may leave a type out only when none of its lines changed.
// The sorted files and piece totals of a sorted or nested job, and the
// nesting results of a nested one, are removed: the lines changed. Pads each
// line's Sequence in place to four characters, as the item codec does.
// Raises KvError, changing no file, for a line that the item record cannot
// hold or more lines than a job may have; raises the file layer's failures.
// Every file is written, renamed, removed and flushed through the job's
// folder as opened once for the save (OpenedJobFolder), never by a path made
// from its name. KvFolderMovedError, naming the folder, when it cannot be
// opened so, and when the names no longer lead to it once everything is
// staged (nothing of the job changes then) or once the save is carried out
// (the new job then stands in the folder as opened, wherever it went).
// fence (hold_deadline.h), the job's hold, is passed before each file is
// written and before each rename and removal: where it raises, the save
// stops as for a failure at that step (before the journal the job stays as
// it was, and what was staged goes; after it, the journal stays).
void SaveJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem,
                          TMaterialList& lines, int lineCount, TTypesPresent& typesPresentAtLastWrite,
                          const TTypesPresent& typesToRewrite, const JobFilesProgress& progress = {},
                          const HoldFence& fence = {});

// Any other change of a job's files made as one, with the same staging and
// journal: each file of replaced takes its new content (created when it was
// missing), each file of removed goes where present. Every path must be one
// of the files a save may touch (item, sorted item, piece-total, nesting
// result, type-presence and entry-order files of this job, and its
// production-control history); any other raises
// KvError before anything is written. Raises the file layer's failures; up to
// the journal the job stays as it was. The folder is opened and asked as
// for SaveJobMaterialFiles, and fenced as it is.
struct TJobFilesChange {
  std::vector<std::pair<std::string, std::string>> Replaced;  // path, whole new content
  std::vector<std::string> Removed;
};
void ApplyJobFilesChange(const std::string& dataRoot, int folderNumber, int jobNumber, TJobFilesChange change,
                         const HoldFence& fence = {});

// Reads the job's lines in entry order into lines (resized to the count) and
// the number of lines of each type into lineCounts. A job without an
// entry-order file has no lines. A record that cannot be read becomes the
// placeholder line with the remark "*** DATA READ ERROR! ***"; the first such
// record of an item file is reported in an error dialog, and the lines after
// it in that file, which can no longer be found, become placeholders too. An
// item file too short to hold its count is reported in the count reader's
// words (store/item_file_count.h), and all its lines become placeholders.
// Raises KvError for a damaged entry-order file.
void LoadJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber, TMaterialList& lines,
                          int& lineCount, TMaterialLineCount& lineCounts,
                          const JobFilesProgress& progress = {});

// Carries out the journal of a save that was cut short, when there is one,
// and then removes what saves cut short left behind, as
// RemoveAbandonedJobSaveFiles. Returns true when a journal was carried out.
// The caller holds the job's lock. Raises KvError for a journal that is
// damaged (it is left in place), and the file layer's failures. The job's
// folder is opened beneath the data tree for it (OpenedJobFolder), or given
// as opened: a folder that cannot be opened so raises.
bool CompleteInterruptedJobSave(const std::string& dataRoot, int folderNumber, int jobNumber);
bool CompleteInterruptedJobSave(const OpenedJobFolder& folder, int jobNumber);

// Removes the staged copies and the temporary files (of the staged copies
// and of the journal) that saves cut short left behind, when no journal is
// left that needs them; for opening a job, after CompleteInterruptedJobSave.
// The caller holds the job's lock, so they belong to no save in progress. A
// file that cannot be removed stays for the next time: nothing is raised.
void RemoveAbandonedJobSaveFiles(const OpenedJobFolder& folder, int jobNumber);
// The same in the job's folder opened for it; a folder that cannot be
// opened is left as it is.
void RemoveAbandonedJobSaveFiles(const std::string& dataRoot, int folderNumber, int jobNumber);

// Removes the journal, staged copies and their temporary files without
// carrying anything out (the job's files are being deleted), in the job's
// folder opened for it (OpenJobFolderWherePresent: nothing where no folder
// stands at its name), as DiscardJobSaveLeftoversIn.
void DiscardJobSaveLeftovers(const std::string& dataRoot, int folderNumber, int jobNumber);
// The same in the job's folder as opened, each file by its name relative
// to the folder's descriptor; before each delete the folder is asked
// whether its name still names it (KvFolderMovedError when not).
void DiscardJobSaveLeftoversIn(const OpenedFolder& folder, int jobNumber);
// The same in the job's folder as opened, telling a folder that left its
// name as the job's (JobFolderMovedText).
void DiscardJobSaveLeftovers(const OpenedJobFolder& folder, int jobNumber);

// The names, in the job's folder, of every file a save of the job may put in
// place, remove or stage, and of its journal (the last of them). A save
// changes the job's files only while its journal is there, and only by
// renaming staged copies over these names and removing them.
std::vector<std::string> JobSaveFileNames(int jobNumber);

// Test seam: called at each step of a save ("staged", "journal", "replaced
// <file>", "removed <file>", "names looked at" as the save begins its last
// look at whether the folder's names still lead to it, "done"), so a test can
// end the process at any of them as a crash would.
void SetJobSaveStepHook(std::function<void(const std::string& step)> hook);

}  // namespace kv
