#pragma once
// The conversion of one folder of jobs written by an older version (data
// version 80 = release 8.0 .. 171 = 17.1) to the current layout, 172. Which
// conversions run depends on the version band (UpgradeStepsForVersion):
// the old job-file names and job list (up to 14.1), each job's item files
// (old_item_records.h), printout options (up to 12.3), production-control
// history (up to 15.0), length-nesting values (up to 12.4), plate-nesting
// values and default grades (up to 15.1), the bar widths of metric jobs (up
// to 11.0); below 13.0 the sorted and nested results are dropped, since those
// versions sorted and nested by other rules and layouts.
//
// This routine converts the folder where it lies, and is meant for a copy
// (folder_upgrade_swap.h works on a staging copy and swaps it in; a restore
// converts the folder it has just extracted into its own staging folder). A
// job whose files hold what cannot be converted is taken out of that folder
// (its files deleted, its slot freed) and named in the report; the caller
// keeps the job's files from before. Failures of the folder as a whole (its
// job list cannot be read or converted, a rename fails) and every failure of
// the file layer, in whichever job, raise KvError: the copy is then of no use.
//
// A converted folder carries the mark of its layout (Layout.Ver, the line
// "172", store/job_paths.h), written into the copy, so that it takes the
// folder's place together with the converted files. A folder in the current
// layout is never converted again: its files would be read as the old
// layouts and its jobs lost (the 9999-slot job list read as 40-byte names).
// A setup upgrade broken off half-way and run again finds some folders
// converted and some not, and converts only those.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/grades_and_bars_upgrade.h"
#include "maintenance/nesting_values_upgrade.h"
#include "maintenance/old_item_records.h"

namespace kv {

constexpr int kCurrentDataVersion = 172;

// What the conversion of a folder of one data version does.
struct FolderUpgradeSteps {
  bool RenameOldJobFiles = false;  // one-character names to suffix names
  int JobSlots = 9999;             // job numbers visited
  bool ConvertOldJobList = false;  // 40-byte names to the 9999-slot list
  bool ConvertJobs = false;        // the job list is read and each job visited
  bool ItemFiles = false;
  OldItemLayout ItemLayout = OldItemLayout::From152To171;
  bool PrintoutOptions = false;
  bool ShippingHistory = false;
  bool LengthNestingValues = false;
  bool PlateNestingValues = false;
  OldPlateValuesLayout PlateValuesLayout = OldPlateValuesLayout::From80To125;
  bool DefaultGrades = false;
  OldGradesLayout GradesLayout = OldGradesLayout::TwentyOneEntries;
  bool MetricBarWidths = false;
  bool ResetSortAndNest = false;

  bool operator==(const FolderUpgradeSteps&) const = default;
};

FolderUpgradeSteps UpgradeStepsForVersion(int dataVersion);

// True below 130.
bool VersionNeedsSortAndNestReset(int dataVersion);

struct UnconvertedJob {
  int JobNumber = 0;
  std::string JobName;
  std::string Reason;  // what could not be converted
  std::string KeptIn;  // where its files from before were kept, when known
};

struct FolderUpgradeReport {
  int DataVersion = 0;
  int ConvertedJobs = 0;
  std::vector<UnconvertedJob> JobsSetAside;
  // For the user: each history or printout options file that could not be
  // converted (the job kept), then each job set aside (JobSetAsideText,
  // added by whoever kept its files).
  std::vector<std::string> Messages;
  bool Cancelled = false;  // nothing was changed
};

struct FolderUpgradeControl {
  // Jobs done and jobs in all, after each job.
  std::function<void(int done, int total)> Progress;
  // Looked at before each job; when set the conversion stops and the report
  // says Cancelled (the folder is then half converted: only for a copy).
  const std::atomic<bool>* Cancel = nullptr;
};

// The message about a job set aside.
std::string JobSetAsideText(const UnconvertedJob& job, const std::string& folderName);

// Whether the folder holds the current layout already, so that an upgrade
// from dataVersion must leave it alone: it carries the mark of a layout of
// 172 or later, or (from a version up to 14.1, whose job list held 46 or 52
// names of 40 bytes) its job list is as long as only the 9999-slot list can
// be, as a folder converted by a release that wrote no mark has it. A look
// that fails raises.
bool FolderIsInCurrentLayout(int dataVersion, const std::string& dataRoot, int folderNumber);
// Whether the folder carries the mark of a layout of 172 or later.
bool FolderCarriesCurrentLayoutMark(const std::string& dataRoot, int folderNumber);
// The same for the mark at mark (a path through the folder as its run opened
// it): no file there is no mark.
bool LayoutMarkShowsCurrent(const std::string& mark);

// Converts the folder <workRoot>/Data/Data_NNNN in place, as described above;
// a folder in the current layout is left as it is (nothing converted).
// folderName is the folder's name as the user knows it, for the messages.
FolderUpgradeReport ConvertFolderInPlace(int dataVersion, const std::string& workRoot, int folderNumber,
                                         const std::string& folderName,
                                         const FolderUpgradeControl& control = {});

}  // namespace kv
