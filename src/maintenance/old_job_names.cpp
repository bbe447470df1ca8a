/*
 * Finds and renames the job files of older versions and converts their job lists. Older versions
 * marked a job by a single character in the file name, where the current names carry a suffix. The
 * renaming therefore starts from the current names of a job, derives the old name of each, and
 * looks for it in the folder. The job list is handled separately: fixed-width names are decoded,
 * checked and written back as a current job directory, and names that cannot be stored are handed
 * to the caller.
 */
#include "maintenance/old_job_names.h"

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "maintenance/upgrade_files.h"
#include "shared/ansi_codec.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_list_name.h"
#include "store/job_paths.h"
#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kLastVersionWith46Jobs = 101;
constexpr int kLastVersionWith52Jobs = 141;

// The position in the string is the job number less 37, so the order must not change: job 37 is
// the tilde and job 52 the hyphen.
const char kCharactersAfterDigits[] = "~^&`@_!{'}#$%()-";  // jobs 37..52

// Keeps the closing slash, so that a file name can be appended directly; a bare name gives an
// empty string.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The 20-type code of an old type number.
std::string OldTypeFileCode(int oldType) {
  if (oldType >= 1 && oldType <= 15) return MaterialTypeFileCode(oldType);
  static const char* const kCodes[] = {"Tr", "Pp", "Rr", "Rb", "Sb"};  // 16..20
  if (oldType >= 16 && oldType <= 20) return kCodes[oldType - 16];
  return {};
}

}  // namespace

int JobSlotsOfDataVersion(int dataVersion) {
  if (dataVersion <= kLastVersionWith46Jobs) return 46;
  if (dataVersion <= kLastVersionWith52Jobs) return 52;
  return kListSlotCount;
}

// Job 1 gives A, job 26 gives Z, job 27 gives 0 and job 36 gives 9. The fallback X is also the
// character of job 24, so it does not reveal a number out of range; callers keep to 1 to 52.
char JobNumberToFileCharacter(int jobNumber) {
  if (jobNumber >= 1 && jobNumber <= 26) return static_cast<char>('A' + jobNumber - 1);
  if (jobNumber >= 27 && jobNumber <= 36) return static_cast<char>('0' + jobNumber - 27);
  if (jobNumber >= 37 && jobNumber <= 52) return kCharactersAfterDigits[jobNumber - 37];
  return 'X';
}

// Puts the job's single character in place of its suffix: for job 28 the suffix gives way to 1.
// Only the file name is searched, so a folder whose name contains the same text is not altered. A
// name without the suffix comes back unchanged.
std::string OldStyleJobFileName(const std::string& currentName, int jobNumber) {
  std::string name = FileNameOfPath(currentName);
  // The upper-case copy serves the search alone. It has the same length as the name, so the
  // position found holds for both.
  const std::string upperName = AsciiUpperCase(name);
  const auto at = upperName.find(AsciiUpperCase(GetJobFileSuffix(jobNumber)));
  if (at != std::string::npos)
    name.replace(at, GetJobFileSuffix(jobNumber).size(), 1, JobNumberToFileCharacter(jobNumber));
  return FolderOf(currentName) + name;
}

// Takes an old type number, unlike its counterpart for 24 types. A number outside 1 to 20 has no
// code and leaves just the suffix as the name.
std::string GetItemFileNameWith20Types(int materialType, const std::string& dataRoot, int folderNumber,
                                       int jobNumber) {
  return GetFolderDirectory(dataRoot, folderNumber) + "/" + OldTypeFileCode(materialType) +
         GetJobFileSuffix(jobNumber);
}

std::string GetItemFileNameWith24Types(int materialType, const std::string& dataRoot, int folderNumber,
                                       int jobNumber) {
  return GetMaterialFilePath(materialType, dataRoot, folderNumber, jobNumber);
}

// Lists the names a job's files would have, whether or not they exist. Both passes of
// RenameOldJobFilesToSuffixNames work from this list, so a kind of file left out here would keep
// its old name.
std::vector<std::string> JobFileNamesOfOldVersions(const std::string& dataRoot, int folderNumber,
                                                   int jobNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  const std::string suffix = GetJobFileSuffix(jobNumber);
  std::vector<std::string> names;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    names.push_back(GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber));
    names.push_back(GetSortedMaterialFilePath(type, dataRoot, folderNumber, jobNumber));
  }
  names.push_back(GetItemQuantitiesPath(folder, suffix));
  names.push_back(LengthNestingResultFileName(dataRoot, folderNumber, jobNumber));
  names.push_back(PlateNestingResultFileName(dataRoot, folderNumber, jobNumber));
  names.push_back(GetJobTypesPath(dataRoot, folderNumber, jobNumber));
  names.push_back(GetUnsortPath(dataRoot, folderNumber, jobNumber));
  names.push_back(GetShippedHistoryPath(dataRoot, folderNumber, jobNumber));
  names.push_back(GetDefaultSequencePath(dataRoot, folderNumber, jobNumber));
  names.push_back(GetFunctionKeyTextsPath(dataRoot, folderNumber, jobNumber));
  names.push_back(PrintoutInfoFileNameForJob(dataRoot, folderNumber, jobNumber));
  names.push_back(GetJobGradesPath(dataRoot, folderNumber, jobNumber));
  names.push_back(GetPieceMarkSchemePath(dataRoot, folderNumber, jobNumber));
  names.push_back(ExtendedEstimatingFileName(dataRoot, folderNumber, jobNumber));
  names.push_back(BuyListOptionsFileName(dataRoot, folderNumber, jobNumber));
  names.push_back(GetLengthNestingValuesPath(dataRoot, folderNumber, jobNumber));
  names.push_back(PlateStockFileName(dataRoot, folderNumber, jobNumber));
  return names;
}

void RenameOldJobFilesToSuffixNames(int dataVersion, const std::string& dataRoot, int folderNumber) {
  FolderFileNames files(GetFolderDirectory(dataRoot, folderNumber));
  // Find gives the name as it stands in the folder, which may differ in letter case from the one
  // asked for; renaming to the constant settles the spelling.
  if (const std::string list = files.Find(kJobListName); !list.empty()) files.Rename(list, kJobListName);

  // Later versions already use suffix names, so only the letter case pass below applies to them.
  if (dataVersion >= kFirstOldVersion && dataVersion <= kLastVersionWith52Jobs) {
    const int slots = JobSlotsOfDataVersion(dataVersion);
    for (int job = 1; job <= slots; ++job) {
      for (const std::string& current : JobFileNamesOfOldVersions(dataRoot, folderNumber, job)) {
        // The lookup goes by bare file name, since the folder object already stands for the
        // directory.
        const std::string old = files.Find(FileNameOfPath(OldStyleJobFileName(current, job)));
        if (!old.empty()) files.Rename(old, FileNameOfPath(current));
      }
    }
  }

  // Names in another letter case: from the file's own suffix, the spellings
  // of that job's files.
  for (const std::string& name : files.Names()) {
    const int job = JobNumberOfFileName(name);
    // Zero means the name belongs to no job.
    if (job == 0) continue;
    for (const std::string& current : JobFileNamesOfOldVersions(dataRoot, folderNumber, job)) {
      const std::string currentName = FileNameOfPath(current);
      // The name must differ in letter case alone. The last test makes sure that Find leads to
      // this very file: where two spellings stand side by side, one that Find does not return is
      // left alone.
      if (currentName != name && AsciiUpperCase(currentName) == AsciiUpperCase(name) &&
          files.Find(currentName) == name) {
        files.Rename(name, currentName);
        break;
      }
    }
  }
}

// The names lie end to end in fields of equal width, so name k starts at k * kOldJobNameBytes.
// Bytes after the last needed field are ignored.
std::vector<std::string> DecodeOldJobList(const std::string& bytes, int slotCount) {
  if (bytes.size() < static_cast<std::size_t>(slotCount) * kOldJobNameBytes) {
    throw KvError("The old job list holds " + std::to_string(bytes.size()) + " bytes; " +
                  std::to_string(slotCount) + " names need " + std::to_string(slotCount * kOldJobNameBytes) +
                  ".");
  }
  // Sized for the current number of slots whatever the old count, so the slots an old version did
  // not have come out empty. slotCount must not exceed that size.
  std::vector<std::string> names(kListSlotCount);
  for (int k = 0; k < slotCount; ++k)
    names[k] = TrimSpaces(std::string_view(bytes).substr(k * kOldJobNameBytes, kOldJobNameBytes));
  return names;
}

std::vector<RefusedJobName> ConvertOldJobDirectoryFile(int dataVersion, const std::string& dataRoot,
                                                       int folderNumber) {
  const std::string path = GetJobDirectoryPath(dataRoot, folderNumber);
  if (FileExists(path).Absent()) throw KvError("The folder has no job list: " + path);
  // Only two list sizes occur here: 46 names through version 101 and 52 for anything later. Unlike
  // JobSlotsOfDataVersion, this never gives kListSlotCount.
  const int slots = dataVersion > kLastVersionWith46Jobs ? 52 : 46;
  const std::vector<std::string> names = DecodeOldJobList(ReadWholeUpgradeFile(path, 1 << 20), slots);

  std::vector<RefusedJobName> refused;
  TJobList jobs(kListSlotCount);
  for (int k = 1; k <= kListSlotCount; ++k) {
    TJob& job = jobs[k - 1];
    job.Index = k;
    job.FilenameSuffix = GetJobFileSuffix(k);
    job.Name = names[k - 1];
    // A refused name empties the name but not the slot: index and suffix stay, so the numbers of
    // the other jobs do not shift. The number and the old name go to the caller.
    if (!ListNameIsStorable(job.Name)) {
      refused.push_back({k, job.Name});
      job.Name.clear();
    }
  }
  FileVariable file;
  // Reached only after the whole old list has been decoded, so a list that is too short raises its
  // error before anything is written.
  if (const int code = WriteJobDirectory(file, jobs, dataRoot, folderNumber, false, true); code != 0) {
    throw KvError(FileOpenErrorText(path, code));
  }
  return refused;
}

}  // namespace kv
