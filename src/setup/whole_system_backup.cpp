#include "setup/whole_system_backup.h"

#include <cctype>
#include <set>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/job_paths.h"
#include "store/staging_folder_clearing.h"

namespace kv {
namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         AsciiUpperCase(text.substr(text.size() - ending.size())) == AsciiUpperCase(ending);
}

// Job_0012.Lck: no data, and a user who has the job open holds it.
bool IsJobLockFileNameIgnoringCase(const std::string& name) {
  return name.size() == 12 && AsciiUpperCase(name.substr(0, 4)) == "JOB_" &&
         EndsWithIgnoringCase(name, ".Lck");
}

// What a restore or upgrade of a folder keeps beside it while it runs, and
// what a killed one leaves: the swap's record, the complete copy and the
// folder set aside, the restore's and the upgrade's staging folders and the
// restore lock. Restored on another computer, the record and the copies
// would stand beside a folder they do not belong to.
std::vector<std::string> SwapAndRestoreLeftovers(const std::string& dataRoot, int folderNumber) {
  return {FolderSwapRecordPath(dataRoot, folderNumber),  UpgradedFolderPath(dataRoot, folderNumber),
          ReplacedFolderPath(dataRoot, folderNumber),    FolderRestoreStagingRoot(dataRoot, folderNumber),
          FolderRestoreLockPath(dataRoot, folderNumber), FolderUpgradeStagingRoot(dataRoot, folderNumber)};
}

// The folder number a name in <root>/Data carries when it is one of the
// leftovers of that folder; 0 for any other name.
int FolderOfLeftover(const std::string& dataRoot, const std::string& name) {
  const std::string prefix = FileNameOfPath(GetFolderDirectory(dataRoot, 0)).substr(0, 5);  // "Data_"
  if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  int number = 0;
  for (std::size_t i = prefix.size(); i < prefix.size() + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  // A staging folder another user's run set aside is such a leftover too.
  for (const std::string& leftover : SwapAndRestoreLeftovers(dataRoot, number))
    if (FileNameOfPath(leftover) == name || IsStagingFolderSetAside(FileNameOfPath(leftover), name))
      return number;
  return 0;
}

// Whether the backup leaves this path out: a leftover of a restore or
// upgrade beside a folder, except a restore's staging folder that keeps the
// jobs an upgrade of an old archive set aside (the user was told to fetch
// them there).
bool IsSwapOrRestoreLeftover(const std::string& dataRoot, const std::string& path) {
  const std::string dataFolder = dataRoot + "/Data";
  if (path.size() <= dataFolder.size() + 1 || path.compare(0, dataFolder.size() + 1, dataFolder + "/") != 0 ||
      path.find('/', dataFolder.size() + 1) != std::string::npos)
    return false;
  const int folderNumber = FolderOfLeftover(dataRoot, FileNameOfPath(path));
  if (folderNumber == 0) return false;
  const std::string staging = FolderRestoreStagingRoot(dataRoot, folderNumber);
  return path != staging || EntryNamePresent(UnconvertedJobsFolder(staging, folderNumber)).Absent();
}

// Whether the path is the mark a swap leaves at the top of a folder of the
// data tree (<root>/Data/Data_0007/Swap.Id): restored, it would stand in a
// folder that no swap is about. A file of that name anywhere else is a
// user's, and goes along.
bool IsSwapMarkOfAFolder(const std::string& dataRoot, const std::string& path) {
  static const std::string markName = FileNameOfPath(FolderSwapMarkPath("."));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.compare(slash + 1, std::string::npos, markName) != 0) return false;
  const std::string folder = path.substr(0, slash);
  const std::string dataFolder = dataRoot + "/Data/";
  if (folder.size() != dataFolder.size() + FileNameOfPath(GetFolderDirectory(dataRoot, 1)).size() ||
      folder.compare(0, dataFolder.size(), dataFolder) != 0)
    return false;
  int number = 0;
  for (std::size_t i = folder.size() - 4; i < folder.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(folder[i]))) return false;
    number = number * 10 + (folder[i] - '0');
  }
  return folder == GetFolderDirectory(dataRoot, number);
}

// Puts right, as the next opening of one of its jobs would, what a killed
// restore or upgrade left beside each folder, so that the archive holds each
// folder whole in its place. Raises, naming the folder, when a folder is not
// in its place afterwards (a restore or upgrade runs on another computer, or
// what a killed one left cannot be put right here).
void SettleFolderSwaps(const std::string& dataRoot) {
  const std::string dataFolder = dataRoot + "/Data";
  if (FolderNamePresent(dataFolder).Absent()) return;
  std::set<int> folders;
  for (const FolderEntry& entry : ListFolderEntries(dataFolder)) {
    if (const int folderNumber = FolderOfLeftover(dataRoot, entry.name); folderNumber != 0)
      folders.insert(folderNumber);
  }
  for (const int folderNumber : folders) {
    const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
    try {
      RemoveAbandonedFolderRestore(dataRoot, folderNumber);
    } catch (const KvError& e) {
      throw KvError("What a restore or upgrade of the folder " + folder +
                    " left beside it could not be put right: " + e.Message());
    }
    if (FolderNamePresent(folder).Present()) continue;
    for (const std::string& copy :
         {UpgradedFolderPath(dataRoot, folderNumber), ReplacedFolderPath(dataRoot, folderNumber)})
      if (EntryNamePresent(copy).Present())
        throw KvError("The folder " + folder + " is not in its place while " + copy +
                      " stands beside it: a restore or upgrade of the folder is running, or was cut short.  "
                      "Open a job of the folder once no restore or upgrade runs, then back up again.");
  }
}

// Whether the path is one of the holds at the system folder's root: the
// folder of the running programs' leases and the claims of a setup's test,
// a removal and an installation. Each is a folder whose lease its holder
// keeps open (setup's own, while it installs over the system), and none is
// the system's data.
bool IsSystemHoldOfTheRoot(const std::string& dataRoot, const std::string& path) {
  for (const char* name :
       {kSystemInUseFileName, kSystemInUseTestFileName, kSystemRemovalFileName, kSystemInstallationFileName})
    if (path == dataRoot + "/" + name) return true;
  return false;
}

}  // namespace

std::string WholeSystemArchivePath(const std::string& folder, const std::string& fileName) {
  return folder.empty() || folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

std::string WholeSystemBackupTimeStamp(const std::tm& t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour12, t.tm_min, t.tm_sec,
                t.tm_hour < 12 ? "AM" : "PM");
  std::string stamp = std::string(kDays[t.tm_wday % 7]) + kMonths[t.tm_mon % 12] + std::to_string(t.tm_mday) +
                      "of" + std::to_string(t.tm_year + 1900) + "at" + time;
  for (char& c : stamp)
    if (c == ':' || c == ' ') c = '_';
  return stamp;
}

std::string WholeSystemBackupArchiveName(const std::string& versionText, const std::tm& localTime) {
  std::string version;
  for (char c : versionText)
    if (c != '.') version += c;
  return "Oru" + version + "Backup" + WholeSystemBackupTimeStamp(localTime) + ".Zip";
}

bool IsWholeSystemBackupArchiveName(const std::string& fileName) {
  return AsciiUpperCase(fileName.substr(0, 3)) == "ORU" && EndsWithIgnoringCase(fileName, ".Zip") &&
         AsciiUpperCase(fileName).find("BACKUP") != std::string::npos;
}

bool IsLeftOutOfWholeSystemBackup(const std::string& fileName) {
  return EndsWithIgnoringCase(fileName, ".Bak") || EndsWithIgnoringCase(fileName, ".Tmp") ||
         AsciiUpperCase(fileName.substr(0, 4)) == "TEMP" || IsJobLockFileNameIgnoringCase(fileName);
}

WholeSystemBackupOutcome WriteWholeSystemArchive(const std::string& directoryToBackUp,
                                                 const std::string& archiveFolder,
                                                 const std::string& archiveFileName,
                                                 const ArchiveControl& control) {
  const std::string archivePath = WholeSystemArchivePath(archiveFolder, archiveFileName);
  WholeSystemBackupOutcome outcome;
  if (FolderExists(archiveFolder).Absent()) {
    outcome.Result = WholeSystemBackupResult::CreateFailed;
    outcome.Details = "The folder " + archiveFolder + " does not exist.";
    return outcome;
  }
  std::string dataRoot = directoryToBackUp;
  while (dataRoot.size() > 1 && dataRoot.back() == '/') dataRoot.pop_back();
  try {
    SettleFolderSwaps(dataRoot);
  } catch (const KvError& e) {
    outcome.Result = WholeSystemBackupResult::AddFailed;
    outcome.Details = e.Message();
    return outcome;
  }
  try {
    // The archive may lie inside the system folder; it never holds itself.
    ArchiveWriteOptions options;
    options.SkipName = archiveFileName;
    options.LeaveOut = [](const std::string& name) { return IsLeftOutOfWholeSystemBackup(name); };
    options.FolderOfJobs = false;
    // Left beside a folder by a restore or upgrade that runs on another
    // computer (a killed one's went above), and the mark of a swap at a
    // folder's top.
    options.LeaveOutPath = [&dataRoot](const std::string& path) {
      return IsSwapOrRestoreLeftover(dataRoot, path) || IsSwapMarkOfAFolder(dataRoot, path) ||
             IsSystemHoldOfTheRoot(dataRoot, path);
    };
    // The data root's files, which no listing may show while they are saved.
    options.NamesSavedIn = [&](const std::string& folder) {
      std::vector<std::string> names;
      if (folder == dataRoot || folder == directoryToBackUp)
        for (const std::string& path : DataRootFilePaths(dataRoot)) names.push_back(FileNameOfPath(path));
      return names;
    };
    // Each backup has a name of its own (a time stamp): what a killed one
    // left under any such name goes.
    options.EarlierArchiveName = [](const std::string& name) { return IsWholeSystemBackupArchiveName(name); };
    std::int64_t bytes = 0;
    const bool written = WriteFolderArchive(directoryToBackUp, archivePath, options, control, &bytes);
    outcome.Result = written ? WholeSystemBackupResult::Done : WholeSystemBackupResult::Cancelled;
    // The size as written, not looked up after: a failed look cannot turn into a size.
    if (written) outcome.ArchiveBytes = bytes;
  } catch (const ArchiveCreateError& e) {
    outcome.Result = WholeSystemBackupResult::CreateFailed;
    outcome.Details = e.what();
  } catch (const std::exception& e) {
    outcome.Result = WholeSystemBackupResult::AddFailed;
    outcome.Details = e.what();
  }
  return outcome;
}

}  // namespace kv
