#include "uninstall/system_removal.h"

#include <cerrno>
#include <optional>
#include <set>

#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/system_folder.h"
#include "hold/lock_file_hold.h"
#include "hold/program_mutex.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "start/app_state.h"
#include "start/background_copy.h"
#include "start/desktop_entries.h"
#include "start/installer_record.h"
#include "store/job_paths.h"
#include "uninstall/first_stage.h"
#include "uninstall/tree_removal.h"

namespace kv {
namespace {

// Where the program location is kept (start/app_state.h).
constexpr const char* kMakerName = "Morvane";
constexpr const char* kApplicationTitle = "Kelvatro";

// The entry at path, links not followed; none when it could not be looked
// at. A look that failed says nothing of whether the entry is gone, so the
// entry is then left alone and reported as not removed.
std::optional<NameLook> LookAtEntry(const std::string& path) {
  try {
    return LookUpName(path, false);
  } catch (const KvError&) {
    return std::nullopt;
  }
}

std::string ParentFolder(const std::string& path) {
  std::string folder;
  bool noParent = false;
  SplitParentFolder(path, folder, noParent);
  return noParent ? std::string() : folder;
}

std::string NameOfUser(unsigned id) {
  const std::string name = posix::UserNameOfId(id);
  return name.empty() ? "user " + std::to_string(id) : name;
}

// Whose an entry left behind is, so that the user knows whom to ask; nobody
// is named where a FUSE client shows its own user as every file's owner.
std::string OwnerOf(const std::string& path) {
  const std::string parent = ParentFolder(path);
  if (PathIsOnFuseFileSystem(parent.empty() ? path : parent)) return {};
  const std::optional<NameLook> look = LookAtEntry(path);
  if (!look || !look->Present()) return {};
  return NameOfUser(look->Status().owner);
}

void ReportLeft(const std::string& path, TRemovalReport& report) {
  report.NotRemoved.push_back({path, OwnerOf(path)});
}

void ReportIfStillThere(const std::string& path, TRemovalReport& report) {
  if (const std::optional<NameLook> after = LookAtEntry(path); !after || after->Present())
    ReportLeft(path, report);
}

// Removes a file or a link (never what a link names); folders are not
// touched here. Anything still there afterwards goes into the report.
void RemoveFileEntry(const std::string& path, TRemovalReport& report) {
  if (path.empty()) return;
  const std::optional<NameLook> look = LookAtEntry(path);
  if (!look) {
    ReportLeft(path, report);
    return;
  }
  if (look->Absent()) return;
  const posix::FileType type = look->Status().type;
  if (type == posix::FileType::Regular) {
    try {
      DeleteFileVerified(path, false);
    } catch (const KvError&) {
      // Reported below.
    }
  } else if (type != posix::FileType::Directory) {
    posix::Unlink(path);
  }
  ReportIfStillThere(path, report);
}

// Removes an entry of the open system folder, whatever it is (a link goes
// itself, never followed), while the folder is still at its name; what stays
// goes into the report. False once the folder was found moved away, or the
// removal's hold lost (report.HoldLost): the removal stops then. Each
// deletion asks hold first, where the removal still holds the system. An entry whose folder could not be
// shown in place is left, and named.
bool RemoveEntryOfSystem(const OpenedFolder& system, const std::string& name, SystemWorkHold* hold,
                         TRemovalReport& report) {
  bool movedAway = false;
  const auto inPlace = [&] {
    // Each deletion is fenced: a removal that slept past its hold's lease
    // deletes nothing more once it wakes, a program may run the system now.
    try {
      if (hold && !report.HoldLost && !hold->Allows(FencedStep::Write)) report.HoldLost = true;
    } catch (const KvError&) {
      // Whether it stands cannot be found out: nothing more goes.
      report.HoldLost = true;
    }
    if (report.HoldLost) return false;
    const OpenedFolder::Place place = system.WhereItIs();
    movedAway = movedAway || place == OpenedFolder::Place::MovedAway;
    return place == OpenedFolder::Place::AtItsName;
  };
  const std::string shown = system.Path() + "/" + name;
  std::vector<std::string> left;
  if (inPlace())
    RemoveEntryAsFarAsItCan(system.Descriptor(), name, shown, inPlace, left);
  else
    left.push_back(shown);
  if (movedAway) return false;
  for (const std::string& item : left) ReportLeft(item, report);
  return !report.HoldLost;
}

std::set<std::string> LowerCaseSet(const std::vector<std::string>& names) {
  std::set<std::string> set;
  for (const std::string& name : names) set.insert(AsciiLowerCase(name));
  return set;
}

bool MatchesAnyMask(const std::string& name) {
  for (const std::string& mask : SystemTemporaryFileMasks())
    if (MatchesFileMask(name, mask)) return true;
  return false;
}

// The files of the removal's hold, which go only as it is let go: a file of
// a hold deleted while it is held holds nothing.
const std::vector<std::string>& HoldFileNames() {
  static const std::vector<std::string> names{kSystemInUseFileName, kSystemInUseTestFileName,
                                              kSystemRemovalFileName};
  return names;
}

// The programs the desktop and menu entries start: they go after everything
// else the removal deletes while it holds the system, so that an entry used
// meanwhile starts a program that is told the system is being removed,
// never one whose file is gone.
const std::vector<std::string>& ProgramsOfEntries() {
  static const std::vector<std::string> names{kLauncherFileName, kFirstStageProgramName};
  return names;
}

// Each removes the system's own names; false once the folder was found
// moved away, and nothing more is removed. Of the root's names, those of
// onlyThese where given, else all but those of skipped.
bool RemoveRootFiles(const OpenedFolder& system, const std::vector<FolderEntry>& entries, TRemover remover,
                     const std::vector<std::string>& skipped, SystemWorkHold& hold, TRemovalReport& report,
                     const std::vector<std::string>& onlyThese = {}) {
  const std::set<std::string> names = LowerCaseSet(onlyThese.empty() ? SystemRootFileNames() : onlyThese);
  const std::set<std::string> held = LowerCaseSet(HoldFileNames());
  const std::set<std::string> notNow = LowerCaseSet(skipped);
  const std::set<std::string> kept =
      LowerCaseSet(remover == TRemover::Member ? InstallationRootFileNames() : std::vector<std::string>{});
  for (const FolderEntry& entry : entries) {
    const std::string name = AsciiLowerCase(entry.name);
    if (entry.isFolder || kept.count(name) || held.count(name) || notNow.count(name)) continue;
    if (!names.count(name) && (!onlyThese.empty() || !MatchesAnyMask(entry.name))) continue;
    if (!RemoveEntryOfSystem(system, entry.name, &hold, report)) return false;
  }
  return true;
}

bool RemoveSubfolders(const OpenedFolder& system, const std::vector<FolderEntry>& entries, TRemover remover,
                      SystemWorkHold& hold, TRemovalReport& report) {
  const std::set<std::string> kept =
      LowerCaseSet(remover == TRemover::Member ? InstallationSubfolderNames() : std::vector<std::string>{});
  // In the order of the list: the users' settings first, the data last.
  for (const std::string& wanted : SystemSubfolderNames()) {
    if (kept.count(AsciiLowerCase(wanted))) continue;
    for (const FolderEntry& entry : entries) {
      if (AsciiLowerCase(entry.name) != AsciiLowerCase(wanted) || (!entry.isFolder && !entry.isLink))
        continue;
      if (!RemoveEntryOfSystem(system, entry.name, &hold, report)) return false;
    }
  }
  return true;
}

void RemoveMenuGroup(const TRemovalTargets& targets, TRemovalReport& report) {
  if (targets.MenuGroupFolder.empty()) return;
  const std::optional<NameLook> group = LookAtEntry(targets.MenuGroupFolder);
  if (!group) {
    ReportLeft(targets.MenuGroupFolder, report);
    return;
  }
  if (!group->IsFolder()) return;
  for (const std::string& entry : targets.MenuShortcuts) RemoveFileEntry(entry, report);
  // A group that still holds other entries stays.
  posix::RemoveDirectory(targets.MenuGroupFolder);
}

// The names of the files in the system's Document folder: the guide, its
// pictures and the icon.
std::vector<std::string> DocumentFileNames(const OpenedFolder& system,
                                           const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || entry.isLink || AsciiLowerCase(entry.name) != "document") continue;
    const posix::Result opened = posix::OpenAt(
        system.Descriptor(), entry.name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
    // No copies are known where it cannot be read.
    if (!opened.Ok()) continue;
    std::vector<posix::DirectoryEntry> files;
    if (posix::ListDirectoryOfDescriptor(static_cast<int>(opened.value), files).Ok())
      for (const posix::DirectoryEntry& file : files)
        if (file.type != posix::FileType::Directory) names.push_back(file.name);
    posix::Close(static_cast<int>(opened.value));
  }
  return names;
}

// The copies of those files in the user's private folder, where the guide
// was shown from; nothing else there is touched.
void RemoveGuideCopies(const std::string& copiesFolder, const std::vector<std::string>& names,
                       TRemovalReport& report) {
  if (copiesFolder.empty()) return;
  const std::optional<NameLook> copies = LookAtEntry(copiesFolder);
  if (!copies) {
    ReportLeft(copiesFolder, report);
    return;
  }
  if (!copies->IsFolder()) return;
  for (const std::string& name : names) RemoveFileEntry(copiesFolder + "/" + name, report);
}

// The remover's key of the installation, once the system it was made for is
// gone from where the key names it: the removal of a copy of that system, or
// of a system whose record was given its key, leaves it to that system. A
// key whose system could not be looked at stays, and is named.
void RemoveKeyOfRemovedSystem(const std::string& keyFile, TRemovalReport& report) {
  if (keyFile.empty()) return;
  try {
    if (SystemOfInstallerKeyStands(keyFile)) return;
  } catch (const KvError&) {
    ReportLeft(keyFile, report);
    return;
  }
  RemoveFileEntry(keyFile, report);
}

// The entries of the open system folder; none (and the folder reported)
// when it could not be listed.
std::vector<FolderEntry> EntriesOfSystem(const OpenedFolder& system, TRemovalReport& report) {
  try {
    return ListFolderEntriesAt(system.Descriptor(), system.Path());
  } catch (const KvError&) {
    ReportLeft(system.Path(), report);
    return {};
  }
}

// What is left of the hold once it is let go, as the folder now lists it (a
// member's removal keeps what the installation keeps): the folder of the
// programs' leases, with whatever dead lease is in it, and an earlier
// version's lock file. A claim still there is another taker's: judged
// through the hold, it goes only when dead, and a live one is named.
bool RemoveHoldFiles(const OpenedFolder& system, TRemover remover, TRemovalReport& report) {
  const std::set<std::string> held = LowerCaseSet(HoldFileNames());
  const std::set<std::string> kept =
      LowerCaseSet(remover == TRemover::Member ? InstallationRootFileNames() : std::vector<std::string>{});
  for (const FolderEntry& entry : EntriesOfSystem(system, report)) {
    const std::string name = AsciiLowerCase(entry.name);
    if (!held.count(name) || kept.count(name)) continue;
    if (entry.isFolder && !entry.isLink && name != AsciiLowerCase(kSystemInUseFileName)) {
      const std::string shown = system.Path() + "/" + entry.name;
      try {
        if (DeleteLockFileUnlessHeldAt(system.Descriptor(), entry.name, shown).Held())
          ReportLeft(shown, report);
      } catch (const KvError&) {
        ReportLeft(shown, report);
      }
      continue;
    }
    if (!RemoveEntryOfSystem(system, entry.name, nullptr, report)) return false;
  }
  return true;
}

// What keeps the folder: the names left in it that are not reported yet,
// named below shownFolder.
void ReportWhatRemains(const OpenedFolder& system, const std::string& shownFolder, TRemovalReport& report) {
  std::vector<FolderEntry> entries;
  try {
    entries = ListFolderEntriesAt(system.Descriptor(), shownFolder);
  } catch (const KvError&) {
    // The folder alone is reported then.
  }
  const std::vector<std::string> paths = report.Paths();
  const std::set<std::string> reported(paths.begin(), paths.end());
  for (const FolderEntry& entry : entries) {
    const std::string path = shownFolder + "/" + entry.name;
    if (!reported.count(path)) ReportLeft(path, report);
  }
  ReportLeft(shownFolder, report);
}

// The folder was found moved away, or something else put at its name:
// nothing more is removed, neither there nor of the user's (the system stands
// on elsewhere), and what is left in the folder is named where it now lies.
// Where that cannot be told (a FUSE client, whose folder was moved behind its
// back, reaches it by the old name, and so would list what the name holds
// now), the folder alone is named.
TRemovalReport StopForMovedFolder(const OpenedFolder& system, TRemovalReport report) {
  report.FolderMovedAway = true;
  report.FolderNow = system.CurrentPath();
  // What was reported by the old name is named again where it now lies.
  report.NotRemoved.clear();
  if (system.Opened() && report.FolderNow != system.Path())
    ReportWhatRemains(system, report.FolderNow, report);
  else
    ReportLeft(report.FolderNow, report);
  return report;
}

}  // namespace

std::vector<std::string> TRemovalReport::Paths() const {
  std::vector<std::string> paths;
  for (const TItemLeft& item : NotRemoved) paths.push_back(item.Path);
  return paths;
}

TRemovalTargets DefaultRemovalTargets() {
  TRemovalTargets targets;
  targets.DesktopShortcut = DesktopShortcutPath(kDefaultShortcutName);
  targets.MenuFiles = MenuGroupFilePaths();
  targets.MenuGroupFolder = MenuGroupFolderPath(kMenuGroupName);
  for (const char* link : {kDefaultShortcutName, kUninstallShortcutName}) {
    const std::string path = MenuShortcutPath(kMenuGroupName, link);
    if (!path.empty()) targets.MenuShortcuts.push_back(path);
  }
  targets.LocationFile = ProgramLocationFileName(kMakerName, kApplicationTitle);
  // Inner folders first: the cache folder goes once its own are gone. The
  // temporary folder is the cache's, or the runtime folder's (inside the
  // lock folder there) where the cache lies on a share's client.
  const std::string cache = PrivateCacheFolderPath();
  const std::string temporary = UserTempFolderPath();
  targets.GuideCopiesFolder = temporary;
  if (!temporary.empty()) targets.SecondStageCopy = temporary + "/" + kSecondStageProgramName;
  const std::string locationFolder = ParentFolder(targets.LocationFile);
  for (const std::string& folder :
       {InstallerKeyFolder(), locationFolder, temporary, ProgramMutexFolder(), cache})
    if (!folder.empty()) targets.EmptyFolders.push_back(folder);
  return targets;
}

const std::vector<std::string>& SystemRootFileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list{kLauncherFileName,        kFirstStageProgramName,   kSecondStageProgramName,
                                  kVersionFileName,         kInstallerRecordFileName, kSystemInUseFileName,
                                  kSystemInUseTestFileName, kSystemRemovalFileName};
    for (const auto* programs : {&ProgramFiles32(), &ProgramFiles64()})
      list.insert(list.end(), programs->begin(), programs->end());
    // The data root is the system folder: its files as the store names them.
    for (const std::string& path : DataRootFilePaths("")) list.push_back(path.substr(path.rfind('/') + 1));
    // What releases before this one kept at the root: launchers, main
    // programs and their libraries, overlays and batch files, the setup
    // program, an old sample job, the sample and example import files, and
    // the old in-use marker.
    for (const char* old : {"Oru42.Exe",
                            "Oru50.Exe",
                            "Oru51.Exe",
                            "Oru52.Exe",
                            "Oru53.Exe",
                            "Oru54.Exe",
                            "Oru55.Exe",
                            "Oru.Ovr",
                            "Oru.Bat",
                            "Oru.Pif",
                            "Quillet.Exe",
                            "libeay32.Dll",
                            "ssleay32.Dll",
                            "Sample12.Job",
                            "Sample.Imp",
                            "Sample.Dat",
                            "Sample.Txt",
                            "Chapter4SampleCommaDelimitedQuoteAsTextQualifier.Csv",
                            "StructuralExampleTabDelimitedNoTextQualifier.Txt",
                            "StructuralExampleCommaDelimitedNoTextQualifier.Csv",
                            "StructuralExampleCommaDelimitedQuoteAsTextQualifier.Csv",
                            "DelimitedExampleStandard.Csv",
                            "DelimitedExampleAlternate.Csv",
                            "ExcelExampleStandard.Xls",
                            "ExcelExampleAlternate.Xls",
                            "BBS.Txt",
                            "In_Use.Dat"})
      list.emplace_back(old);
    return list;
  }();
  return names;
}

const std::vector<std::string>& SystemTemporaryFileMasks() {
  static const std::vector<std::string> masks{"*.Tmp", "TempQ*.*", "Temp*.*"};
  return masks;
}

const std::vector<std::string>& SystemSubfolderNames() {
  static const std::vector<std::string> names{"OruUsers", "OruUsersOld", "Shadow", "Oru32",
                                              "Oru64",    "Document",    "Styles", "OpenSSL",
                                              "Fonts",    "Backups",     "Data"};
  return names;
}

TRemoverOfSystem RemoverOfSystem(const std::string& folder) {
  const OpenedFolder system(folder);
  if (!system.Opened())
    throw KvInOutError("The folder " + folder + " could not be opened: " + system.WhyNotOpened(),
                       system.OpenError());
  if (FindInOpenedFolderIgnoringCase(system, kVersionFileName).empty())
    throw KvInOutError("The file " + folder + "/" + kVersionFileName + " could not be found.", ENOENT);
  const std::optional<TInstallerRecord> record = ReadInstallerRecordIn(system);
  const std::string keyFile = record ? HeldInstallerKeyFile(record->Key) : std::string();
  const bool root = posix::EffectiveUserIsRoot();
  const bool recordWithKey = record && !record->Key.empty();
  bool showsOwners = false;
  if (!recordWithKey) {
    if (const int failed = ReadOpenItemShowsTrueOwners(system.Descriptor(), showsOwners); failed != 0)
      throw KvInOutError(
          "The file system of " + folder + " could not be looked at: " + posix::ErrorText(failed), failed);
  }
  TRemoverOfSystem remover;
  if (!recordWithKey && showsOwners) {
    // A system without a record (an earlier release's, or one whose record
    // was damaged or deleted), where the file system shows the owners files
    // have: the owner of the system folder itself, as the launcher takes it.
    // Any member may rename a Ver.Txt of their own over the installer's in
    // the group's folder; none can give the folder another owner.
    posix::FileStatus status;
    if (const posix::Result r = posix::StatusOfDescriptor(system.Descriptor(), status); !r.Ok())
      throw KvInOutError("The folder " + folder + " could not be looked at: " + posix::ErrorText(r.error),
                         r.error);
    const bool installer = root || status.owner == posix::EffectiveUserId();
    remover = {installer ? TRemover::Installer : TRemover::Member, NameOfUser(status.owner), keyFile, {}};
  } else {
    // The record and the key decide wherever a record stands: on a share
    // every member may seem to own the folder and every file in it.
    const std::string named = record ? record->User : std::string();
    if (root || !keyFile.empty())
      remover = {TRemover::Installer, named, keyFile, {}};
    else
      remover = {recordWithKey ? TRemover::Member : TRemover::NotKnown, named, {}, {}};
  }
  if (remover.Role == TRemover::Installer)
    for (const std::string& other : HeldInstallerKeyFilesNaming(folder))
      if (other != remover.InstallerKeyFile) remover.OtherKeyFiles.push_back(other);
  return remover;
}

const std::vector<std::string>& InstallationRootFileNames() {
  static const std::vector<std::string> names{kLauncherFileName,        kFirstStageProgramName,
                                              kSecondStageProgramName,  kVersionFileName,
                                              kInstallerRecordFileName, kSystemInUseFileName};
  return names;
}

const std::vector<std::string>& InstallationSubfolderNames() {
  static const std::vector<std::string> names{"Shadow", "Oru32",   "Oru64", "Document",
                                              "Styles", "OpenSSL", "Fonts"};
  return names;
}

TRemovalReport RemoveInstalledSystem(const std::string& folder, const TRemovalTargets& targets,
                                     const TRemoverOfSystem& remover) {
  TRemovalReport report;
  if (remover.Role == TRemover::NotKnown) {
    report.InstallerNotKnown = true;
    return report;
  }
  // The last look at whether the system is in use, and the hold that keeps
  // every program out from it to the end of the removal.
  SystemRemovalHold hold;
  try {
    report.InUse = hold.TakeFor(folder) == SystemRemovalHold::Take::InUse;
  } catch (const KvError& error) {
    report.NotStarted = error.what();
  }
  if (report.InUse || !report.NotStarted.empty()) {
    report.NotRemoved.push_back({folder, ""});
    return report;
  }
  report.InstallationLeft = remover.Role == TRemover::Member;
  if (report.InstallationLeft) report.Installer = remover.Installer;
  const OpenedFolder system(folder);
  if (system.OpenFailedForMove()) return StopForMovedFolder(system, report);
  std::vector<std::string> documents;
  if (!system.Opened()) {
    ReportLeft(folder, report);
  } else {
    const std::vector<FolderEntry> entries = EntriesOfSystem(system, report);
    documents = DocumentFileNames(system, entries);
    if (!RemoveRootFiles(system, entries, remover.Role, ProgramsOfEntries(), hold, report) ||
        !RemoveSubfolders(system, entries, remover.Role, hold, report) ||
        !RemoveRootFiles(system, entries, remover.Role, {}, hold, report, ProgramsOfEntries())) {
      // Lost, what was not reached stays, and the folder with it. The lease
      // lies within the system folder, so a member's move of the folder
      // takes it out of the hold's sight too: that move is what is told.
      if (report.HoldLost && system.WhereItIs() != OpenedFolder::Place::MovedAway) {
        ReportLeft(folder, report);
        return report;
      }
      return StopForMovedFolder(system, report);
    }
    // Once everything else is gone: nothing a program could start is left.
    // A claim its release could not remove is met again just below, as one
    // of the hold's files: deleted once dead, or reported left.
    hold.Release();
    if (!RemoveHoldFiles(system, remover.Role, report)) return StopForMovedFolder(system, report);
    // It goes only when nothing else is left in it; a member's removal
    // leaves it with the installation.
    if (!report.InstallationLeft && !system.RemoveIfEmptyAndInPlace()) {
      if (system.WhereItIs() == OpenedFolder::Place::MovedAway) return StopForMovedFolder(system, report);
      ReportWhatRemains(system, folder, report);
    }
  }
  RemoveFileEntry(targets.DesktopShortcut, report);
  for (const std::string& file : targets.MenuFiles) RemoveFileEntry(file, report);
  RemoveMenuGroup(targets, report);
  RemoveGuideCopies(targets.GuideCopiesFolder, documents, report);
  RemoveFileEntry(targets.LocationFile, report);
  if (!report.InstallationLeft) {
    RemoveKeyOfRemovedSystem(remover.InstallerKeyFile, report);
    for (const std::string& other : remover.OtherKeyFiles) RemoveKeyOfRemovedSystem(other, report);
  }
  // This program's own copy, while it runs: its file can be deleted on the
  // local disk that holds the user's private folder.
  RemoveFileEntry(targets.SecondStageCopy, report);
  // Removing a folder that is a link or holds anything fails, which is
  // what is wanted here: such a folder is not the system's to remove.
  for (const std::string& empty : targets.EmptyFolders) posix::RemoveDirectory(empty);
  return report;
}

}  // namespace kv
