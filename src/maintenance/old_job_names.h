#pragma once
// Job files and job lists of versions up to 14.1. Those versions named a
// job's files by one character standing for the job number in place of
// today's suffix ("WwC" for job 3, today "Ww_0003"), and kept the jobs of a
// folder in a Directry of 46 (up to 10.1) or 52 (11.0 to 14.1) names of
// exactly 40 blank-padded bytes, name k for job k, blanks for a free slot.
// Versions up to 12.4 numbered 20 material types; their item-file codes are
// those of the 24-type numbering, so a file keeps its name when its type
// number changes.
#include <string>
#include <vector>

#include "store/job_lists.h"

namespace kv {

constexpr int kOldJobNameBytes = 40;
// The oldest data version the upgrade converts.
constexpr int kFirstOldVersion = 80;

// 46 for versions up to 10.1, 52 up to 14.1, 9999 from 14.2 on.
int JobSlotsOfDataVersion(int dataVersion);

// "A".."Z" for jobs 1..26, "0".."9" for 27..36, then ~ ^ & ` @ _ ! { ' } # $ % ( ) -
// for 37..52; "X" for any other number.
char JobNumberToFileCharacter(int jobNumber);

// The old name of a current job file: the first job suffix in the file's own
// name (never in the folders above it) replaced by the job character.
std::string OldStyleJobFileName(const std::string& currentName, int jobNumber);

// Item files by type number of either numbering (up to 12.4: 20 types,
// 16 Tr, 17 Pp, 18 Rr, 19 Rb, 20 Sb; from 12.5 the current 24).
std::string GetItemFileNameWith20Types(int materialType, const std::string& dataRoot, int folderNumber,
                                       int jobNumber);
std::string GetItemFileNameWith24Types(int materialType, const std::string& dataRoot, int folderNumber,
                                       int jobNumber);

// Every per-job file an old version may have written, by its current name, in
// the order they are renamed: the item file and sorted item file of each of
// the 24 types, piece totals, length-nesting and plate-nesting results, type
// presence, entry order, production-control history, default sequence,
// function keys, printout options, default grades, piece-mark scheme,
// extended estimating values, buy-list options, length-nesting values and
// plate-nesting values.
std::vector<std::string> JobFileNamesOfOldVersions(const std::string& dataRoot, int folderNumber,
                                                   int jobNumber);

// Renames the job files of a folder to their current names: for versions 8.0
// to 14.1 each old-named file of jobs 1..46 or 1..52 (replacing a file that
// already has the current name); for every version, a job file found only in
// another letter case gets this system's spelling, and so does Directry.
// Contents are not touched. A rename that fails raises the file layer's error.
void RenameOldJobFilesToSuffixNames(int dataVersion, const std::string& dataRoot, int folderNumber);

// Names from an old job list's bytes: n names of 40 bytes, blanks removed at
// both ends; slots past n are free. Raises KvError when the bytes are fewer
// than n x 40.
std::vector<std::string> DecodeOldJobList(const std::string& bytes, int slotCount);

// Rewrites the folder's job list of a version up to 14.1 as the current
// 9999-slot list. A name the current list cannot store (it holds the byte
// 255) leaves its slot free; such jobs are returned (job number and name) for
// the caller to set aside. A list that cannot be read (missing, shorter than
// its slots) or written raises KvError.
struct RefusedJobName {
  int JobNumber = 0;
  std::string Name;
};
std::vector<RefusedJobName> ConvertOldJobDirectoryFile(int dataVersion, const std::string& dataRoot,
                                                       int folderNumber);

}  // namespace kv
