#include "setup/system_files_installation.h"

#include <cmath>
#include <memory>
#include <optional>

#include "maintenance/folder_archive.h"
#include "maintenance/new_system_folder.h"
#include "platform/posix_io.h"
#include "setup/old_system_upgrade.h"
#include "setup/setup_file_routines.h"
#include "setup/system_folder_permissions.h"
#include "shared/background_copy.h"
#include "shared/blank_line.h"
#include "shared/file_folder_ops.h"
#include "shared/installer_record.h"
#include "shared/kv_error.h"
#include "shared/system_folder.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/job_paths.h"

namespace kv {
namespace {

void CreateFolderWhenMissing(const std::string& folder) {
  if (FolderExists(folder).Absent()) CreateDirectoryVerified(folder);
}

void DeleteWhenPresent(const std::string& path) {
  if (FileExists(path).Present()) DeleteFileVerified(path, true);
}

// Readable by every user, writable by whoever installed it only.
constexpr unsigned kVersionFileMode = 0644;

// A main program copied into its folder, which every member may write; it
// must stay runnable.
void CopyProgramFile(const std::string& sourceFolder, const std::string& destFolder,
                     const std::string& name) {
  if (FileExists(PathInFolder(sourceFolder, name)).Absent()) return;
  CopyNamedFileIntoFolderWithRetries(sourceFolder, destFolder, name, kProgramFileMode);
}

struct OldProgramFiles {
  std::vector<const char*> masks;
  int taskGaugeAfter;
};

const OldProgramFiles kOldProgramFiles[] = {
    {{"*.Dll"}, 10},
    {{"*.Bpl"}, 17},
    {{"*.Exe"}, 25},
    {{"*.Ovr"}, 33},
    {{"Printer*.Def"}, 36},
    {{"*.Com"}, 40},
    {{"*.Bat"}, 45},
    {{"*.Pif"}, 50},
    {{"*.Morvane"}, 55},
    {{"*.386"}, 60},
    {{"*.Vxd"}, 65},
    {{"*.Grp"}, 70},
    {{"*.Hlp"}, 75},
    {{"BBS.Txt"}, 80},
    {{"In_Use.Dat"}, 85},
    {{"Sample.Imp", "Sample.Dat", "Sample.Txt", "Chapter4SampleCommaDelimitedQuoteAsTextQualifier.Csv",
      "StructuralExampleTabDelimitedNoTextQualifier.Txt",
      "StructuralExampleCommaDelimitedNoTextQualifier.Csv",
      "StructuralExampleCommaDelimitedQuoteAsTextQualifier.Csv"},
     88},
    {{"DelimitedExampleStandard.Csv", "DelimitedExampleAlternate.Csv"}, 90},
    {{"ExcelExampleStandard.Xls", "ExcelExampleAlternate.Xls"}, 91},
    {{"Length.Tmp"}, 92},
    {{"Plate.Tmp"}, 93},
    {{"MKScheme.Tmp"}, 94},
    {{"*.Tmp"}, 96},
    {{"TempQ*.*"}, 100},
};

}  // namespace

std::vector<std::string> OldProgramFileMasks() {
  std::vector<std::string> masks;
  for (const OldProgramFiles& group : kOldProgramFiles)
    masks.insert(masks.end(), group.masks.begin(), group.masks.end());
  return masks;
}

bool DecompressZip(const TInstallationContext& context, const std::string& archiveName,
                   const std::string& source, const std::string& destination, bool allowOverwrite,
                   bool deleteSourceArchive, int overallAtEnd) {
  TInstallationGauges& gauges = *context.Gauges;
  const std::string archivePath = PathInFolder(source, archiveName);
  gauges.Status("Decompressing " + archiveName + "...");
  gauges.ActivateTaskGauge("Decompression:");
  const int overallAtStart = gauges.OverallGauge();
  const double overallRatio = (overallAtEnd - overallAtStart + 1) / 100.0;

  bool extracted = false;
  std::unique_ptr<FolderArchiveReader> reader;
  try {
    reader = std::make_unique<FolderArchiveReader>(archivePath);
    reader->CheckEntries();
  } catch (const KvError& e) {
    ShowErrorMessage("An error occurred while opening the archive " + archivePath + "." + kBlankLine +
                     e.what());
    reader.reset();
  }
  if (reader) {
    // "Replace all" and "keep all" hold for the rest of this archive.
    std::optional<bool> replaceAll;
    ExtractOptions options;
    options.keepExecuteBits = true;
    options.refuseLinks = true;
    if (!allowOverwrite) {
      options.replaceExisting = [&](const ArchiveEntry&, const std::string& path) {
        if (replaceAll) return *replaceAll;
        if (!context.AskOverwrite) return false;
        switch (context.AskOverwrite(path)) {
          case TOverwriteAnswer::Replace:
            return true;
          case TOverwriteAnswer::Keep:
            return false;
          case TOverwriteAnswer::ReplaceAll:
            replaceAll = true;
            return true;
          case TOverwriteAnswer::KeepAll:
            replaceAll = false;
            return false;
        }
        return false;
      };
    }
    ArchiveControl control;
    control.Progress = [&](double percent) {
      const int task = static_cast<int>(std::lround(percent));
      gauges.UpdateTaskGauge(task);
      gauges.UpdateOverallGauge(static_cast<int>(task * overallRatio) + overallAtStart);
    };
    try {
      if (LookUpName(destination, false).Status().type == posix::FileType::Link)
        throw ArchiveError("The folder " + destination +
                           " is a link, which the installation does not follow.");
      ForceDirectoriesWithRetries(destination);
      extracted = reader->ExtractInto(destination, control, options);
    } catch (const KvError& e) {
      ShowErrorMessage("An error occurred while extracting the contents of archive " + archivePath + "." +
                       kBlankLine + e.what());
    }
  }
  if (extracted && deleteSourceArchive) DeleteFileVerified(archivePath, true);
  gauges.DeactivateTaskGauge();
  gauges.UpdateOverallGauge(overallAtEnd);
  return extracted;
}

void DeleteOldProgramFiles(const TInstallationContext& context, const std::string& target) {
  for (const OldProgramFiles& group : kOldProgramFiles) {
    for (const char* mask : group.masks) DeleteFilesByMask(target, mask);
    context.Gauges->UpdateTaskGauge(group.taskGaugeAfter);
  }
}

void ExtractPrimaryArchive(const TInstallationContext& context, const std::string& source,
                           const std::string& target) {
  DecompressZip(context, kPrimaryArchiveName, source, target, false, false, 39);
}

void CreateNewDataTree(const TInstallationContext& context, const std::string& source,
                       const std::string& target) {
  TInstallationGauges& gauges = *context.Gauges;
  // The layout every new system has; the templates below replace its
  // defaults with the media's.
  TNewDataTreeProgress progress;
  progress.Status = [&gauges](const std::string& text) { gauges.Status(text); };
  progress.DataFolders = [&gauges](int percent) {
    if (percent == 0)
      gauges.ActivateTaskGauge("This Task:");
    else
      gauges.UpdateTaskGauge(percent);
  };
  kv::CreateNewDataTree(target, progress);
  gauges.DeactivateTaskGauge();
  gauges.UpdateOverallGauge(6);

  ExtractPrimaryArchive(context, source, target);

  gauges.Status("Copying Nesting Module files...");
  CopyFileWithRetries(target + "/Length.Tmp", GetDefaultLengthNestingValuesPath(target));
  CopyFileWithRetries(target + "/Plate.Tmp", DefaultPlateStockFileName(target));
  gauges.UpdateOverallGauge(40);
  gauges.Status("Copying piece mark scheme file...");
  CopyFileWithRetries(target + "/MkScheme.Tmp", GetDefaultPieceMarkSchemePath(target));
  DeleteFilesByMask(target, "*.Tmp");
  gauges.UpdateOverallGauge(41);
}

void ExtractSecondaryArchives(const TInstallationContext& context, const std::string& source,
                              const std::string& target, bool newInstallation) {
  TInstallationGauges& gauges = *context.Gauges;
  DecompressZip(context, "Two.Morvane", source, target, false, false, 77);
  gauges.UpdateOverallGauge(79);
  struct Secondary {
    const char* folder;
    const char* archive;
    int overallBefore;
    int overallAfter;
    bool always;
  };
  // The PDF and HTML guide always; styles and fonts when the media carry them.
  const Secondary secondaries[] = {{"Document", "Document.Morvane", 88, 88, true},
                                   {"Styles", "Styles.Morvane", 89, 90, false},
                                   {"Fonts", "Fonts.Morvane", 92, 93, false}};
  for (const Secondary& secondary : secondaries) {
    const std::string folder = PathInFolder(target, secondary.folder);
    CreateFolderWhenMissing(folder);
    gauges.UpdateOverallGauge(secondary.overallBefore);
    if (secondary.always || FileExists(PathInFolder(source, secondary.archive)).Present())
      DecompressZip(context, secondary.archive, source, folder, true, false, secondary.overallAfter);
  }
  if (newInstallation) {
    gauges.Status("Deleting temporary directory file in Inventory folder...");
    DeleteWhenPresent(target + "/Data/Data_0009/Directry");
    gauges.UpdateOverallGauge(94);
    DecompressZip(context, "Sample-I.Morvane", source, target + "/Data/Data_0009", false, false, 95);
    gauges.Status("Deleting temporary directory file in Samples folder...");
    DeleteWhenPresent(target + "/Data/Data_0019/Directry");
    DecompressZip(context, "Sample-S.Morvane", source, target + "/Data/Data_0019", false, false, 96);
  }
  gauges.UpdateOverallGauge(96);
}

void DeleteTempPrintFiles(const std::string& target) {
  for (char digit = '1'; digit <= '9'; ++digit) DeleteWhenPresent(target + "/Temp" + digit + "qqq.Prn");
}

namespace {

// What the installation puts at the system folder's root for a moment: the
// main programs before they go into their folders, and the templates of the
// data tree's defaults, which the primary archive carries.
std::vector<std::string> InstallationTemporaries(const std::string& target) {
  std::vector<std::string> paths;
  for (const std::vector<std::string>* names : {&ProgramFiles32(), &ProgramFiles64()})
    for (const std::string& name : *names) paths.push_back(PathInFolder(target, name));
  for (const char* name : {"Length.Tmp", "Plate.Tmp", "MkScheme.Tmp"})
    paths.push_back(PathInFolder(target, name));
  return paths;
}

// Deletes them as far as it can when an installation stops; returns those
// that stay.
std::vector<std::string> DeleteInstallationTemporariesWherePossible(const std::string& target) {
  std::vector<std::string> left;
  for (const std::string& path : InstallationTemporaries(target)) {
    try {
      DeleteWhenPresent(path);
    } catch (const KvError&) {
      left.push_back(path);
    }
  }
  return left;
}

void InstallAllSystemFiles(const TInstallationContext& context, int installedVersion,
                           const std::string& source, const std::string& target) {
  TInstallationGauges& gauges = *context.Gauges;
  gauges.ActivateOverallGauge("Overall Progress:");
  gauges.Status("Removing old Oru systems, if any were detected...");
  gauges.ActivateTaskGauge("This Task:");
  DeleteOldProgramFiles(context, target);
  gauges.DeactivateTaskGauge();

  const bool newInstallation = installedVersion < kOldestUpgradableVersion;
  if (installedVersion == kReinstallationVersion) {
    ExtractPrimaryArchive(context, source, target);
  } else if (newInstallation) {
    CreateNewDataTree(context, source, target);
  } else {
    UpgradeOldSystemData(context, installedVersion, source, target);
  }

  gauges.Status("Deleting temporary files...");
  DeleteTempPrintFiles(target);
  gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  gauges.Status("Copying version indicator file...");
  // The old file is the last installer's alone: replaced by a rename in the
  // system folder as it was opened, never written into, and never reached
  // through a link a member puts at its name or at the folder's.
  CopyNamedFileIntoFolderWithRetries(source, target, kVersionFileName, kVersionFileMode);
  gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  if (FolderExists(target + "/OruUsers").Absent()) {
    gauges.Status("Creating folder for user settings...");
    CreateDirectoryVerified(target + "/OruUsers");
    gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  }
  ExtractSecondaryArchives(context, source, target, newInstallation);

  gauges.Status("Copying 32-bit .Exe and .Dll files to subfolders...");
  CreateFolderWhenMissing(PathInFolder(target, kProgramFolder32));
  for (const std::string& name : ProgramFiles32())
    CopyProgramFile(target, PathInFolder(target, kProgramFolder32), name);
  gauges.UpdateOverallGauge(97);
  gauges.Status("Copying 64-bit .Exe and .Dll files to subfolders...");
  CreateFolderWhenMissing(PathInFolder(target, kProgramFolder64));
  for (const std::string& name : ProgramFiles64())
    CopyProgramFile(target, PathInFolder(target, kProgramFolder64), name);
  gauges.UpdateOverallGauge(98);
  gauges.Status("Copying .Exe and .Dll files to shadow folder...");
  CreateFolderWhenMissing(PathInFolder(target, kShadowFolderName));
  CopyProgramFilesToFolder(target, PathInFolder(target, kShadowFolderName));
  gauges.UpdateOverallGauge(99);
  gauges.Status("Deleting temporary .Exe files...");
  // The templates too: a reinstallation or an upgrade extracts them and
  // has no use for them.
  for (const std::string& path : InstallationTemporaries(target)) DeleteWhenPresent(path);
  // The data stays the group's; the programs users start become the
  // installer's alone, whether or not the permissions window ran.
  if (const std::vector<TItemNotSet> notSet = KeepInstalledProgramsOwnerWritable(target); !notSet.empty())
    ShowErrorMessage(PermissionsNotSetText(target, notSet));
  // Who installed it, for the removal where the share shows no true owner;
  // last, so that a system that is not whole has no key made for it, and
  // because only a later removal needs it, a failure is told and ends
  // nothing.
  if (context.RecordInstaller) {
    try {
      RecordInstallerOfSystem(target);
    } catch (const KvError& e) {
      ShowWarningMessage(InstallerNotRecordedText(target, e.Message()));
    }
  }
  gauges.UpdateOverallGauge(100);
}

}  // namespace

std::string InstallerNotRecordedText(const std::string& target, const std::string& why) {
  return "The system in " + target +
         " is installed, but setup could not record you as its installer:" + kBlankLine + why + kBlankLine +
         "Only the removal needs that record, where the system folder lies on a network share whose client "
         "makes up the owners of its files: there the removal cannot tell who installed the system, and "
         "removes nothing, until the record is made.  Once your settings folder can keep it, install all "
         "components once more (the jobs and the site information stay).";
}

void InstallSystemFiles(const TInstallationContext& context, int installedVersion, const std::string& source,
                        const std::string& target) {
  try {
    InstallAllSystemFiles(context, installedVersion, source, target);
  } catch (...) {
    // An installation that stops leaves none of its temporaries behind.
    const std::vector<std::string> left = DeleteInstallationTemporariesWherePossible(target);
    if (left.empty()) throw;
    try {
      throw;
    } catch (KvError& e) {
      std::string text = e.Message() + "\r\n\r\nSetup could not delete these temporary files:";
      for (const std::string& path : left) text += "\r\n" + path;
      e.SetMessage(text);
      throw;
    }
  }
}

}  // namespace kv
