#include "setup/whole_system_backup.h"

#include "shared/ansi_codec.h"
#include "shared/file_folder_ops.h"

namespace kv {
namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         AsciiUpperCase(text.substr(text.size() - ending.size())) == AsciiUpperCase(ending);
}

// Job_0012.Lck: no data, and a user who has the job open holds it.
bool IsJobLockFileName(const std::string& name) {
  return name.size() == 12 && AsciiUpperCase(name.substr(0, 4)) == "JOB_" &&
         EndsWithIgnoringCase(name, ".Lck");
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
         AsciiUpperCase(fileName.substr(0, 4)) == "TEMP" || IsJobLockFileName(fileName);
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
  try {
    // The archive may lie inside the system folder; it never holds itself.
    ArchiveWriteOptions options;
    options.SkipName = archiveFileName;
    options.LeaveOut = [](const std::string& name) { return IsLeftOutOfWholeSystemBackup(name); };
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
