/*
 * Converts one folder of old jobs to the current layout where it lies. The data version is first
 * turned into a set of steps; then the file names and the job list are brought up to date, the
 * listed jobs are converted one by one, and the layout mark is written last. A job whose content
 * cannot be converted loses its files and its slot and is named in the report, while folder and
 * file-layer failures leave by exception. The checks of the mark and of the job list's length keep
 * a folder that is already current from being converted twice.
 */
#include "maintenance/folder_upgrade.h"

#include <cstdint>
#include <set>
#include <string_view>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "maintenance/item_file_upgrade.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "reports/printout_info.h"
#include "reports/printout_info_upgrade.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/kv_error.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"
#include "store/shipping_history_conversion.h"

namespace kv {
namespace {

constexpr int kLastOldVersion = 171;
constexpr std::int64_t kLayoutMarkLongest = 64;

// The data version a layout mark names: its leading digits; 0 when none.
int MarkedVersion(std::string_view bytes) {
  int version = 0;
  // Stopping after six digits keeps the int from overflowing. "172" and a line end gives 172, as
  // the carriage return ends the loop; a text that starts with a letter gives 0, which is below
  // 172 and so never counts as current.
  for (std::size_t i = 0; i < bytes.size() && i < 6 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
    version = version * 10 + (bytes[i] - '0');
  return version;
}

bool Between(int v, int from, int to) { return v >= from && v <= to; }

std::string HistoryNotConvertedText(const std::string& jobName, const std::string& folderName) {
  return "An error occurred while updating the Production-Control history for job " + jobName +
         " in folder " + folderName + "." + kBlankLine +
         "Since the job's history contained corrupted data, that history was set aside, but the job was "
         "retained.  The restored job should function properly but will lack its shipping history.";
}

std::string PrintoutOptionsNotConvertedText(const std::string& jobName, const std::string& folderName) {
  return "The printout options of job " + jobName + " in folder " + folderName +
         " could not be converted.  The job will use the default printout options.";
}

// The conversions of one job, in the order the old layouts need them.
void ConvertJob(const FolderUpgradeSteps& steps, int dataVersion, const std::string& root, int folderNumber,
                int job, const std::string& jobName, const std::string& folderName,
                FolderUpgradeReport& report) {
  // From152To171 is also the default layout, so ItemFiles is tested beside it. For the older
  // layouts the item files wait until printout options and history are done.
  const bool itemsFirst = steps.ItemLayout == OldItemLayout::From152To171;
  if (steps.ItemFiles && itemsFirst) UpgradeJobItemFiles(steps.ItemLayout, root, folderNumber, job);
  if (steps.PrintoutOptions) {
    const std::string path = PrintoutInfoFileNameForJob(root, folderNumber, job);
    // Failure is read from the disk: a file that was there before the upgrade and is gone after it
    // could not be converted. A job that had none gets no message.
    const bool had = FileExists(path).Present();
    UpgradeBinaryPrintoutInfoFile(root, folderNumber, job);
    if (had && FileExists(path).Absent())
      report.Messages.push_back(PrintoutOptionsNotConvertedText(jobName, folderName));
  }
  if (steps.ShippingHistory) {
    const std::string path = GetShippedHistoryPath(root, folderNumber, job);
    // The conversion is handed a reader of the printout info, which was upgraded just above where
    // the version needs it. A false result adds a message and the job goes on; an exception leaves
    // for ConvertFolderInPlace to judge.
    if (FileExists(path).Present() &&
        !ConvertShippedHistoryFile(path, GetFolderDirectory(root, folderNumber), job, dataVersion,
                                   ReadTicketTextsFromPrintoutInfo)) {
      report.Messages.push_back(HistoryNotConvertedText(jobName, folderName));
    }
  }
  if (steps.ItemFiles && !itemsFirst) UpgradeJobItemFiles(steps.ItemLayout, root, folderNumber, job);
  if (steps.LengthNestingValues)
    UpgradeLengthNestingValuesFile(GetLengthNestingValuesPath(root, folderNumber, job));
  if (steps.PlateNestingValues)
    UpgradePlateNestingValuesFile(steps.PlateValuesLayout, PlateStockFileName(root, folderNumber, job));
  if (steps.DefaultGrades) UpgradeGradesFile(steps.GradesLayout, root, folderNumber, job);
  if (steps.MetricBarWidths) ConvertMetricBarWidthsToMillimeters(root, folderNumber, job);
}

// Takes every file of the job out of the folder being converted.
void RemoveJobFiles(const std::string& root, int folderNumber, int job) {
  // The number in the file name decides, not the job list, so this also serves jobs refused while
  // the list was converted.
  const std::string folder = GetFolderDirectory(root, folderNumber);
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (!entry.isFolder && JobNumberOfFileName(entry.name) == job)
      DeleteFileVerified(folder + "/" + entry.name, true);
  }
}

// Every job number that has files, listed or not.
void ResetSortAndNestResults(const std::string& root, int folderNumber) {
  // Several files can give the same number; the set keeps it once, and it is complete before the
  // first result is deleted.
  std::set<int> jobsWithFiles;
  for (const FolderEntry& entry : ListFolderEntries(GetFolderDirectory(root, folderNumber))) {
    if (const int job = JobNumberOfFileName(entry.name); job != 0 && !entry.isFolder)
      jobsWithFiles.insert(job);
  }
  for (const int job : jobsWithFiles) {
    // Read once, before the sorted files go, so that the test for nested results still sees the
    // state the job had.
    const int state = GetJobProcessingState(root, folderNumber, job);
    if (state == kJobNotProcessed) continue;
    DeleteJobSortedFiles(root, folderNumber, job);
    if (state == kJobNested) DeleteJobNestingResults(root, folderNumber, job);
  }
}

}  // namespace

// For 140 this gives: names and job list converted, then history, item files as From130To151,
// plate values and grades with the ten-byte suffix; no printout options, length values, bar widths
// or reset.
FolderUpgradeSteps UpgradeStepsForVersion(int v) {
  FolderUpgradeSteps s;
  s.JobSlots = JobSlotsOfDataVersion(v);
  s.ResetSortAndNest = VersionNeedsSortAndNestReset(v);
  // Outside the old versions just the two fields above are set; the rest keep their defaults, so
  // no job is visited.
  if (!Between(v, kFirstOldVersion, kLastOldVersion)) return s;
  s.RenameOldJobFiles = s.ConvertOldJobList = v <= 141;
  s.ConvertJobs = true;
  // Versions 126 to 129 skip the item files, plate values and grades. The layouts chosen below for
  // 127 have no effect, as their flags are false.
  s.ItemFiles = v <= 125 || v >= 130;
  // The order of the tests matters, as each relies on the earlier ones having failed: were 125 not
  // asked for before 151, its files would be read as From130To151.
  s.ItemLayout = v <= 124   ? OldItemLayout::From80To124
                 : v == 125 ? OldItemLayout::Of125
                 : v <= 151 ? OldItemLayout::From130To151
                            : OldItemLayout::From152To171;
  s.PrintoutOptions = v <= 123;
  s.ShippingHistory = v <= 150;
  s.LengthNestingValues = v <= 124;
  s.PlateNestingValues = v <= 125 || Between(v, 130, 151);
  s.PlateValuesLayout = v <= 125 ? OldPlateValuesLayout::From80To125 : OldPlateValuesLayout::From130To151;
  // Grades follow the plate values' condition, so changing that one moves both steps.
  s.DefaultGrades = s.PlateNestingValues;
  s.GradesLayout = v <= 124   ? OldGradesLayout::TwentyOneEntries
                   : v == 125 ? OldGradesLayout::TwentyThreeEntries
                              : OldGradesLayout::WithTenByteSuffix;
  s.MetricBarWidths = v <= 110;
  return s;
}

bool VersionNeedsSortAndNestReset(int dataVersion) { return dataVersion < 130; }

bool FolderCarriesCurrentLayoutMark(const std::string& dataRoot, int folderNumber) {
  // The mark is read through the folder opened beneath the data tree: a
  // member's link at its name, or at Data's, gets no mark of theirs taken as
  // the folder's (and the folder left unconverted). No folder: no mark, told
  // at once (an open waits out a folder missing for a moment, as on a share,
  // and a run before the folders are made asks of each).
  if (FolderExists(GetFolderDirectory(dataRoot, folderNumber)).Absent()) return false;
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened) return false;
  const OpenedJobFolder& folder = *opened;
  const std::string mark = folder.PathOf(FolderLayoutMarkPath(dataRoot, folderNumber));
  return NamingTheJobFolder(folder, [&] { return LayoutMarkShowsCurrent(mark); });
}

// A later layout counts as current too: a mark of 180 gives true, one of 171 false. A read that
// fails also gives false.
bool LayoutMarkShowsCurrent(const std::string& mark) {
  if (FileExists(mark).Absent()) return false;
  std::string bytes;
  // A mark is one short line; anything longer is no mark of ours.
  return ReadFileStartWithRetries(mark, -1, bytes, kLayoutMarkLongest) &&
         MarkedVersion(bytes) >= kCurrentDataVersion;
}

// The mark settles it when present. Without one, the list's length is asked only for versions up
// to 141, where an old list has at most 52 * 40 = 2080 bytes; a version such as 150 has no list to
// convert, so its length would tell nothing.
bool FolderIsInCurrentLayout(int dataVersion, const std::string& dataRoot, int folderNumber) {
  if (FolderCarriesCurrentLayoutMark(dataRoot, folderNumber)) return true;
  if (!UpgradeStepsForVersion(dataVersion).ConvertOldJobList) return false;
  // An old list is at most 52 names of 40 bytes; the current one ends each
  // of its 9999 names with a byte of its own.
  return FileSizeByName(GetJobDirectoryPath(dataRoot, folderNumber)) >= kListSlotCount;
}

std::string JobSetAsideText(const UnconvertedJob& job, const std::string& folderName) {
  std::string text = "Job " + job.JobName + " in folder " + folderName +
                     " could not be converted, so it was set aside and is no longer in the folder." +
                     kBlankLine + "The reason: " + job.Reason;
  // ConvertFolderInPlace leaves KeptIn empty, so the caller must fill it in before asking for this
  // text, or the last paragraph is missing.
  if (!job.KeptIn.empty())
    text += kBlankLine + "Its files, as they were before, are kept in " + job.KeptIn + ".";
  return text;
}

// When this throws or reports Cancelled, the folder may be partly converted and has not been given
// the new mark. A normal return with no converted jobs can also mean that the folder was current
// already.
FolderUpgradeReport ConvertFolderInPlace(int dataVersion, const std::string& workRoot, int folderNumber,
                                         const std::string& folderName, const FolderUpgradeControl& control) {
  FolderUpgradeReport report;
  report.DataVersion = dataVersion;
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  const std::string folder = GetFolderDirectory(workRoot, folderNumber);
  if (FolderExists(folder).Absent()) throw KvError("The folder to be converted does not exist: " + folder);
  if (dataVersion >= kCurrentDataVersion || FolderIsInCurrentLayout(dataVersion, workRoot, folderNumber))
    return report;

  if (steps.ConvertJobs) {
    // Renaming comes first, because the later steps find a job's files by their new names.
    RenameOldJobFilesToSuffixNames(dataVersion, workRoot, folderNumber);
    std::vector<RefusedJobName> refused;
    if (steps.ConvertOldJobList) refused = ConvertOldJobDirectoryFile(dataVersion, workRoot, folderNumber);

    TJobList jobs;
    int used = 0;
    int free = 0;
    FileVariable listFile;
    // The list is in the 9999-slot form by now, converted just above if it was old. The same
    // listFile goes to WriteJobDirectory later.
    if (const int code = ReadJobDirectory(listFile, workRoot, folderNumber, jobs, used, free, false);
        code != 0) {
      throw KvError(FileOpenErrorText(GetJobDirectoryPath(workRoot, folderNumber), code));
    }
    for (const RefusedJobName& job : refused) {
      RemoveJobFiles(workRoot, folderNumber, job.JobNumber);
      report.JobsSetAside.push_back(
          {job.JobNumber, job.Name, "Its name holds a character that the job list cannot keep.", {}});
    }

    int total = 0;
    // Slots count from 1, the array from 0. Empty slots are left out so that progress ends at the
    // total: with slots 1, 2 and 5 named it runs to 3 of 3, even if job 2 is set aside.
    for (int i = 1; i <= steps.JobSlots; ++i) total += jobs[i - 1].Name.empty() ? 0 : 1;
    int done = 0;
    bool listChanged = false;
    for (int i = 1; i <= steps.JobSlots; ++i) {
      TJob& job = jobs[i - 1];
      if (job.Name.empty()) continue;
      // Jobs set aside so far have lost their files, but the list on the disk still names them,
      // since it is written after the loop. A cancelled folder is therefore of no use.
      if (control.Cancel && control.Cancel->load()) {
        report.Cancelled = true;
        return report;
      }
      try {
        ConvertJob(steps, dataVersion, workRoot, folderNumber, i, job.Name, folderName, report);
        ++report.ConvertedJobs;
      } catch (const KvError& e) {
        // Only what the job's files hold sends it aside. A failure of the file
        // layer says nothing about the job: it ends the upgrade, and the
        // caller keeps the folder as it was.
        if (IsFileLayerFailure(e)) throw;
        // The report copies the name before the slot is cleared. Should the removal of the files
        // fail, that exception ends the whole upgrade.
        report.JobsSetAside.push_back({i, job.Name, e.what(), {}});
        RemoveJobFiles(workRoot, folderNumber, i);
        job.Name.clear();
        listChanged = true;
      }
      if (control.Progress) control.Progress(++done, total);
    }
    // One write covers all the slots freed in the loop; with none freed the list stays as it was
    // read.
    if (listChanged) {
      if (const int code = WriteJobDirectory(listFile, jobs, workRoot, folderNumber, false, true);
          code != 0) {
        throw KvError(FileOpenErrorText(GetJobDirectoryPath(workRoot, folderNumber), code));
      }
    }
  }
  // By now the files of jobs set aside are gone, so only the remaining ones are looked at.
  if (steps.ResetSortAndNest) ResetSortAndNestResults(workRoot, folderNumber);
  // The mark must stay the last write. Written earlier, it would make a folder whose conversion
  // then failed pass for current, and a second run would leave its old files unconverted.
  SaveFileAtomically(FolderLayoutMarkPath(workRoot, folderNumber),
                     std::to_string(kCurrentDataVersion) + "\r\n");
  return report;
}

}  // namespace kv
