#include "setup/old_system_upgrade.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/save_in_opened_folder.h"
#include "files/share_mode.h"
#include "files/system_folder.h"
#include "maintenance/folder_upgrade.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/grades_and_bars_upgrade.h"
#include "maintenance/nesting_values_upgrade.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "platform/posix_io.h"
#include "setup/setup_file_routines.h"
#include "shared/ansi_codec.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/default_grades.h"
#include "store/job_list_name.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"

namespace kv {
namespace {

constexpr int kNewDataFolderCount = 52;
constexpr int kLastReorganisedVersion = 141;
constexpr int kOldNameBytes = 40;
constexpr int kCurrentPriceUnitsBytes = 24;
// The folder of the data folders, and that of the old ones kept, in the
// system folder.
constexpr char kDataFoldersName[] = "Data";
constexpr char kBackupsName[] = "Backups";
constexpr char kUserSettingsName[] = "OruUsers";
constexpr char kOldUserSettingsName[] = "OruUsersOld";

// Everything below reaches the system folder, and the folders in it, through
// the folder setup opened and checked: another member may rename any of them
// away and put a link at its name while the upgrade runs, and a path made
// from the name would then lead the upgrade's writes there. Reads go the same
// way, so that nothing of theirs is taken for the shop's data.

// An old file or folder of the folder, in whatever letter case a Windows
// system left it; the name itself when there is none.
std::string OldNameIn(const OpenedFolder& folder, const std::string& name) {
  folder.StopUnlessAtItsName();
  std::string found;
  for (const FolderEntry& entry : ListFolderEntriesAt(folder.Descriptor(), folder.Path())) {
    if (entry.name == name) return name;
    if (found.empty() && AsciiUpperCase(entry.name) == AsciiUpperCase(name)) found = entry.name;
  }
  return found.empty() ? name : found;
}

// The whole plain file name of the folder; nothing when it is not there. A
// file longer than tooLong is not read: it raises KvError naming the file,
// since no file of the old layouts is that long.
std::optional<std::string> ReadWholeUpgradeFileIn(const OpenedFolder& folder, const std::string& name,
                                                  std::int64_t tooLong) {
  folder.StopUnlessAtItsName();
  std::optional<std::string> bytes =
      ReadFileStartInFolderAt(folder.Descriptor(), folder.Path(), name, tooLong + 1);
  if (bytes && static_cast<std::int64_t>(bytes->size()) > tooLong)
    throw KvError("The following file is longer than any file of its kind can be: " +
                  PathInFolder(folder.Path(), name));
  return bytes;
}

// The size of the plain file name in the folder; -1 when nothing is there.
std::int64_t FileSizeIn(const OpenedFolder& folder, const std::string& name) {
  folder.StopUnlessAtItsName();
  const NameLook look = LookUpNameAt(folder.Descriptor(), name, PathInFolder(folder.Path(), name));
  return look.Present() && !look.IsFolder() ? static_cast<std::int64_t>(look.Status().size) : -1;
}

// Whether a system-wide file is in the current layout already, converted by
// a run broken off before the system took the current version: converted
// again, it would be read as an old one. Every current file is longer than
// an old one of its kind can be: the length-nesting values 263 bytes against
// 235, the default grades 345 against at most 299, the price units 24
// against 22; the plate-nesting values hold 22 words a plate against at most
// 20 (with no plates the layouts do not differ).
bool PlateValuesAreCurrent(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  const int plates = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
  return plates > 0 && bytes.size() == 2 * (3 + static_cast<std::size_t>(plates) * kWordsPerStockPlate);
}

void UpgradeSystemWideDefaults(int dataVersion, const OpenedFolder& system) {
  const std::string& root = system.Path();
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  if (steps.LengthNestingValues) {
    const std::string path = GetDefaultLengthNestingValuesPath(root);
    const std::string name = FileNameOfPath(path);
    if (FileSizeIn(system, name) < kLengthNestingValuesFileBytes)
      if (const std::optional<std::string> old = ReadWholeUpgradeFileIn(system, name, 1 << 16))
        SaveFileIntoOpenedFolder(system, name, ConvertOldLengthNestingValues(*old, path));
  }
  if (steps.PlateNestingValues) {
    const std::string path = DefaultPlateStockFileName(root);
    const std::string name = FileNameOfPath(path);
    if (const std::optional<std::string> old = ReadWholeUpgradeFileIn(system, name, 1 << 20);
        old && !PlateValuesAreCurrent(*old))
      SaveFileIntoOpenedFolder(system, name,
                               ConvertOldPlateNestingValues(*old, steps.PlateValuesLayout, path));
  }
  if (steps.DefaultGrades) {
    const std::string path = GetDefaultGradesPath(root);
    const std::string name = FileNameOfPath(path);
    const std::int64_t size = FileSizeIn(system, name);
    if (size >= 0 && size < kDefaultGradesFileBytes) {
      if (const std::optional<std::string> old = ReadWholeUpgradeFileIn(system, name, 1 << 16)) {
        const DefaultGradeTables tables = DecodeOldDefaultGrades(*old, steps.GradesLayout, path);
        SaveFileIntoOpenedFolder(system, name,
                                 EncodeDefaultGrades(tables.Prefixes, tables.Grades, tables.Suffixes));
      }
    }
  }
}

// The folder list at its current name is in the current layout already: an
// old list is at most 52 names of 40 bytes, the current one ends each of its
// 9999 names with a byte of its own. So a run broken off after the list was
// converted neither converts it again nor backs it up over the old one.
bool FolderListIsCurrent(const OpenedFolder& system) {
  return FileSizeIn(system, FileNameOfPath(GetFolderListPath(system.Path()))) >= kListSlotCount;
}

// Whether the data folder's directory and its job list stand.
bool DataFolderHasItsList(const OpenedFolder& dataFolders, const std::string& name) {
  dataFolders.StopUnlessAtItsName();
  const std::string shown = PathInFolder(dataFolders.Path(), name);
  if (!LookUpNameAt(dataFolders.Descriptor(), name, shown).IsFolder()) return false;
  const OpenedFolder folder(dataFolders, name);
  folder.StopUnlessAtItsName();
  return LookUpNameAt(folder.Descriptor(), kJobListName, PathInFolder(shown, kJobListName)).Present();
}

// Whether the data folder carries the mark of the current layout, read
// through the folder opened beneath the folder of data folders as opened.
bool DataFolderCarriesCurrentLayoutMark(const OpenedFolder& dataFolders, const std::string& name) {
  dataFolders.StopUnlessAtItsName();
  const std::string shown = PathInFolder(dataFolders.Path(), name);
  if (!LookUpNameAt(dataFolders.Descriptor(), name, shown).IsFolder()) return false;
  const OpenedFolder folder(dataFolders, name);
  folder.StopUnlessAtItsName();
  return LayoutMarkShowsCurrent(folder.PathThroughIt() + "/" + FileNameOfPath(FolderLayoutMarkPath("", 1)));
}

// A folder of the system folder opened beneath it, made first when missing.
void MakeFolderIn(const OpenedFolder& folder, const std::string& name) {
  folder.StopUnlessAtItsName();
  folder.MakeFolderIfMissing(name);
}

// The old users' settings go to OruUsersOld, and OruUsers is made anew, by
// names in the system folder as opened.
void MoveOldUserSettingsAside(const OpenedFolder& system) {
  const std::string& root = system.Path();
  system.StopUnlessAtItsName();
  if (!LookUpNameAt(system.Descriptor(), kUserSettingsName, PathInFolder(root, kUserSettingsName)).IsFolder())
    return;
  const OpenedFolder settings(system, kUserSettingsName);
  settings.StopUnlessAtItsName();
  if (LookUpNameAt(system.Descriptor(), kOldUserSettingsName, PathInFolder(root, kOldUserSettingsName))
          .IsFolder() &&
      ListFolderEntriesAt(settings.Descriptor(), settings.Path()).empty())
    return;
  RenameFolderWithRetries(system, kUserSettingsName, kOldUserSettingsName);
  MakeFolderIn(system, kUserSettingsName);
}

}  // namespace

std::string OldSortDataFileName(const std::string& root, int folderNumber) {
  return root + "/SortDat" + JobNumberToFileCharacter(folderNumber);
}

void BackUpOldDataFolder(const TInstallationContext& context, int dataVersion, const OpenedFolder& system) {
  const std::string& root = system.Path();
  MakeFolderIn(system, kDataFoldersName);
  const OpenedFolder dataFolders(system, kDataFoldersName);
  const std::string backupName = "Data_Old_Version_" + std::to_string(dataVersion);
  MakeFolderIn(system, kBackupsName);
  const OpenedFolder backups(system, kBackupsName);
  MakeFolderIn(backups, backupName);
  const OpenedFolder backup(backups, backupName);
  if (!FolderListIsCurrent(system))
    CopyNamedFileIntoFolderWithRetries(system, backup, OldNameIn(system, "Folders.Txt"), kSharedDataFileMode);
  const int oldFolders = JobSlotsOfDataVersion(dataVersion);
  for (int n = 1; n <= kNewDataFolderCount; ++n) {
    // A run broken off before may have moved the folder already (its old
    // folder's list is in it then, and must not give way to an empty one),
    // or moved and converted it: an old folder that stayed beside it is not
    // copied over it again.
    const std::string current = GetFolderDirectory(root, n);
    const std::string currentName = FileNameOfPath(current);
    system.StopUnlessAtItsName();
    if (DataFolderCarriesCurrentLayoutMark(dataFolders, currentName)) continue;
    if (!DataFolderHasItsList(dataFolders, currentName)) CreateFolderDirectoryIn(dataFolders, n);
    if (n <= oldFolders) {
      const std::string oldName = OldNameIn(system, FileNameOfPath(OldSortDataFileName(root, n)));
      const std::string old = PathInFolder(root, oldName);
      // No old folder: nothing to move. Anything else at its name (a link, a
      // file) is not followed, and the copy tells it.
      if (LookUpNameAt(system.Descriptor(), oldName, old).Absent()) {
        context.Gauges->UpdateTaskGauge(n * 100 / kNewDataFolderCount);
        continue;
      }
      const OpenedFolder oldFolder(system, oldName);
      const OpenedFolder currentFolder(dataFolders, currentName);
      const std::string keptName = "SortDat" + std::string(1, JobNumberToFileCharacter(n));
      const std::string kept = PathInFolder(backup.Path(), keptName);
      if (oldFolder.Opened() &&
          CopyFolderTreeBetweenOpenedFolders(oldFolder, currentFolder, kSharedDataFileMode)) {
        MakeFolderIn(backup, keptName);
        const OpenedFolder keptFolder(backup, keptName);
        if (CopyFolderTreeBetweenOpenedFolders(oldFolder, keptFolder, kSharedDataFileMode)) {
          try {
            system.StopUnlessAtItsName();
            DeleteFolderTreeAt(system.Descriptor(), oldName, old);
          } catch (const KvFolderMovedError&) {
            throw;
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

void UpgradeFolderListFile(const TInstallationContext& context, int dataVersion, const OpenedFolder& system) {
  const std::string& root = system.Path();
  const std::string listName = FileNameOfPath(GetFolderListPath(root));
  const auto stopUnlessInPlace = [&system] { system.StopUnlessAtItsName(); };
  if (FolderListIsCurrent(system)) {
    // Converted by a run broken off before it removed the old list, which the
    // backup holds.
    for (const FolderEntry& entry : ListFolderEntriesAt(system.Descriptor(), root)) {
      if (!entry.isFolder && entry.name != listName && AsciiUpperCase(entry.name) == AsciiUpperCase(listName))
        DeleteFileInFolderAt(system.Descriptor(), root, entry.name, stopUnlessInPlace);
    }
    context.Gauges->UpdateTaskGauge(100);
    return;
  }
  const std::string oldListName = OldNameIn(system, "Folders.Txt");
  const std::string oldList = PathInFolder(root, oldListName);
  const int oldFolders = JobSlotsOfDataVersion(dataVersion);
  const std::optional<std::string> oldBytes =
      ReadWholeUpgradeFileIn(system, oldListName, std::int64_t{kOldNameBytes} * 100);
  if (!oldBytes) throw KvInOutError(oldList + ": " + posix::ErrorText(ENOENT), ENOENT);
  const std::vector<std::string> names = DecodeOldJobList(*oldBytes, oldFolders);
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
  bool written = false;
  try {
    SaveFolderListInto(system, folders);
    written = true;
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError& e) {
    ShowFileOpenError(PathInFolder(root, listName),
                      e.ErrorCode() == SharingViolationError() ? kFileOpenInUse : kFileOpenError, true);
  }
  context.Gauges->UpdateTaskGauge(95);
  if (written && oldListName != listName) {
    // On Windows the new list replaced the old one of the same name; here
    // the names differ in case, and the old list is in the backup.
    DeleteFileInFolderAt(system.Descriptor(), root, oldListName, stopUnlessInPlace);
  }
  context.Gauges->UpdateTaskGauge(100);
}

void UpgradePriceUnitsFile(const OpenedFolder& system) {
  const std::string name = FileNameOfPath(PriceUnitsFilePath(system.Path()));
  const std::string path = PathInFolder(system.Path(), name);
  // Widened already by a run broken off before the system took its version.
  if (FileSizeIn(system, name) >= kCurrentPriceUnitsBytes) return;
  std::optional<std::string> read;
  try {
    read = ReadWholeUpgradeFileIn(system, name, 1 << 10);
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError&) {
  }
  if (!read) {
    ShowErrorMessage("Some problem occurred in opening the stream to read & write the following file: " +
                     std::string(kBlankLine) + path);
    return;
  }
  const std::string& old = *read;
  if (old.size() < 22) {
    ShowErrorMessage("A stream was successfully opened for the " + path +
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
    SaveFileIntoOpenedFolder(system, name, units);
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError&) {
    ShowErrorMessage(
        "A stream was successfully opened for the " + path +
        " file, and data was read from the file, but a problem was encounted while writing to it.");
  }
}

void UpgradePriceUnitsFile(const std::string& root) { UpgradePriceUnitsFile(OpenedFolder(root)); }

void UpgradeOldSystemData(const TInstallationContext& context, int v, const std::string& source,
                          const OpenedFolder& system) {
  TInstallationGauges& gauges = *context.Gauges;
  const std::string& root = system.Path();
  const bool reorganise = v >= kOldestUpgradableVersion && v <= kLastReorganisedVersion;
  if (reorganise) {
    gauges.Status("Reorganizing data into the new system's format...");
    gauges.ActivateTaskGauge("This Task:");
    BackUpOldDataFolder(context, v, system);
    gauges.DeactivateTaskGauge();
    gauges.UpdateOverallGauge(2);
    gauges.Status("Upgrading Folders.Txt to new file structure...");
    gauges.ActivateTaskGauge("This Task:");
    UpgradeFolderListFile(context, v, system);
    gauges.DeactivateTaskGauge();
    gauges.UpdateOverallGauge(3);
  }

  FileVariable listFile(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  // The list is read, and each folder upgraded, through the system folder as
  // setup opened it: a member who renames it away and puts a link at its
  // name leads neither elsewhere, and the question before each folder stops
  // the run.
  system.StopUnlessAtItsName();
  const int listResult = ReadFolderList(listFile, system.PathThroughIt(), folders, used, free, false);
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
      system.StopUnlessAtItsName();
      try {
        const FolderUpgradeReport report = UpgradeFolder(v, system, n, folderName, control);
        for (const std::string& message : report.Messages) ShowErrorMessage(message);
      } catch (const FolderUpgradeUnsettled& e) {
        // The jobs set aside before the swap are where these messages say.
        for (const std::string& message : e.Report().Messages) ShowErrorMessage(message);
        ShowErrorMessage(
            "The jobs of folder " + folderName +
            " could not be upgraded, and it cannot be seen whether the folder holds them as they "
            "were or upgraded; the next opening of one of its jobs settles it." +
            kBlankLine + e.what());
      } catch (const FolderUpgradeLeftItsName& e) {
        // Upgraded, but the folder at its name is no longer the one: the
        // message says where the upgraded one lies.
        for (const std::string& message : e.Report().Messages) ShowErrorMessage(message);
        ShowErrorMessage(e.what());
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
    UpgradeSystemWideDefaults(v, system);
  }
  gauges.UpdateOverallGauge(13);

  if (v >= kOldestUpgradableVersion && v <= 124) {
    gauges.Status("Updating estimating price units file...");
    UpgradePriceUnitsFile(system);
  }
  gauges.UpdateOverallGauge(14);
  // A run broken off after it moved the settings aside left an empty
  // OruUsers beside OruUsersOld: there is nothing to move again.
  if (v >= kOldestUpgradableVersion && v <= 123) MoveOldUserSettingsAside(system);
  gauges.UpdateOverallGauge(16);
  ExtractPrimaryArchive(context, source, system);
  if (v <= 91) CopyTemplate(system, "MkScheme.Tmp", GetDefaultPieceMarkSchemePath(root));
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
