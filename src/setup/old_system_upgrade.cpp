#include "setup/old_system_upgrade.h"

#include <cerrno>
#include <cstdint>

#include "maintenance/folder_upgrade.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/grades_and_bars_upgrade.h"
#include "maintenance/nesting_values_upgrade.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "setup/setup_file_routines.h"
#include "shared/ansi_codec.h"
#include "shared/atomic_file_save.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_folder_ops.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/system_folder.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/default_grades.h"
#include "store/job_lists.h"
#include "store/job_paths.h"

namespace kv {
namespace {

constexpr int kNewDataFolderCount = 52;
constexpr int kLastReorganisedVersion = 141;
constexpr int kOldNameBytes = 40;
constexpr int kCurrentPriceUnitsBytes = 24;

// An old file or folder in whatever letter case a Windows system left it.
std::string OldName(const std::string& root, const std::string& name) {
  const std::string found = FindInFolderIgnoringCase(root, name);
  return found.empty() ? PathInFolder(root, name) : found;
}

// Whether a system-wide file is in the current layout already, converted by
// a run broken off before the system took the current version: converted
// again, it would be read as an old one. Every current file is longer than
// an old one of its kind can be: the length-nesting values 263 bytes against
// 235, the default grades 345 against at most 299, the price units 24
// against 22; the plate-nesting values hold 22 words a plate against at most
// 20 (with no plates the layouts do not differ).
bool FileIsAtLeast(const std::string& path, std::int64_t bytes) { return FileSizeByName(path) >= bytes; }

bool PlateValuesAreCurrent(const std::string& path) {
  if (FileExists(path).Absent()) return false;
  const std::string bytes = ReadWholeUpgradeFile(path, 1 << 20);
  if (bytes.size() < 2) return false;
  const int plates = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
  return plates > 0 && bytes.size() == 2 * (3 + static_cast<std::size_t>(plates) * kWordsPerStockPlate);
}

void UpgradeSystemWideDefaults(int dataVersion, const std::string& root) {
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  if (steps.LengthNestingValues &&
      !FileIsAtLeast(GetDefaultLengthNestingValuesPath(root), kLengthNestingValuesFileBytes))
    UpgradeLengthNestingValuesFile(GetDefaultLengthNestingValuesPath(root));
  if (steps.PlateNestingValues && !PlateValuesAreCurrent(DefaultPlateStockFileName(root)))
    UpgradePlateNestingValuesFile(steps.PlateValuesLayout, DefaultPlateStockFileName(root));
  if (steps.DefaultGrades) {
    const std::string path = GetDefaultGradesPath(root);
    if (FileExists(path).Present() && !FileIsAtLeast(path, kDefaultGradesFileBytes)) {
      const DefaultGradeTables tables =
          DecodeOldDefaultGrades(ReadWholeUpgradeFile(path, 1 << 16), steps.GradesLayout, path);
      WriteDefaultGrades(root, 0, 0, true, tables.Prefixes, tables.Grades, tables.Suffixes);
    }
  }
}

// The folder list at its current name is in the current layout already: an
// old list is at most 52 names of 40 bytes, the current one ends each of its
// 9999 names with a byte of its own. So a run broken off after the list was
// converted neither converts it again nor backs it up over the old one.
bool FolderListIsCurrent(const std::string& root) {
  return FileSizeByName(root + "/folders.txt") >= kListSlotCount;
}

}  // namespace

std::string OldSortDataFileName(const std::string& root, int folderNumber) {
  return root + "/SortDat" + JobNumberToFileCharacter(folderNumber);
}

void BackUpOldDataFolder(const TInstallationContext& context, int dataVersion, const std::string& root) {
  if (FolderExists(root + "/Data").Absent()) CreateDirectoryVerified(root + "/Data");
  const std::string backup = root + "/Backups/Data_Old_Version_" + std::to_string(dataVersion);
  if (FolderExists(backup).Absent()) ForceDirectoriesWithRetries(backup);
  if (!FolderListIsCurrent(root)) {
    const std::string folderList = OldName(root, "Folders.Txt");
    std::string listFolder;
    bool noParent = false;
    SplitParentFolder(folderList, listFolder, noParent);
    CopyNamedFileBetweenFoldersWithRetries(listFolder, backup, FileNameOfPath(folderList), true);
  }
  const int oldFolders = JobSlotsOfDataVersion(dataVersion);
  for (int n = 1; n <= kNewDataFolderCount; ++n) {
    // A run broken off before may have moved the folder already (its old
    // folder's list is in it then, and must not give way to an empty one),
    // or moved and converted it: an old folder that stayed beside it is not
    // copied over it again.
    const std::string current = GetFolderDirectory(root, n);
    if (FolderCarriesCurrentLayoutMark(root, n)) continue;
    if (FolderExists(current).Absent() || FileExists(GetJobDirectoryPath(root, n)).Absent())
      CreateFolderDirectory(root, n);
    if (n <= oldFolders) {
      const std::string old = OldName(root, FileNameOfPath(OldSortDataFileName(root, n)));
      if (CopyFolderTree(old, current, "*.*", true)) {
        const std::string kept = backup + "/SortDat" + JobNumberToFileCharacter(n);
        if (FolderExists(kept).Absent()) CreateDirectoryVerified(kept);
        if (CopyFolderTree(old, kept, "*.*", true)) {
          try {
            if (FolderExists(old).Present()) DeleteFolderTree(old);
          } catch (const KvError&) {
            // The old folder is kept in the backup; a leftover does no harm.
          }
        } else {
          ShowErrorMessage("An error occurred in copying the files from " + old + "to " + kept + ".");
        }
      } else {
        ShowErrorMessage("An error occurred in copying the files from " + old + "to " + current + ".");
      }
    }
    context.Gauges->UpdateTaskGauge(n * 100 / kNewDataFolderCount);
  }
}

void UpgradeFolderListFile(const TInstallationContext& context, int dataVersion, const std::string& root) {
  if (FolderListIsCurrent(root)) {
    // Converted by a run broken off before it removed the old list, which the
    // backup holds.
    for (const FolderEntry& entry : ListFolderEntries(root)) {
      if (!entry.isFolder && entry.name != "folders.txt" && AsciiUpperCase(entry.name) == "FOLDERS.TXT")
        DeleteFileVerified(root + "/" + entry.name, true);
    }
    context.Gauges->UpdateTaskGauge(100);
    return;
  }
  const std::string oldList = OldName(root, "Folders.Txt");
  const int oldFolders = JobSlotsOfDataVersion(dataVersion);
  const std::vector<std::string> names =
      DecodeOldJobList(ReadWholeUpgradeFile(oldList, std::int64_t{kOldNameBytes} * 100), oldFolders);
  context.Gauges->UpdateTaskGauge(40);
  TFolderList folders(kListSlotCount);
  for (int i = 1; i <= kListSlotCount; ++i) {
    TFolder& folder = folders[static_cast<std::size_t>(i - 1)];
    folder.Index = i;
    folder.Name =
        i <= oldFolders && i <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i - 1)] : "";
    folder.WorkingDirectory = GetFolderDirectory(root, i);
  }
  context.Gauges->UpdateTaskGauge(75);
  FileVariable file(FileKind::Untyped);
  const int result = WriteFolderList(file, folders, root, false, true);
  context.Gauges->UpdateTaskGauge(95);
  if (result != 0) {
    ShowFileOpenError(root + "/folders.txt", result, true);
  } else if (oldList != root + "/folders.txt" && FileExists(oldList).Present()) {
    // On Windows the new list replaced the old one of the same name; here
    // the names differ in case, and the old list is in the backup.
    DeleteFileVerified(oldList, true);
  }
  context.Gauges->UpdateTaskGauge(100);
}

void UpgradePriceUnitsFile(const std::string& root) {
  const std::string name = root + "/Estimate.Def";
  // Widened already by a run broken off before the system took its version.
  if (FileIsAtLeast(name, kCurrentPriceUnitsBytes)) return;
  std::string old;
  try {
    old = ReadWholeUpgradeFile(name, 1 << 10);
  } catch (const KvError&) {
    ShowErrorMessage("Some problem occurred in opening the stream to read & write the following file: " +
                     std::string(kBlankLine) + name);
    return;
  }
  if (old.size() < 22) {
    ShowErrorMessage("A stream was successfully opened for the " + name +
                     " file, but a problem was encounted while reading from it.");
    return;
  }
  // old[1..22] in the 22-type numbering; the HSS types 16 and 18 take the
  // unit of tube (15), and old 16..22 move to 17 and 19..24.
  const auto at = [&](int oldType) { return old[static_cast<std::size_t>(oldType - 1)]; };
  std::string units = old.substr(0, 15);
  units += at(15);
  units += at(16);
  units += at(15);
  for (int type = 17; type <= 22; ++type) units += at(type);
  try {
    SaveFileAtomically(name, units);
  } catch (const KvError&) {
    ShowErrorMessage(
        "A stream was successfully opened for the " + name +
        " file, and data was read from the file, but a problem was encounted while writing to it.");
  }
}

void UpgradeOldSystemData(const TInstallationContext& context, int v, const std::string& source,
                          const OpenedFolder& system) {
  TInstallationGauges& gauges = *context.Gauges;
  // The upgrade's conversions go by path: the folder is asked for before
  // them and before the archive.
  system.StopUnlessAtItsName();
  const std::string& root = system.Path();
  const bool reorganise = v >= kOldestUpgradableVersion && v <= kLastReorganisedVersion;
  if (reorganise) {
    gauges.Status("Reorganizing data into the new system's format...");
    gauges.ActivateTaskGauge("This Task:");
    BackUpOldDataFolder(context, v, root);
    gauges.DeactivateTaskGauge();
    gauges.UpdateOverallGauge(2);
    gauges.Status("Upgrading Folders.Txt to new file structure...");
    gauges.ActivateTaskGauge("This Task:");
    UpgradeFolderListFile(context, v, root);
    gauges.DeactivateTaskGauge();
    gauges.UpdateOverallGauge(3);
  }

  FileVariable listFile(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  const int listResult = ReadFolderList(listFile, root, folders, used, free, false);
  gauges.UpdateOverallGauge(5);
  if (listResult != 0) {
    ShowFileOpenError("folders.txt", listResult, true);
  } else {
    // Old systems are visited folder by folder up to their count of folders,
    // newer ones in every folder that has a name. The upgrade of a folder
    // first settles what a run broken off left of its swap, then passes over
    // a folder in the current layout: the folders that had no old one got an
    // empty list of today, and a run broken off converted some already.
    std::vector<int> toConvert;
    for (const TFolder& folder : folders) {
      if (reorganise ? folder.Index <= kNewDataFolderCount : !folder.Name.empty())
        toConvert.push_back(folder.Index);
    }
    gauges.ActivateTaskGauge("This Task:");
    for (std::size_t i = 0; i < toConvert.size(); ++i) {
      const int n = toConvert[i];
      const std::string folderName = folders[static_cast<std::size_t>(n - 1)].Name;
      gauges.Status("Updating material files for jobs in Folder #" + std::to_string(n) + "...");
      FolderUpgradeControl control;
      control.Progress = [&](int done, int total) {
        const double share = total > 0 ? static_cast<double>(done) / total : 1.0;
        gauges.UpdateTaskGauge(static_cast<int>((i + share) * 100 / toConvert.size()));
      };
      try {
        const FolderUpgradeReport report = UpgradeFolder(v, root, n, folderName, control);
        for (const std::string& message : report.Messages) ShowErrorMessage(message);
      } catch (const FolderUpgradeUnsettled& e) {
        // The jobs set aside before the swap are where these messages say.
        for (const std::string& message : e.Report().Messages) ShowErrorMessage(message);
        ShowErrorMessage(
            "The jobs of folder " + folderName +
            " could not be upgraded, and it cannot be seen whether the folder holds them as they "
            "were or upgraded; the next opening of one of its jobs settles it." +
            kBlankLine + e.what());
      } catch (const KvError& e) {
        ShowErrorMessage("The jobs of folder " + folderName +
                         " could not be upgraded; the folder was left as it "
                         "was." +
                         kBlankLine + e.what());
      }
      gauges.UpdateOverallGauge(5 + static_cast<int>((i + 1) * 8 / toConvert.size()));
    }
    gauges.DeactivateTaskGauge();
    gauges.Status("Updating system-wide nesting values and default grades...");
    UpgradeSystemWideDefaults(v, root);
  }
  gauges.UpdateOverallGauge(13);

  if (v >= kOldestUpgradableVersion && v <= 124) {
    gauges.Status("Updating estimating price units file...");
    UpgradePriceUnitsFile(root);
  }
  gauges.UpdateOverallGauge(14);
  // A run broken off after it moved the settings aside left an empty
  // OruUsers beside OruUsersOld: there is nothing to move again.
  if (v >= kOldestUpgradableVersion && v <= 123 && FolderExists(root + "/OruUsers").Present() &&
      !(FolderExists(root + "/OruUsersOld").Present() && FolderIsEmpty(root + "/OruUsers"))) {
    RenameFolderWithRetries(root + "/OruUsers", root + "/OruUsersOld");
    CreateDirectoryVerified(root + "/OruUsers");
  }
  gauges.UpdateOverallGauge(16);
  ExtractPrimaryArchive(context, source, system);
  system.StopUnlessAtItsName();
  if (v <= 91) CopyFileWithRetries(root + "/MkScheme.Tmp", GetDefaultPieceMarkSchemePath(root));
}

void UpgradeOldSystemData(const TInstallationContext& context, int v, const std::string& source,
                          const std::string& root) {
  const OpenedFolder system(root);
  if (!system.Opened())
    throw KvInOutError("Could not open the system folder " + root +
                           ": it is missing, or is a link, which the installation does not follow.",
                       system.OpenFailedForMove() ? ENOENT : EIO);
  UpgradeOldSystemData(context, v, source, system);
}

}  // namespace kv
