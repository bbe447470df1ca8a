#pragma once
// The small files that describe a job, and the copying and deleting of all
// of a job's files. Every file lies in the job's folder directory and carries
// the job's suffix (_0012); their names are built in job_paths.h.
//
// Type-presence file (Types_0012): 25 bytes, the dimension system ('E', 'I'
// or 'M') and then '1' or '0' for each material type 1..24.
// Entry-order file (Unsort_0012): one byte per line of the job, in list
// order, the line's material type; a job without lines has none.
// Piece-total file (ItmQuan_0012): 23 little-endian signed 32-bit totals, by
// type 1..23; its presence marks the job as sorted.
// Default-sequence file (Sequence._0012): one text line, the four characters
// of the default sequence; it exists only while that is not all blanks.
//
// Writers replace a file whole and crash-safe: a crash leaves the old file or
// the new one. Callers hold the job's lock.
#include <array>
#include <cstdint>
#include <string>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "store/job_lists.h"
#include "store/opened_job_folder.h"
#include "store/store_types.h"

namespace kv {

constexpr int kJobTypesFileSize = 1 + kMaterialTypeCount;
constexpr int kTypesWithPieceTotals = 23;
// Piece totals by material type 1..23; element 0 is unused.
using TPieceTotals = std::array<std::int32_t, kTypesWithPieceTotals + 1>;

// Processing states of a job.
constexpr int kJobNotProcessed = 0;
constexpr int kJobSorted = 1;
constexpr int kJobNested = 2;

// The 25 bytes of a type-presence file.
std::string JobTypesFileBytes(char dimensionSystem, const TTypesPresent& typesPresent);

// Each read below reads the job's file through the job's folder opened for
// it (OpenedJobFolder), never by a path made from its name: a member's link
// at the folder's name, or at a name on the way, raises KvFolderMovedError,
// naming the folder, and nothing of theirs is read as the job's. A run that
// reads several of the job's files passes the folder it opened once.
//
// Raise the file layer's failure for a missing or short file.
void ReadJobTypes(const OpenedJobFolder& folder, int jobNumber, char& dimensionSystem,
                  TTypesPresent& typesPresent);
void ReadJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char& dimensionSystem,
                  TTypesPresent& typesPresent);
void WriteJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem,
                   const TTypesPresent& typesPresent);
// A new job: no type present.
void WriteEmptyJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem);
char ReadJobDimensionSystem(const std::string& dataRoot, int folderNumber, int jobNumber);

// The whole entry-order file. Raises KvError for a file that cannot be a job's
// (a byte that is no material type, more lines than a job can hold), so no
// caller indexes with a damaged byte.
void ReadUnsortFile(const OpenedJobFolder& folder, int jobNumber, std::string& bytes);
void ReadUnsortFile(const std::string& dataRoot, int folderNumber, int jobNumber, std::string& bytes);
void WriteUnsortFile(const std::string& dataRoot, int folderNumber, int jobNumber, const std::string& bytes);
// Empty when the bytes can be a job's entry order, else what is wrong.
std::string UnsortBytesProblem(const std::string& bytes);

// The 92 bytes of a piece-total file.
std::string ItemQuantitiesFileBytes(const TPieceTotals& totals);
void WriteItemQuantities(const std::string& folderDirectory, const std::string& jobSuffix,
                         const TPieceTotals& totals);
void ReadItemQuantities(const std::string& folderDirectory, const std::string& jobSuffix,
                        TPieceTotals& totals);

// All blanks removes the job's file.
void WriteDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                          const sequence_type& sequence);
// Four blanks when the job has no file (or no folder). Read through the
// job's folder opened for it, as the deletes below.
void ReadDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                         sequence_type& sequence);

// kJobNested when a nesting result exists, else kJobSorted when the piece
// totals exist, else kJobNotProcessed.
int GetJobProcessingState(const std::string& dataRoot, int folderNumber, int jobNumber);

// Copies every file of the source job that exists to the target job (the
// production-control history only with includeHistory), then its settings
// files. An existing target file is replaced. A failure stops the copy there.
// Each file is read and written through the source's and the target's
// folders opened for the copy (OpenedJobFolder), never by a path made from
// their names; KvFolderMovedError, naming the folder, when one cannot be
// opened so, and when the target's names no longer lead to it before a
// file is copied or once all are (nothing is written outside it).
void CopyJobFiles(const std::string& dataRoot, int sourceFolder, int sourceJob, int targetFolder,
                  int targetJob, bool includeHistory);
// Default sequence, function-key texts, printout options, default grades,
// piece-mark scheme, shearing thresholds, extended estimating values,
// buy-list options, length-nesting values, plate-nesting stock plates.
void CopyJobSettingsFiles(const std::string& dataRoot, int sourceFolder, int sourceJob, int targetFolder,
                          int targetJob);

// Each deletes the named files where present, in the job's folder opened
// for it (OpenJobFolderWherePresent: nothing where no folder stands at its
// name), never by a path made from its name; raised as for the copy when
// the folder cannot be opened so, or is no longer at its name before a file
// is deleted or once all are.
// The 24 item files, the type-presence and entry-order files (and what an
// interrupted save left of them).
void DeleteJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber);
// The sorted item files of types 1..23 and the piece totals.
void DeleteJobSortedFiles(const std::string& dataRoot, int folderNumber, int jobNumber);
// The length-nesting and plate-nesting results.
void DeleteJobNestingResults(const std::string& dataRoot, int folderNumber, int jobNumber);
// The settings files and the production-control history.
void DeleteJobSettingsFiles(const std::string& dataRoot, int folderNumber, int jobNumber);

// Deletes every file of the job that the four above delete, and what saves
// of it cut short left, in its folder as opened: each by its name relative
// to the folder's descriptor, a link at a name deleted, never followed.
// Before each delete the folder is asked whether its name still names it:
// when not, KvFolderMovedError, and nothing more is deleted. A file another
// open holds is waited for, then raised. The caller holds the folder's job
// list, and no program has the job open: one listing of the folder then
// shows which of its files are there.
void DeleteJobFilesIn(const OpenedFolder& folder, int jobNumber);

// Removes the job from its folder's list through the caller's list file
// (held open by the caller when alreadyOpen), then deletes all its files
// under dataRoot, keeping the list held until they are gone (closed at the
// end with closeAfter). Returns the list's open code; when it is not 0 the
// job is still listed and no file is deleted.
int DeleteJob(const std::string& dataRoot, FileVariable& jobListFile, int folderNumber, TJobList& jobs,
              int jobNumber, bool alreadyOpen, bool closeAfter);

}  // namespace kv
