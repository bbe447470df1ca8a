#pragma once
// The backup of a whole installed system, program files, jobs and all other
// data, to one zip archive before the setup program installs over it.
//
// The archive is named "Oru" + the installed version text without its dots
// + "Backup" + a time stamp + ".Zip" ("Oru172BackupSunDec13of2026at6_32_42_PM.Zip")
// and holds every file of the system folder and its subfolders with its
// path below that folder, except backup copies (*.Bak), work files (*.Tmp)
// and print work files (Temp*), and except the jobs' lock files, which hold
// no data, and except files that writers left unfinished. It is written
// under a temporary name and takes its name only when whole: a failed or
// cancelled backup leaves no half archive, and what a killed one left in the
// archive's folder goes with the next backup there.
//
// WriteWholeSystemArchive writes and only answers with an outcome, so that a
// form can run it off the GUI thread; the question before and the report
// after are the forms' (setup/forms/whole_system_backup_dialogs.h).
#include <cstdint>
#include <ctime>
#include <string>

#include "maintenance/folder_archive.h"

namespace kv {

// "SunDec13of2026at6_32_42_PM" for that local time.
std::string WholeSystemBackupTimeStamp(const std::tm& localTime);
// The archive's name for a system whose version text is versionText.
std::string WholeSystemBackupArchiveName(const std::string& versionText, const std::tm& localTime);

// True for the files a whole-system backup leaves out, by file name
// (without regard to case): *.Bak, *.Tmp, Temp*, and the jobs' lock files;
// and the mark that a swap of a folder not yet settled keeps in it
// (store/folder_swap_record.h), which restored would stand in a folder no
// swap is about.
bool IsLeftOutOfWholeSystemBackup(const std::string& fileName);

// True for a name that a whole-system backup may have given its archive
// ("Oru" ... "Backup" ... ".Zip", without regard to case).
bool IsWholeSystemBackupArchiveName(const std::string& fileName);

// archiveFolder/archiveFileName, with one slash between.
std::string WholeSystemArchivePath(const std::string& archiveFolder, const std::string& archiveFileName);

enum class WholeSystemBackupResult { Done, Cancelled, CreateFailed, AddFailed };

struct WholeSystemBackupOutcome {
  WholeSystemBackupResult Result = WholeSystemBackupResult::AddFailed;
  std::string Details;            // what failed, for the error message
  std::int64_t ArchiveBytes = 0;  // the archive's size as written, when Done
};

// Writes the archive archiveFolder/archiveFileName. Shows nothing.
WholeSystemBackupOutcome WriteWholeSystemArchive(const std::string& directoryToBackUp,
                                                 const std::string& archiveFolder,
                                                 const std::string& archiveFileName,
                                                 const ArchiveControl& control = {});

}  // namespace kv
