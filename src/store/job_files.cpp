/*
 * Encodes, saves, reads, copies and deletes the files that make up one job inside its folder. Byte
 * layouts are built and checked apart from file access, so the writers hand finished bytes to
 * SaveFileInJobFolder and the readers decode what comes through an opened folder. Copies and most
 * deletes start from paths named under the data root, map each into the opened folder with PathOf,
 * skip absent files, and check that the folder is still at its name before touching one and again
 * at the end. DeleteJob ties this to the folder's job list, which must be written before any file
 * goes.
 */
#include "store/job_files.h"

#include <set>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_locks.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/job_settings_files.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Deletes the file of the job's folder as opened that path names (in any
// folder), where present; a folder no longer at its name loses nothing more.
void DeleteWherePresent(const OpenedJobFolder& folder, const std::string& path) {
  // Only the file's own part of path matters here, so callers may build it with any root or folder
  // number; the opened folder supplies the rest.
  const std::string through = folder.PathOf(path);
  if (FileExists(through).Present()) {
    // Asked again for every file, directly before the delete, because the folder can be moved
    // while a long list is being worked through.
    folder.StopUnlessAtItsName();
    DeleteFileVerified(through, true);
  }
}

// Deletes, where present, the files of the folder that paths name, in the
// folder opened once for them; done only where it is still at its name.
void DeleteInJobFolder(const std::string& dataRoot, int folderNumber, const std::vector<std::string>& paths) {
  // Gives nothing when no folder stands at the name; there is then nothing to delete, and the call
  // ends without an error.
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened) return;
  const OpenedJobFolder& folder = *opened;
  NamingTheJobFolder(folder, [&] {
    for (const std::string& path : paths) DeleteWherePresent(folder, path);
    // Needed even after the checks in the loop: with no file present none of those ran, and a
    // folder moved away would pass for one that holds none of the files.
    LookLastAtJobFolder(folder);
  });
}

// The source's and the target's folders as opened for a copy: the copy
// reads and writes each file through them, never by a path made from their
// names, and stops once the target's folder is no longer at its name.
struct CopyFolders {
  // References only: both opened folders must outlive this struct, so the callers declare them
  // first in the same scope.
  const OpenedJobFolder& source;
  const OpenedJobFolder& target;
};

// An absent source file is skipped without touching the target, so a file the target already has
// under that name stays. The target's place is checked only when there is something to write;
// CopyBetweenJobFolders makes the closing check for the rest.
void CopyWherePresent(const CopyFolders& folders, const std::string& source, const std::string& target) {
  const std::string from = folders.source.PathOf(source);
  if (FileExists(from).Present()) {
    folders.target.StopUnlessAtItsName();
    CopyFileWithRetries(from, folders.target.PathOf(target));
  }
}

// Runs copy with the paths through the folders named by the folders' paths
// in what it raises, and done only where the target is still at its name.
template <typename Copy>
void CopyBetweenJobFolders(const CopyFolders& folders, const Copy& copy) {
  // Two nested wrappers, since a failure inside copy may concern either folder and both have to be
  // named in it.
  NamingTheJobFolder(folders.source, [&] {
    NamingTheJobFolder(folders.target, [&] {
      copy();
      LookLastAtJobFolder(folders.target);
    });
  });
}

// The first count bytes of the file of the job's folder as opened that path
// names (in any folder): a member's link at the folder's name, or at the data
// tree's, gets none of theirs read as the job's.
std::string ReadFileStart(const OpenedJobFolder& folder, const std::string& path, std::int64_t count) {
  // The bytes are returned out of the wrapper, so a failed read raises before a caller has changed
  // any of its own results. Callers index the result up to count without a size check, relying on
  // a short file raising.
  return NamingTheJobFolder(folder, [&] {
    std::string bytes;
    ReadFileStartWithRetries(folder.PathOf(path), count, bytes);
    return bytes;
  });
}

// Every entry is a function taking root, folder and job, so one call with the source's numbers and
// one with the target's give the matching pair of paths. A file added to this table is copied by
// both copy functions, but the deletes take their list from JobSettingsFilePaths instead.
void CopySettingsFiles(const CopyFolders& folders, const std::string& root, int sf, int sj, int tf, int tj) {
  using Namer = std::string (*)(const std::string&, int, int);
  static constexpr Namer kInCopyOrder[] = {
      GetDefaultSequencePath,     GetFunctionKeyTextsPath, PrintoutInfoFileNameForJob,
      GetJobGradesPath,           GetPieceMarkSchemePath,  ShearingThresholdsFileName,
      ExtendedEstimatingFileName, BuyListOptionsFileName,  GetLengthNestingValuesPath,
      PlateStockFileName,
  };
  // Files are copied in table order, and a failure leaves those before it already copied.
  for (Namer name : kInCopyOrder) CopyWherePresent(folders, name(root, sf, sj), name(root, tf, tj));
}

// The files each of the deletions below goes through, named under dataRoot.
std::vector<std::string> JobMaterialFilePaths(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // The item files of all types come first, then the type-presence and entry-order files: 24 + 2 =
  // 26 paths, whether or not the files exist.
  std::vector<std::string> paths;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    paths.push_back(GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber));
  paths.push_back(GetJobTypesPath(dataRoot, folderNumber, jobNumber));
  paths.push_back(GetUnsortPath(dataRoot, folderNumber, jobNumber));
  return paths;
}

std::vector<std::string> JobSortedFilePaths(const std::string& dataRoot, int folderNumber, int jobNumber) {
  std::vector<std::string> paths;
  // Stops at 23, one short of the item files' 24 types, matching the types that have piece totals.
  for (int type = 1; type <= kTypesWithPieceTotals; ++type)
    paths.push_back(GetSortedMaterialFilePath(type, dataRoot, folderNumber, jobNumber));
  paths.push_back(
      GetItemQuantitiesPath(GetFolderDirectory(dataRoot, folderNumber), GetJobFileSuffix(jobNumber)));
  return paths;
}

std::vector<std::string> JobNestingResultPaths(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return {LengthNestingResultFileName(dataRoot, folderNumber, jobNumber),
          PlateNestingResultFileName(dataRoot, folderNumber, jobNumber)};
}

}  // namespace

// The type number is also the byte's position, because byte 0 holds the dimension system. With 'E'
// and types 1 and 3 present the result is E101 followed by 21 zeros, 25 bytes in all.
std::string JobTypesFileBytes(char dimensionSystem, const TTypesPresent& typesPresent) {
  std::string bytes(kJobTypesFileSize, '0');
  bytes[0] = dimensionSystem;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    if (typesPresent[static_cast<std::size_t>(type)]) bytes[static_cast<std::size_t>(type)] = '1';
  return bytes;
}

// Reverses JobTypesFileBytes. A byte other than '1' counts as absent, and both results keep their
// old values when the read fails.
void ReadJobTypes(const OpenedJobFolder& folder, int jobNumber, char& dimensionSystem,
                  TTypesPresent& typesPresent) {
  // The empty root and folder 0 are placeholders: ReadFileStart uses the path only for the name of
  // the file in the opened folder.
  const std::string bytes = ReadFileStart(folder, GetJobTypesPath({}, 0, jobNumber), kJobTypesFileSize);
  dimensionSystem = bytes[0];
  typesPresent.fill(false);
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    typesPresent[static_cast<std::size_t>(type)] = bytes[static_cast<std::size_t>(type)] == '1';
}

void ReadJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char& dimensionSystem,
                  TTypesPresent& typesPresent) {
  // The folder opened here lives until the call returns, which covers the whole read. A caller
  // that reads several files should open it once and use the other overload.
  ReadJobTypes(OpenedJobFolder(dataRoot, folderNumber), jobNumber, dimensionSystem, typesPresent);
}

void WriteJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem,
                   const TTypesPresent& typesPresent) {
  SaveFileInJobFolder(GetJobTypesPath(dataRoot, folderNumber, jobNumber),
                      JobTypesFileBytes(dimensionSystem, typesPresent));
}

void WriteEmptyJobTypes(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem) {
  // The empty braces set every flag to false, so the file is the dimension system followed by 24
  // zeros.
  WriteJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem, TTypesPresent{});
}

char ReadJobDimensionSystem(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // Asks for one byte only, so the type flags are neither read nor required to be there.
  return ReadFileStart(OpenedJobFolder(dataRoot, folderNumber), GetJobTypesPath({}, 0, jobNumber), 1)[0];
}

// Reports the first problem only, worded to follow "Its " in the message of ReadUnsortFile. Empty
// input has no problem and gives an empty text.
std::string UnsortBytesProblem(const std::string& bytes) {
  if (bytes.size() > static_cast<std::size_t>(kMaxMaterialListLines))
    return "length is more than the " + std::to_string(kMaxMaterialListLines) + " lines a job can hold";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Through unsigned char, so that a byte of 0xFF is tested and reported as 255, not as -1 where
    // char is signed.
    const int type = static_cast<unsigned char>(bytes[i]);
    // Positions are reported from 1, so index 0 is named byte 1, which is also the number of the
    // line in the job.
    if (!IsValidMaterialType(type))
      return "byte " + std::to_string(i + 1) + " is " + std::to_string(type) + ", which is no material type";
  }
  return {};
}

void ReadUnsortFile(const OpenedJobFolder& folder, int jobNumber, std::string& bytes) {
  NamingTheJobFolder(folder, [&] {
    const std::string path = folder.PathOf(GetUnsortPath({}, 0, jobNumber));
    std::string read;
    std::string problem;
    // The count of -1 asks for the whole file, with the line limit as its upper bound. A false
    // result means the file is longer, and the bytes are then not examined.
    if (!ReadFileStartWithRetries(path, -1, read, kMaxMaterialListLines))
      problem = "length is more than the " + std::to_string(kMaxMaterialListLines) + " lines a job can hold";
    else
      problem = UnsortBytesProblem(read);
    if (!problem.empty())
      throw KvError("The following file is damaged and cannot be read: " + LineBreak + path +
                    DoubleLineBreak + "Its " + problem + ".");
    // Handed over only after the check has passed, so the caller's bytes stay as they were when
    // the file is damaged or unreadable.
    bytes = std::move(read);
  });
}

void ReadUnsortFile(const std::string& dataRoot, int folderNumber, int jobNumber, std::string& bytes) {
  ReadUnsortFile(OpenedJobFolder(dataRoot, folderNumber), jobNumber, bytes);
}

void WriteUnsortFile(const std::string& dataRoot, int folderNumber, int jobNumber, const std::string& bytes) {
  SaveFileInJobFolder(GetUnsortPath(dataRoot, folderNumber, jobNumber), bytes);
}

// Each total takes four bytes, lowest first, with type t at offset 4 * (t - 1); the unused element
// 0 is not written. A total of 300 (0x12C) becomes 2C 01 00 00.
std::string ItemQuantitiesFileBytes(const TPieceTotals& totals) {
  std::string bytes;
  bytes.reserve(4 * kTypesWithPieceTotals);
  for (int type = 1; type <= kTypesWithPieceTotals; ++type) {
    // Converted to unsigned first, so a negative total keeps its bit pattern while being shifted:
    // -1 gives four bytes of FF.
    const auto value = static_cast<std::uint32_t>(totals[static_cast<std::size_t>(type)]);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

void WriteItemQuantities(const std::string& folderDirectory, const std::string& jobSuffix,
                         const TPieceTotals& totals) {
  SaveFileInJobFolder(GetItemQuantitiesPath(folderDirectory, jobSuffix), ItemQuantitiesFileBytes(totals));
}

void ReadItemQuantities(const std::string& folderDirectory, const std::string& jobSuffix,
                        TPieceTotals& totals) {
  const std::string bytes = ReadFileStart(OpenedJobFolder(folderDirectory),
                                          GetItemQuantitiesPath({}, jobSuffix), 4 * kTypesWithPieceTotals);
  // Done after the read, so a failure leaves the caller's totals alone; it also gives the unused
  // element 0 a defined value.
  totals.fill(0);
  for (int type = 1; type <= kTypesWithPieceTotals; ++type) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, undoing the writer's order. For 2C 01 00 00 the value runs
    // 0, 0, 1, then 1 * 256 + 44 = 300. Type 2 takes bytes 4 to 7.
    for (int b = 3; b >= 0; --b)
      value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(4 * (type - 1) + b)]);
    totals[static_cast<std::size_t>(type)] = static_cast<std::int32_t>(value);
  }
}

void WriteDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                          const sequence_type& sequence) {
  const std::string path = GetDefaultSequencePath(dataRoot, folderNumber, jobNumber);
  const std::string text = FixedCharsToString(sequence);
  // True when no character other than a blank is found. The file is then removed, not written
  // blank, and ReadDefaultSequence turns its absence back into four blanks.
  if (text.find_first_not_of(' ') == std::string::npos) {
    DeleteFileInJobFolderWherePresent(path);
    return;
  }
  SaveFileInJobFolder(path, text + LineBreak);
}

void ReadDefaultSequence(const std::string& dataRoot, int folderNumber, int jobNumber,
                         sequence_type& sequence) {
  // Set before anything can end the call, so a missing folder, a missing file or a failed read all
  // leave four blanks.
  sequence.fill(' ');
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened) return;
  const OpenedJobFolder& folder = *opened;
  const std::string path = folder.PathOf(GetDefaultSequencePath(dataRoot, folderNumber, jobNumber));
  NamingTheJobFolder(folder, [&] {
    // Leaves only the lambda; the blanks set at the start remain the result.
    if (FileExists(path).Absent()) return;
    FileVariable file(FileKind::Text);
    AssignFile(file, path);
    ResetTextWithRetries(file);
    sequence = ToFixedChars<kSequenceWidth>(ReadFirstTextLineAndClose(file));
  });
}

// Tests the latest stage first, because a nested job can also have its piece totals and would
// otherwise be reported as merely sorted. Only the presence of the files counts; none is opened.
int GetJobProcessingState(const std::string& dataRoot, int folderNumber, int jobNumber) {
  if (FileExists(LengthNestingResultFileName(dataRoot, folderNumber, jobNumber)).Present()) return kJobNested;
  if (FileExists(PlateNestingResultFileName(dataRoot, folderNumber, jobNumber)).Present()) return kJobNested;
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  if (FileExists(GetItemQuantitiesPath(folder, GetJobFileSuffix(jobNumber))).Present()) return kJobSorted;
  return kJobNotProcessed;
}

void CopyJobFiles(const std::string& dataRoot, int sourceFolder, int sourceJob, int targetFolder,
                  int targetJob, bool includeHistory) {
  // Both folders are opened before the source's interrupted save is completed, so a target that
  // cannot be opened ends the call with the source untouched.
  const OpenedJobFolder source(dataRoot, sourceFolder);
  const OpenedJobFolder target(dataRoot, targetFolder);
  const CopyFolders folders{source, target};
  // A save of the source that a crash cut short is finished first, so the
  // copy gets one whole version of the job.
  CompleteInterruptedJobSave(source, sourceJob);
  const std::string& root = dataRoot;
  const int sf = sourceFolder, sj = sourceJob, tf = targetFolder, tj = targetJob;
  CopyBetweenJobFolders(folders, [&] {
    // Types with no item file or no sorted file need no test here, as CopyWherePresent skips them.
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      CopyWherePresent(folders, GetMaterialFilePath(type, root, sf, sj),
                       GetMaterialFilePath(type, root, tf, tj));
      CopyWherePresent(folders, GetSortedMaterialFilePath(type, root, sf, sj),
                       GetSortedMaterialFilePath(type, root, tf, tj));
    }
    CopyWherePresent(folders, GetItemQuantitiesPath(GetFolderDirectory(root, sf), GetJobFileSuffix(sj)),
                     GetItemQuantitiesPath(GetFolderDirectory(root, tf), GetJobFileSuffix(tj)));
    CopyWherePresent(folders, LengthNestingResultFileName(root, sf, sj),
                     LengthNestingResultFileName(root, tf, tj));
    CopyWherePresent(folders, PlateNestingResultFileName(root, sf, sj),
                     PlateNestingResultFileName(root, tf, tj));
    CopyWherePresent(folders, GetJobTypesPath(root, sf, sj), GetJobTypesPath(root, tf, tj));
    CopyWherePresent(folders, GetUnsortPath(root, sf, sj), GetUnsortPath(root, tf, tj));
    if (includeHistory)
      CopyWherePresent(folders, GetShippedHistoryPath(root, sf, sj), GetShippedHistoryPath(root, tf, tj));
    CopySettingsFiles(folders, root, sf, sj, tf, tj);
  });
}

void CopyJobSettingsFiles(const std::string& dataRoot, int sourceFolder, int sourceJob, int targetFolder,
                          int targetJob) {
  const OpenedJobFolder source(dataRoot, sourceFolder);
  const OpenedJobFolder target(dataRoot, targetFolder);
  const CopyFolders folders{source, target};
  CopyBetweenJobFolders(folders, [&] {
    CopySettingsFiles(folders, dataRoot, sourceFolder, sourceJob, targetFolder, targetJob);
  });
}

// Does the work of DeleteInJobFolder itself because the leftovers of a save must be discarded
// through the same opened folder as the files.
void DeleteJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber) {
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened) return;
  const OpenedJobFolder& folder = *opened;
  NamingTheJobFolder(folder, [&] {
    // Goes first, so that no unfinished save remains for CompleteInterruptedJobSave to pick up
    // once the job's files are gone.
    DiscardJobSaveLeftovers(folder, jobNumber);
    for (const std::string& path : JobMaterialFilePaths(dataRoot, folderNumber, jobNumber))
      DeleteWherePresent(folder, path);
    LookLastAtJobFolder(folder);
  });
}

void DeleteJobSortedFiles(const std::string& dataRoot, int folderNumber, int jobNumber) {
  DeleteInJobFolder(dataRoot, folderNumber, JobSortedFilePaths(dataRoot, folderNumber, jobNumber));
}

void DeleteJobNestingResults(const std::string& dataRoot, int folderNumber, int jobNumber) {
  DeleteInJobFolder(dataRoot, folderNumber, JobNestingResultPaths(dataRoot, folderNumber, jobNumber));
}

void DeleteJobSettingsFiles(const std::string& dataRoot, int folderNumber, int jobNumber) {
  DeleteInJobFolder(dataRoot, folderNumber, JobSettingsFilePaths(dataRoot, folderNumber, jobNumber));
}

void DeleteJobFilesIn(const OpenedFolder& folder, int jobNumber) {
  DiscardJobSaveLeftoversIn(folder, jobNumber);
  // The names are the same in every folder; only the folder's own part of
  // each path is taken, and nothing is reached by a path.
  const std::string anyFolder = GetFolderDirectory({}, 0);
  // Built with an empty root and folder 0, as anyFolder is, so that the common front part can be
  // cut off to leave bare file names.
  std::vector<std::string> paths = JobMaterialFilePaths({}, 0, jobNumber);
  for (const auto& more : {JobSortedFilePaths({}, 0, jobNumber), JobNestingResultPaths({}, 0, jobNumber),
                           JobSettingsFilePaths({}, 0, jobNumber)})
    paths.insert(paths.end(), more.begin(), more.end());
  std::set<std::string> names;
  for (const std::string& path : paths) {
    // Accepts only the folder's directory, one slash and a plain name: a path elsewhere or one
    // with a further slash raises. All paths are checked before the listing starts, so a wrong one
    // stops the call before any listed file is deleted.
    if (path.rfind(anyFolder + "/", 0) != 0 || path.find('/', anyFolder.size() + 1) != std::string::npos)
      throw KvError("The job file " + path + " does not lie in its folder.");
    names.insert(path.substr(anyFolder.size() + 1));
  }
  // One listing finds which of them are there: nobody can make one of them
  // meanwhile, as the caller holds the folder's job list and no program has
  // the job open.
  for (const FolderEntry& entry : ListFolderEntriesAt(folder.Descriptor(), folder.Path())) {
    // Subfolders are passed over even when one bears the name of a job file.
    if (entry.isFolder || names.count(entry.name) == 0) continue;
    DeleteFileInFolderAt(folder.Descriptor(), folder.Path(), entry.name,
                         [&folder] { folder.StopUnlessAtItsName(); });
  }
  // A listing of a folder moved away says nothing of the job at its name.
  folder.StopUnlessAtItsName();
}

int DeleteJob(const std::string& dataRoot, FileVariable& jobListFile, int folderNumber, TJobList& jobs,
              int jobNumber, bool alreadyOpen, bool closeAfter) {
  // Job numbers start at 1 and job n is element n - 1. For a number outside the list the list is
  // still written, but no file is deleted.
  const bool listed = jobNumber >= 1 && static_cast<std::size_t>(jobNumber) <= jobs.size();
  // An empty name frees the slot. The element itself stays, since removing it would shift the
  // numbers of all later jobs away from the suffixes of their files.
  if (listed) jobs[static_cast<std::size_t>(jobNumber - 1)].Name.clear();
  // The list stays held until the files are gone: a user who created a job
  // in the freed slot meanwhile would lose the new job's files to our deletes.
  const int code = WriteJobDirectory(jobListFile, jobs, dataRoot, folderNumber, alreadyOpen, false);
  // Files are deleted only once the list has been written. Stopping between the two steps leaves
  // files without a listed job, not a listed job without its files.
  if (code != kFileOpenDone) return code;
  try {
    if (listed) {
      DeleteJobMaterialFiles(dataRoot, folderNumber, jobNumber);
      DeleteJobSortedFiles(dataRoot, folderNumber, jobNumber);
      DeleteJobNestingResults(dataRoot, folderNumber, jobNumber);
      DeleteJobSettingsFiles(dataRoot, folderNumber, jobNumber);
    }
  } catch (...) {
    // Errors of the close are dropped here so that the failure of the delete is the one the caller
    // receives.
    if (closeAfter) CloseFileIgnoringErrors(jobListFile);
    throw;
  }
  if (closeAfter) CloseFileWithRetries(jobListFile);
  return kFileOpenDone;
}

}  // namespace kv
