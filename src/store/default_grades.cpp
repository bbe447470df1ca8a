/*
 * Turns the default grade tables into file bytes and back, and chooses which source fills them for
 * a job. The tables are three parallel arrays indexed by the material type itself, so element 0 is
 * not touched here. LoadDefaultGrades tries the job's file, then the system-wide one, then the
 * built-in table, while ReadDefaultGradesFile and WriteDefaultGrades each handle one chosen file.
 * ReadGradesFile and EncodeDefaultGrades hold the same layout from both sides and must change
 * together.
 */
#include "store/default_grades.h"

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Reads the grades file reached by path into the arrays.
void ReadGradesFile(const std::string& path, TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                    TDefaultGradeSuffixList& suffixes) {
  FileVariable file;
  AssignFile(file, path);
  {
    // The inner block ends the open mode as soon as the file is open, before anything is read.
    ScopedOpenMode mode(kOpenModeReadDenyWrite);
    // With records of one byte, the counts passed to the reads below are bytes.
    ResetWithRetries(file, 1);
  }
  try {
    for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
      const auto t = static_cast<std::size_t>(type);
      // Field by field: a file cut short keeps the entries before the gap.
      char prefix = 0;
      // Read into a local first, so a failed read leaves the array element as it was. In a file of
      // 17 bytes type 1 is complete, type 2 gets its prefix from byte 16, and the two-byte grade
      // then fails with one byte left.
      ReadRecordsOrFail(file, &prefix, 1);
      prefixes[t] = prefix;
      unsigned char grade[2] = {0, 0};
      ReadRecordsOrFail(file, grade, 2);
      // High byte first: 0x02 and 0x39 give 2 * 256 + 57 = 569. The bytes are unsigned, so values
      // from 0x80 up do not turn negative.
      grades[t] = (grade[0] << 8) | grade[1];
      std::string suffix(kGradeSuffixWidth, ' ');
      ReadRecordsOrFail(file, suffix.data(), kGradeSuffixWidth);
      suffixes[t] = std::string(TrimItemRecordTextEnd(suffix));
    }
    // Closed inside the try, so that a failure to close is raised too.
    CloseFileWithRetries(file);
  } catch (...) {
    // Errors of this close are dropped, so that the caller gets the failure that led here.
    CloseFileIgnoringErrors(file);
    throw;
  }
}

struct BuiltInGrade {
  char prefix;
  int grade;
};

BuiltInGrade BuiltInGradeOfType(int type) {
  switch (type) {
    case kTypeBarGrating:
      return {'A', 569};
    case kTypeTube:
    case kTypeRectHSS:
    case kTypeRoundHSS:
      return {'A', 500};
    case kTypeRoundTube:
      return {'A', 513};
    case kTypePipe:
      return {'A', 53};
    case kTypeRebar:
      return {'A', 615};
    case kTypeBolt:
      return {'A', 325};
    // A blank prefix with number 0 stands for no grade.
    case kTypeMiscItem:
      return {' ', 0};
    // Every type without a case of its own takes A 36, so a newly added type gets it too unless it
    // is listed above.
    default:
      return {'A', 36};
  }
}

}  // namespace

std::string EncodeDefaultGrades(const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                                const TDefaultGradeSuffixList& suffixes) {
  std::string bytes;
  bytes.reserve(kDefaultGradesFileBytes);
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    const auto t = static_cast<std::size_t>(type);
    // Tested before the shifts, which keep 16 bits only: 65536 would be stored as 0. The raise
    // drops the bytes gathered so far, so no partial table is returned.
    if (grades[t] < 0 || grades[t] > 0xFFFF)
      throw KvError("The default grade " + std::to_string(grades[t]) + " of material type " +
                    std::to_string(type) + " cannot be stored.");
    bytes += prefixes[t];
    // The reverse of the reading: 569 becomes 0x02, then 0x39.
    bytes += static_cast<char>((grades[t] >> 8) & 0xFF);
    bytes += static_cast<char>(grades[t] & 0xFF);
    // Cut, then padded, so that each entry keeps its fixed length: "B" becomes B and 11 blanks,
    // and a suffix over 12 characters loses its end without an error.
    std::string suffix = suffixes[t].substr(0, kGradeSuffixWidth);
    suffix.resize(kGradeSuffixWidth, ' ');
    bytes += suffix;
  }
  return bytes;
}

// With toDefaultFile set, folderNumber and jobNumber are not used.
void WriteDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber, bool toDefaultFile,
                        const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                        const TDefaultGradeSuffixList& suffixes) {
  const std::string bytes = EncodeDefaultGrades(prefixes, grades, suffixes);
  if (toDefaultFile)
    SaveFileInSystemFolder(GetDefaultGradesPath(dataRoot), bytes);
  else
    SaveFileInJobFolder(GetJobGradesPath(dataRoot, folderNumber, jobNumber), bytes);
}

void ReadDefaultGradesFile(const std::string& dataRoot, int folderNumber, int jobNumber, bool fromDefaultFile,
                           bool& found, TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                           TDefaultGradeSuffixList& suffixes) {
  found = false;
  if (fromDefaultFile) {
    // The system-wide file is read through the system folder as opened.
    ReadInSystemFolder(GetDefaultGradesPath(dataRoot), [&](const std::string& through) {
      // Set before the contents are read, so a damaged file raises with found already true. It
      // does not count as missing, and LoadDefaultGrades does not fall back to the next source.
      found = FileExists(through).Present();
      if (found) ReadGradesFile(through, prefixes, grades, suffixes);
    });
    return;
  }
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's grades.
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  // No folder leaves found false, which LoadDefaultGrades treats like a job without a grades file.
  if (!opened) return;
  const OpenedJobFolder& folder = *opened;
  const std::string path = folder.PathOf(GetJobGradesPath(dataRoot, folderNumber, jobNumber));
  NamingTheJobFolder(folder, [&] {
    found = FileExists(path).Present();
    if (found) ReadGradesFile(path, prefixes, grades, suffixes);
  });
}

void SetBuiltInDefaultGrades(TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                             TDefaultGradeSuffixList& suffixes) {
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    const auto t = static_cast<std::size_t>(type);
    const BuiltInGrade builtIn = BuiltInGradeOfType(type);
    prefixes[t] = builtIn.prefix;
    grades[t] = builtIn.grade;
    // Cleared so that no suffix from the caller's earlier tables stays beside a built-in grade.
    suffixes[t].clear();
  }
}

void LoadDefaultGrades(const std::string& dataRoot, int folderNumber, int jobNumber,
                       TDefaultGradePrefixList& prefixes, TDefaultGradeList& grades,
                       TDefaultGradeSuffixList& suffixes) {
  bool found = false;
  // An error from either read leaves this method at once; only a file that is not there leads on
  // to the next source.
  ReadDefaultGradesFile(dataRoot, folderNumber, jobNumber, false, found, prefixes, grades, suffixes);
  if (!found)
    ReadDefaultGradesFile(dataRoot, folderNumber, jobNumber, true, found, prefixes, grades, suffixes);
  if (!found) SetBuiltInDefaultGrades(prefixes, grades, suffixes);
}

}  // namespace kv
