#pragma once
// The default grade of each material type 1..23, which a new line of that
// type takes. A job keeps its own in Grades_0012.Def; jobs without one use the
// system-wide Grades.Def at the data root, and without that the built-in table.
//
// Both files are 345 bytes, no header: for each type 1..23 in order, the
// prefix as one byte (blank for none), the grade number big-endian in two
// bytes, and the suffix in 12 blank-padded bytes.
#include <string>

#include "store/store_types.h"

namespace kv {

constexpr int kDefaultGradeEntryBytes = 15;
constexpr int kDefaultGradesFileBytes = kTypesWithDefaultGrade * kDefaultGradeEntryBytes;

// The job's grades file, or the system-wide one with toDefaultFile. A crash
// leaves the old file or the new one. A grade outside 0..65535 is refused
// (KvError) before anything is written.
void WriteDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber, bool toDefaultFile,
                        const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                        const TDefaultGradeSuffixList& suffixes);

// The 345 bytes of a grades file holding these tables; a grade outside
// 0..65535 is refused (KvError).
std::string EncodeDefaultGrades(const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                                const TDefaultGradeSuffixList& suffixes);

// found is false, and nothing read, when that file does not exist. A file
// shorter than 345 bytes raises the file layer's failure at once; the
// entries before the missing bytes are in the arrays. The job's file is read
// through its folder opened beneath the data tree (none found where nothing
// stands at the folder's name): KvFolderMovedError, naming the folder, when a
// link or a file stands at a name on the way.
void ReadDefaultGradesFile(const std::string& dataRoot, int folderNumber, int jobNumber, bool fromDefaultFile,
                           bool& found, TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                           TDefaultGradeSuffixList& suffixes);

void SetBuiltInDefaultGrades(TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                             TDefaultGradeSuffixList& suffixes);

// The job's file, else the system-wide file, else the built-in table. A job
// with a file of its own never looks at the system-wide one.
void LoadDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber,
                       TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                       TDefaultGradeSuffixList& suffixes);

}  // namespace kv
