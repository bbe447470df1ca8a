#include "store/job_merge.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_file_count.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/opened_job_folder.h"
#include "store/quoted_name.h"
#include "store/shipping_history.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

const std::string kKeepDefaultSentence =
    "By default, the currently-open job will keep its original Production-Control history after the other "
    "job "
    "has been merged into it.";
const std::string kKeepQuestion =
    "Do you want to accept this behavior?  Click Yes to accept it, or click No in order to discard the "
    "currently-open job's Production-Control history after the merge is complete.";

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  ReadFileStartWithRetries(path, -1, bytes);
  return bytes;
}

TMaterialLineCount LineCountsOf(const std::string& dataRoot, const TFolderAndJobCombo& job,
                                const TTypesPresent& types) {
  TMaterialLineCount counts{};
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    if (types[static_cast<std::size_t>(type)])
      counts[static_cast<std::size_t>(type)] =
          ReadMaterialFileItemCount(type, dataRoot, job.Folder.Index, job.Job.Index);
  }
  return counts;
}

std::string Repeated(const std::string& bytes, int times) {
  std::string result;
  result.reserve(bytes.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) result += bytes;
  return result;
}

[[noreturn]] void RaiseDamaged(const std::string& path, const std::string& details) {
  throw KvError("The following file is damaged and cannot be read: " + LineBreak + path + DoubleLineBreak +
                details);
}

// A job's lines as its open reads them: its entry order, and for each type
// the records that order takes, in order, byte for byte, with their piece
// marks. The open walks the entry order and takes the next record of each
// line's type, whatever the Types file says and however many records the
// item file holds; the merge takes exactly those records, so that the
// merged job reads the same lines after the open job's, and checks exactly
// those marks. A record the open could not read (a missing or short item
// file, a damaged record) would become a placeholder line: it refuses the
// merge, naming the file.
struct JobAsOpened {
  std::string Order;
  std::array<std::string, kMaterialTypeCount + 1> Records;
  std::array<std::vector<std::string>, kMaterialTypeCount + 1> PieceMarks;
  TMaterialLineCount Counts{};
};

JobAsOpened ReadJobAsOpenedIn(const std::string& dataRoot, const TFolderAndJobCombo& job,
                              const OpenedJobFolder& opened) {
  const int folder = job.Folder.Index;
  const int number = job.Job.Index;
  JobAsOpened read;
  if (FileExists(opened.PathOf(GetUnsortPath(dataRoot, folder, number))).Absent()) return read;
  ReadUnsortFile(opened, number, read.Order);
  std::array<std::string, kMaterialTypeCount + 1> files;
  std::array<std::size_t, kMaterialTypeCount + 1> positions{};
  for (const char entry : read.Order) {
    const int type = static_cast<unsigned char>(entry);
    const auto t = static_cast<std::size_t>(type);
    const std::string path = opened.PathOf(GetMaterialFilePath(type, dataRoot, folder, number));
    if (positions[t] == 0) {
      if (FileExists(path).Absent()) RaiseDamaged(path, ItemReadErrorMessage(type, {}));
      files[t] = ReadWholeFile(path);
      if (files[t].size() < kItemFileCountBytes) RaiseDamaged(path, ItemReadErrorMessage(type, {}));
      positions[t] = kItemFileCountBytes;
    }
    const std::size_t start = positions[t];
    TMaterialItem item;
    int recordLength = 0;
    if (DecodeMaterialItemRecord(files[t], positions[t], type, item, recordLength) !=
        ItemRecordDecodeResult::Ok)
      RaiseDamaged(path, ItemReadErrorMessage(type, item.PieceMark));
    read.Records[t].append(files[t], start, positions[t] - start);
    read.PieceMarks[t].push_back(std::move(item.PieceMark));
    ++read.Counts[t];
  }
  return read;
}

// The job's files are read through its folder as opened (none: nothing of
// the job is there), so that a member's link at its name gets none of
// theirs read as the job's.
JobAsOpened ReadJobAsOpened(const std::string& dataRoot, const TFolderAndJobCombo& job,
                            const OpenedJobFolder* opened) {
  JobAsOpened read;
  if (!opened) return read;
  return NamingTheJobFolder(*opened, [&] { return ReadJobAsOpenedIn(dataRoot, job, *opened); });
}

// The whole change of the open job's files, built from the files as they
// are now; nothing is written here.
TJobFilesChange MergeChange(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                            const TFolderAndJobCombo& otherJob, const TJobMergeChoice& choice,
                            char openDimensionSystem, const TTypesPresent& typesOfOpenJob,
                            const JobAsOpened& other, const OpenedJobFolder& openFolder,
                            const OpenedJobFolder* otherFolder) {
  const int of = openJob.Folder.Index;
  const int oj = openJob.Job.Index;
  const int xf = otherJob.Folder.Index;
  const int xj = otherJob.Job.Index;
  TJobFilesChange change;

  // The other job brings the types of its lines, not those its Types file names.
  TTypesPresent merged{};
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const auto t = static_cast<std::size_t>(type);
    merged[t] = typesOfOpenJob[t] || other.Counts[t] > 0;
  }
  change.Replaced.emplace_back(GetJobTypesPath(dataRoot, of, oj),
                               JobTypesFileBytes(openDimensionSystem, merged));

  if (!other.Order.empty()) {
    const std::string openOrder = GetUnsortPath(dataRoot, of, oj);
    const std::string openOrderRead = openFolder.PathOf(openOrder);
    std::string order = FileExists(openOrderRead).Present() ? ReadWholeFile(openOrderRead) : std::string();
    order += Repeated(other.Order, choice.Times);
    change.Replaced.emplace_back(openOrder, std::move(order));
  }

  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const auto t = static_cast<std::size_t>(type);
    const int otherCount = other.Counts[t];
    if (otherCount == 0) continue;
    const std::string openPath = GetMaterialFilePath(type, dataRoot, of, oj);
    std::string openRecords;
    int openCount = 0;
    // A leftover file of a type the job does not have is replaced, not appended to.
    if (typesOfOpenJob[static_cast<std::size_t>(type)]) {
      const std::string openRead = openFolder.PathOf(openPath);
      const std::string openBytes = ReadWholeFile(openRead);
      openCount = ReadItemFileCount(openBytes, openRead);
      openRecords = openBytes.substr(kItemFileCountBytes);
    }
    const int total = openCount + otherCount * choice.Times;
    if (total > kMaxItemFileCount)
      throw KvError("The file " + openPath + " cannot hold " + std::to_string(total) + " items.");
    change.Replaced.emplace_back(openPath, ItemFileCountBytes(static_cast<std::size_t>(total)) + openRecords +
                                               Repeated(other.Records[t], choice.Times));
  }

  const std::string openHistory = GetShippedHistoryPath(dataRoot, of, oj);
  if (choice.InheritOtherJobHistory) {
    // The other job's history, read through its folder as opened; where
    // none stood there, opening it again tells what stands in the way.
    const std::string otherHistory = GetShippedHistoryPath(dataRoot, xf, xj);
    std::unique_ptr<const OpenedJobFolder> openedNow;
    if (!otherFolder) openedNow = std::make_unique<const OpenedJobFolder>(dataRoot, xf);
    const OpenedJobFolder& historyFolder = otherFolder ? *otherFolder : *openedNow;
    change.Replaced.emplace_back(openHistory, NamingTheJobFolder(historyFolder, [&] {
                                   return ReadWholeFile(historyFolder.PathOf(otherHistory));
                                 }));
  } else if (!choice.KeepOpenJobHistory && FileExists(openFolder.PathOf(openHistory)).Present()) {
    change.Removed.push_back(openHistory);
  }

  // The sorted copies, piece totals and nesting results described the old lines.
  for (int type = 1; type <= kTypesWithPieceTotals; ++type)
    change.Removed.push_back(GetSortedMaterialFilePath(type, dataRoot, of, oj));
  change.Removed.push_back(GetItemQuantitiesPath(GetFolderDirectory(dataRoot, of), GetJobFileSuffix(oj)));
  change.Removed.push_back(LengthNestingResultFileName(dataRoot, of, oj));
  change.Removed.push_back(PlateNestingResultFileName(dataRoot, of, oj));
  return change;
}

}  // namespace

MergeHistoryQuestion MergeHistoryQuestionFor(bool openJobHasHistory, bool otherJobHasHistory) {
  if (openJobHasHistory && otherJobHasHistory) return MergeHistoryQuestion::BothJobsHaveHistories;
  if (openJobHasHistory) return MergeHistoryQuestion::OnlyOpenJobHasHistory;
  if (otherJobHasHistory) return MergeHistoryQuestion::OnlyOtherJobHasHistory;
  return MergeHistoryQuestion::None;
}

std::string MergeHistoryQuestionText(MergeHistoryQuestion question) {
  switch (question) {
    case MergeHistoryQuestion::BothJobsHaveHistories:
      return "Both the currently-open job and the one to be merged into it have Production-Control histories "
             "associated with them." +
             DoubleLineBreak + "Please be aware that it is not possible to combine these histories." +
             DoubleLineBreak + kKeepDefaultSentence + DoubleLineBreak + kKeepQuestion;
    case MergeHistoryQuestion::OnlyOpenJobHasHistory:
      return "The currently-open job has a Production-Control history associated with it, but the job that "
             "is be "
             "to merged into it does not." +
             DoubleLineBreak + kKeepDefaultSentence + DoubleLineBreak + kKeepQuestion;
    case MergeHistoryQuestion::OnlyOtherJobHasHistory:
      return "The currently-open job does not have a Production-Control history associated with it, but the "
             "job "
             "that is to be merged into it does possess such a history." +
             DoubleLineBreak +
             "By default, the currently-open job will inherit the Production-Control history of the job that "
             "is "
             "merged into it." +
             DoubleLineBreak +
             "Do you want to accept this behavior?  Click Yes to accept it, or click No if you would you "
             "prefer "
             "that the currently-open job continues to have no Production-Control history after the merge.";
    case MergeHistoryQuestion::None:
      break;
  }
  return {};
}

int CheckMergeLimits(int times, const TMaterialLineCount& openJobCounts,
                     const TMaterialLineCount& otherJobCounts) {
  long long sum = 0;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const auto t = static_cast<std::size_t>(type);
    const long long total =
        static_cast<long long>(openJobCounts[t]) + static_cast<long long>(times) * otherJobCounts[t];
    sum += total;
    if (sum > kMaxMaterialListLines) return kMergeJobLimitExceeded;
    if (total > kMaxMaterialLinesOfOneType) return kMergeTypeLimitExceeded;
  }
  return kMergeDone;
}

namespace {

// As FindShippedMarkConflicts, the scanned job's lines read through its
// folder as opened (openFolder for the open job's, otherFolder for the
// other's; none where nothing of that job is there).
int FindShippedMarkConflictsIn(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                               const TFolderAndJobCombo& otherJob, bool keepOpenJobHistory,
                               bool inheritOtherJobHistory, TMergeConflicts& conflicts,
                               const OpenedJobFolder* openFolder, const OpenedJobFolder* otherFolder) {
  conflicts = {};
  if (!keepOpenJobHistory && !inheritOtherJobHistory) return kMergeDone;
  const TFolderAndJobCombo& historyJob = keepOpenJobHistory ? openJob : otherJob;
  const TFolderAndJobCombo& scannedJob = keepOpenJobHistory ? otherJob : openJob;
  int markCount = 0;
  CollectShippedMarks(dataRoot, historyJob, markCount, conflicts.HistoryMarks);

  // The lines the merge joins, type by type.
  const JobAsOpened scanned =
      ReadJobAsOpened(dataRoot, scannedJob, keepOpenJobHistory ? otherFolder : openFolder);
  int result = kMergeDone;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    for (const std::string& mark : scanned.PieceMarks[static_cast<std::size_t>(type)]) {
      int position = 0;
      bool found = false;
      FindStringInMarkList(markCount, conflicts.HistoryMarks, mark, position, found);
      if (!found) continue;
      result = kMergeShippedMarkConflicts;
      bool listed = false;
      for (int i = 0; i < conflicts.DupeCount; ++i)
        listed = listed || conflicts.DupeMarkList[static_cast<std::size_t>(i)] == position;
      if (!listed && conflicts.DupeCount < kMaxDupeMarks)
        conflicts.DupeMarkList[static_cast<std::size_t>(conflicts.DupeCount++)] = position;
    }
  }
  return result;
}

}  // namespace

int FindShippedMarkConflicts(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                             const TFolderAndJobCombo& otherJob, bool keepOpenJobHistory,
                             bool inheritOtherJobHistory, TMergeConflicts& conflicts) {
  conflicts = {};
  if (!keepOpenJobHistory && !inheritOtherJobHistory) return kMergeDone;
  const TFolderAndJobCombo& scannedJob = keepOpenJobHistory ? otherJob : openJob;
  const auto scannedFolder = OpenJobFolderWherePresent(dataRoot, scannedJob.Folder.Index);
  return FindShippedMarkConflictsIn(dataRoot, openJob, otherJob, keepOpenJobHistory, inheritOtherJobHistory,
                                    conflicts, scannedFolder.get(), scannedFolder.get());
}

int MergeJobFiles(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                  const TFolderAndJobCombo& otherJob, const TJobMergeChoice& choice,
                  TMergeConflicts& conflicts, const JobHoldCheck& askOpenJobHold) {
  if (choice.Times < 1 || choice.Times > kMaxTimesToMerge)
    throw KvError("A job can be merged 1 to 99 times, not " + std::to_string(choice.Times) + " times.");
  conflicts = {};
  // Both jobs are held; a save of either that was cut short is completed
  // before their files are read.
  CompleteInterruptedJobSave(dataRoot, otherJob.Folder.Index, otherJob.Job.Index);
  AskJobHold(askOpenJobHold, JobWrite::Merge);
  CompleteInterruptedJobSave(dataRoot, openJob.Folder.Index, openJob.Job.Index);

  char openDimension = 'E';
  char otherDimension = 'E';
  TTypesPresent typesOfOpenJob{};
  TTypesPresent typesOfOtherJob{};
  ReadJobTypes(dataRoot, openJob.Folder.Index, openJob.Job.Index, openDimension, typesOfOpenJob);
  ReadJobTypes(dataRoot, otherJob.Folder.Index, otherJob.Job.Index, otherDimension, typesOfOtherJob);

  // Each job's folder is opened once for the merge's reads of its files: a
  // member's link at its name gets none of theirs read as the job's.
  const OpenedJobFolder openFolder(dataRoot, openJob.Folder.Index);
  const auto otherFolder = OpenJobFolderWherePresent(dataRoot, otherJob.Folder.Index);

  const TMaterialLineCount openCounts = LineCountsOf(dataRoot, openJob, typesOfOpenJob);
  int result = CheckMergeLimits(choice.Times, openCounts, LineCountsOf(dataRoot, otherJob, typesOfOtherJob));
  if (result == kMergeDone && (choice.KeepOpenJobHistory || choice.InheritOtherJobHistory)) {
    result =
        FindShippedMarkConflictsIn(dataRoot, openJob, otherJob, choice.KeepOpenJobHistory,
                                   choice.InheritOtherJobHistory, conflicts, &openFolder, otherFolder.get());
  }
  if (result != kMergeDone) return result;

  const JobAsOpened other = ReadJobAsOpened(dataRoot, otherJob, otherFolder.get());
  // The lines taken can outnumber the counts at the head of the item files.
  result = CheckMergeLimits(choice.Times, openCounts, other.Counts);
  if (result != kMergeDone) return result;
  // Reading the other job may have taken long.
  AskJobHold(askOpenJobHold, JobWrite::Merge);
  ApplyJobFilesChange(dataRoot, openJob.Folder.Index, openJob.Job.Index,
                      NamingTheJobFolder(openFolder,
                                         [&] {
                                           return MergeChange(dataRoot, openJob, otherJob, choice,
                                                              openDimension, typesOfOpenJob, other,
                                                              openFolder, otherFolder.get());
                                         }),
                      FenceOfJobHold(askOpenJobHold, JobWrite::Merge));
  return kMergeDone;
}

std::string MergeTimesText(int times) {
  if (times == 1) return "once";
  if (times == 2) return "twice";
  return std::to_string(times) + " times";
}

std::string MergeResultText(int result, int times, const TFolderAndJobCombo& openJob,
                            const TFolderAndJobCombo& otherJob) {
  switch (result) {
    case kMergeDone: {
      const bool foldersDiffer = openJob.Folder.Index != otherJob.Folder.Index;
      std::string text = "Job " + Quoted(otherJob.Job.Name);
      if (foldersDiffer) text += " in Folder " + Quoted(otherJob.Folder.Name);
      text += " has been merged " + MergeTimesText(times) + " into Job " + Quoted(openJob.Job.Name);
      if (foldersDiffer) text += " in Folder " + Quoted(openJob.Folder.Name);
      return text + ".";
    }
    case kMergeTypeLimitExceeded:
      return "These jobs cannot be merged.  Combining them would cause one or more material types to exceed "
             "the "
             "maximum of " +
             std::to_string(kMaxMaterialLinesOfOneType) + " lines per material type.";
    case kMergeJobLimitExceeded:
      return "These jobs cannot be merged.  Combining them would yield a job containing more than the "
             "maximum of " +
             std::to_string(kMaxMaterialListLines) + " material lines per job.";
    default:
      break;
  }
  return {};
}

}  // namespace kv
