#include "setup/system_files_installation.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_loop.h"
#include "files/system_folder.h"
#include "maintenance/folder_archive.h"
#include "maintenance/new_system_folder.h"
#include "platform/posix_io.h"
#include "setup/old_system_upgrade.h"
#include "setup/setup_file_routines.h"
#include "setup/system_folder_permissions.h"
#include "shared/blank_line.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "start/background_copy.h"
#include "start/installer_record.h"
#include "store/data_tree.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// A file of the opened folder (relativePath beneath it) deleted when it is
// there; a link at its name goes itself.
void DeleteWhenPresent(const OpenedFolder& system, const std::string& relativePath) {
  const std::size_t slash = relativePath.rfind('/');
  const OpenedFolder* folder = &system;
  std::optional<OpenedFolder> below;
  if (slash != std::string::npos) {
    below.emplace(system, relativePath.substr(0, slash));
    if (!below->Opened()) return;
    folder = &*below;
  }
  const std::string name = relativePath.substr(slash + 1);
  const std::string shown = system.Path() + "/" + relativePath;
  folder->StopUnlessAtItsName();
  if (const NameLook look = LookUpNameAt(folder->Descriptor(), name, shown);
      look.Present() && !look.IsFolder())
    DeleteFileVerifiedAt(folder->Descriptor(), name, shown);
}

// Readable by every user, writable by whoever installed it only.
constexpr unsigned kVersionFileMode = 0644;

// A main program copied from the system folder's root into its folder,
// which every member may write; it must stay runnable.
void CopyProgramFile(const OpenedFolder& system, const OpenedFolder& destFolder, const std::string& name) {
  if (LookUpNameAt(system.Descriptor(), name, PathInFolder(system.Path(), name)).Absent()) return;
  CopyNamedFileIntoFolderWithRetries(system, destFolder, name, kProgramFileMode);
}

// The programs the primary archive puts at the root: the launcher and the
// removal's two stages.
constexpr const char* kRootProgramNames[] = {kLauncherFileName, "Remove.Exe", "Dravik.Exe"};

// Each root program takes the mode every program setup places has. Their
// extraction gives them what the folder's default access list lets through,
// which in a system folder closed to other users (a new system's, made 0700
// before its group gets its rights) leaves others no right to run them.
void GiveRootProgramsTheirMode(const OpenedFolder& system) {
  for (const char* name : kRootProgramNames) {
    const std::string shown = PathInFolder(system.Path(), name);
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      system.StopUnlessAtItsName();
      const posix::Result opened = posix::OpenAt(
          system.Descriptor(), name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
      if (!opened.Ok() && opened.error == ENOENT) return;
      if (!opened.Ok())
        throw KvInOutError("The mode of " + shown + " could not be set: " + posix::ErrorText(opened.error),
                           opened.error);
      const int fd = static_cast<int>(opened.value);
      posix::FileStatus status;
      posix::Result done = posix::StatusOfDescriptor(fd, status);
      if (done.Ok() && status.type == posix::FileType::Regular && (status.mode & 07777) != kProgramFileMode)
        done = posix::ChangeModeOfDescriptor(fd, kProgramFileMode);
      posix::Close(fd);
      if (!done.Ok())
        throw KvInOutError("The mode of " + shown + " could not be set: " + posix::ErrorText(done.error),
                           done.error);
    });
  }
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
  const OpenedFolder folder(destination);
  return DecompressZip(context, archiveName, source, folder, allowOverwrite, deleteSourceArchive,
                       overallAtEnd);
}

bool DecompressZip(const TInstallationContext& context, const std::string& archiveName,
                   const std::string& source, const OpenedFolder& destination, bool allowOverwrite,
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
      if (!destination.Opened())
        throw ArchiveError("The folder " + destination.Path() +
                           " is missing or is a link, which the installation does not follow.");
      extracted = reader->ExtractInto(destination, control, options);
    } catch (const KvFolderMovedError&) {
      // Not this archive's fault: the whole installation stops.
      gauges.DeactivateTaskGauge();
      throw;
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

void DeleteOldProgramFiles(const TInstallationContext& context, const OpenedFolder& system) {
  for (const OldProgramFiles& group : kOldProgramFiles) {
    for (const char* mask : group.masks) {
      system.StopUnlessAtItsName();
      DeleteFilesByMaskAt(system.Descriptor(), system.Path(), mask);
    }
    context.Gauges->UpdateTaskGauge(group.taskGaugeAfter);
  }
}

void CopyTemplate(const OpenedFolder& system, const std::string& templateName, const std::string& path) {
  CopyFileBetweenOpenedFoldersWithRetries(system, templateName, system, FileNameOfPath(path),
                                          kSharedDataFileMode);
}

void ExtractPrimaryArchive(const TInstallationContext& context, const std::string& source,
                           const OpenedFolder& system) {
  DecompressZip(context, kPrimaryArchiveName, source, system, false, false, 39);
}

void CreateNewDataTree(const TInstallationContext& context, const std::string& source,
                       const OpenedFolder& system) {
  TInstallationGauges& gauges = *context.Gauges;
  const std::string& target = system.Path();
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
  kv::CreateNewDataTree(system, progress);
  gauges.DeactivateTaskGauge();
  gauges.UpdateOverallGauge(6);

  ExtractPrimaryArchive(context, source, system);

  gauges.Status("Copying Nesting Module files...");
  CopyTemplate(system, "Length.Tmp", GetDefaultLengthNestingValuesPath(target));
  CopyTemplate(system, "Plate.Tmp", DefaultPlateStockFileName(target));
  gauges.UpdateOverallGauge(40);
  gauges.Status("Copying piece mark scheme file...");
  CopyTemplate(system, "MkScheme.Tmp", GetDefaultPieceMarkSchemePath(target));
  system.StopUnlessAtItsName();
  DeleteFilesByMaskAt(system.Descriptor(), target, "*.Tmp");
  gauges.UpdateOverallGauge(41);
}

void ExtractSecondaryArchives(const TInstallationContext& context, const std::string& source,
                              const OpenedFolder& system, bool newInstallation) {
  TInstallationGauges& gauges = *context.Gauges;
  DecompressZip(context, "Two.Morvane", source, system, false, false, 77);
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
    system.MakeFolderIfMissing(secondary.folder);
    const OpenedFolder folder(system, secondary.folder);
    gauges.UpdateOverallGauge(secondary.overallBefore);
    if (secondary.always || FileExists(PathInFolder(source, secondary.archive)).Present())
      DecompressZip(context, secondary.archive, source, folder, true, false, secondary.overallAfter);
  }
  if (newInstallation) {
    gauges.Status("Deleting temporary directory file in Inventory folder...");
    DeleteWhenPresent(system, "Data/Data_0009/Directry");
    gauges.UpdateOverallGauge(94);
    DecompressZip(context, "Sample-I.Morvane", source, OpenedFolder(system, "Data/Data_0009"), false, false,
                  95);
    gauges.Status("Deleting temporary directory file in Samples folder...");
    DeleteWhenPresent(system, "Data/Data_0019/Directry");
    DecompressZip(context, "Sample-S.Morvane", source, OpenedFolder(system, "Data/Data_0019"), false, false,
                  96);
  }
  gauges.UpdateOverallGauge(96);
}

void DeleteTempPrintFiles(const OpenedFolder& system) {
  for (char digit = '1'; digit <= '9'; ++digit)
    DeleteWhenPresent(system, std::string("Temp") + digit + "qqq.Prn");
}

namespace {

// What the installation puts at the system folder's root for a moment: the
// main programs before they go into their folders, and the templates of the
// data tree's defaults, which the primary archive carries.
std::vector<std::string> InstallationTemporaries() {
  std::vector<std::string> names;
  for (const std::vector<std::string>* programs : {&ProgramFiles32(), &ProgramFiles64()})
    names.insert(names.end(), programs->begin(), programs->end());
  for (const char* name : {"Length.Tmp", "Plate.Tmp", "MkScheme.Tmp"}) names.emplace_back(name);
  return names;
}

// Deletes them as far as it can when an installation stops, in the folder
// it opened wherever that lies now; returns the paths of those that stay.
std::vector<std::string> DeleteInstallationTemporariesWherePossible(const OpenedFolder& system) {
  std::vector<std::string> left;
  if (!system.Opened()) return left;
  for (const std::string& name : InstallationTemporaries()) {
    const std::string shown = PathInFolder(system.CurrentPath(), name);
    try {
      if (const NameLook look = LookUpNameAt(system.Descriptor(), name, shown);
          look.Present() && !look.IsFolder())
        DeleteFileVerifiedAt(system.Descriptor(), name, shown);
    } catch (const KvError&) {
      left.push_back(shown);
    }
  }
  return left;
}

// A step's status line, once the system folder is shown to stand at its
// name still.
void BeginStep(TInstallationGauges& gauges, const OpenedFolder& system, const std::string& status) {
  system.StopUnlessAtItsName();
  gauges.Status(status);
}

void InstallAllSystemFiles(const TInstallationContext& context, int installedVersion,
                           const std::string& source, const OpenedFolder& system) {
  TInstallationGauges& gauges = *context.Gauges;
  const std::string& target = system.Path();
  gauges.ActivateOverallGauge("Overall Progress:");
  BeginStep(gauges, system, "Removing old Oru systems, if any were detected...");
  gauges.ActivateTaskGauge("This Task:");
  DeleteOldProgramFiles(context, system);
  gauges.DeactivateTaskGauge();

  const bool newInstallation = installedVersion < kOldestUpgradableVersion;
  if (installedVersion == kReinstallationVersion) {
    ExtractPrimaryArchive(context, source, system);
  } else if (newInstallation) {
    CreateNewDataTree(context, source, system);
  } else {
    UpgradeOldSystemData(context, installedVersion, source, system);
  }

  BeginStep(gauges, system, "Deleting temporary files...");
  DeleteTempPrintFiles(system);
  gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  BeginStep(gauges, system, "Copying version indicator file...");
  // The old file is the last installer's alone: replaced by a rename in the
  // system folder as it was opened, never written into, and never reached
  // through a link a member puts at its name or at the folder's.
  CopyNamedFileIntoFolderWithRetries(source, system, kVersionFileName, kVersionFileMode);
  gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  if (LookUpNameAt(system.Descriptor(), "OruUsers", target + "/OruUsers").Absent()) {
    BeginStep(gauges, system, "Creating folder for user settings...");
    system.MakeFolderIfMissing("OruUsers");
    gauges.UpdateOverallGauge(gauges.OverallGauge() + 1);
  }
  ExtractSecondaryArchives(context, source, system, newInstallation);

  struct ProgramFolder {
    const char* name;
    const std::vector<std::string>& programs;
    const char* status;
    int overallAfter;
  };
  const ProgramFolder programFolders[] = {
      {kProgramFolder32, ProgramFiles32(), "Copying 32-bit .Exe and .Dll files to subfolders...", 97},
      {kProgramFolder64, ProgramFiles64(), "Copying 64-bit .Exe and .Dll files to subfolders...", 98}};
  for (const ProgramFolder& folder : programFolders) {
    BeginStep(gauges, system, folder.status);
    system.MakeFolderIfMissing(folder.name);
    const OpenedFolder programs(system, folder.name);
    for (const std::string& name : folder.programs) CopyProgramFile(system, programs, name);
    gauges.UpdateOverallGauge(folder.overallAfter);
  }
  BeginStep(gauges, system, "Copying .Exe and .Dll files to shadow folder...");
  system.MakeFolderIfMissing(kShadowFolderName);
  CopyProgramFilesBetweenOpenedFolders(system, OpenedFolder(system, kShadowFolderName));
  gauges.UpdateOverallGauge(99);
  BeginStep(gauges, system, "Deleting temporary .Exe files...");
  // The templates too: a reinstallation or an upgrade extracts them and
  // has no use for them.
  for (const std::string& name : InstallationTemporaries()) DeleteWhenPresent(system, name);
  GiveRootProgramsTheirMode(system);
  // The data stays the group's; the programs users start become the
  // installer's alone, whether or not the permissions window ran.
  if (const std::vector<TItemNotSet> notSet = KeepInstalledProgramsOwnerWritable(system); !notSet.empty())
    ShowErrorMessage(PermissionsNotSetText(target, notSet));
  // Who installed it, for the removal where the share shows no true owner;
  // last, so that a system that is not whole has no key made for it, and
  // because only a later removal needs it, a failure is told and ends
  // nothing.
  if (context.RecordInstaller) {
    try {
      RecordInstallerOfSystem(system);
    } catch (const KvFolderMovedError&) {
      throw;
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

std::string FolderMovedWhileInstallingText(const std::string& target, const std::string& folderNow) {
  std::string text = "Kelvatro has not been installed: the system folder " + target +
                     " was moved or replaced while setup installed into it.  Setup stopped there and wrote "
                     "nothing outside the folder it had opened.";
  if (!folderNow.empty() && folderNow != target)
    text += "  That folder now lies at " + folderNow + ", with what setup had installed into it so far.";
  return text;
}

void InstallSystemFiles(const TInstallationContext& context, int installedVersion, const std::string& source,
                        const std::string& target) {
  // Opened once, now that the run has checked it (or as the run made it):
  // every step reaches it through this, and a member who renames it away and
  // puts a link or another folder at its name turns no step outward.
  std::optional<OpenedFolder> openedHere;
  if (!context.System) openedHere.emplace(target);
  const OpenedFolder& system = context.System ? *context.System : *openedHere;
  if (!system.Opened())
    throw KvInOutError("Could not open the system folder " + target +
                           ": it is missing, or is a link, which the installation does not follow.",
                       system.OpenFailedForMove() ? ENOENT : EIO);
  try {
    InstallAllSystemFiles(context, installedVersion, source, system);
  } catch (...) {
    // An installation that stops leaves none of its temporaries behind.
    const std::vector<std::string> left = DeleteInstallationTemporariesWherePossible(system);
    try {
      throw;
    } catch (KvFolderMovedError& e) {
      // The system folder itself, or a folder in it that a step opened.
      if (system.WhereItIs() != OpenedFolder::Place::AtItsName)
        e.SetMessage(FolderMovedWhileInstallingText(target, system.CurrentPath()));
      else
        e.SetMessage("Kelvatro has not been installed completely: " + e.Message() +
                     "  Setup stopped there and wrote nothing outside the folders it had opened.");
    } catch (...) {
    }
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
