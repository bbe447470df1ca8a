#pragma once
// The real work of a full installation, once the install dialog has passed
// its checks: the program files of older releases are removed from the
// system folder, a new data tree is built (or an old one upgraded, or the
// current one kept for a reinstallation), the installation archives of the
// media are extracted, the version file copied, and the main programs put
// into their folders Oru32 and Oru64 and into the shadow folder the
// background copy reads. Then the programs are made writable by their owner
// only (system_folder_permissions.h); the data keeps the group's rights.
// Last, the installing user is recorded as the installer
// (start/installer_record.h): only a later removal needs the record, so a
// failure to keep it is told as a warning and the installation is whole.
//
// The archives are outside input: each is checked whole before anything is
// written (folder_archive.h), and nothing is written through a link that
// lies in the system folder. Program files keep their execute bits.
//
// "source" is the media folder holding the archives, "target" the system
// folder, both without a trailing "/". Failures: an archive that cannot be
// read or extracted is reported and the installation goes on; a copy that
// fails is reported and it goes on; the file layer's errors after their
// retries (creating a folder, deleting a file) end it (KvError). An
// installation that ends so leaves none of the files it puts at the root
// for a moment (the main programs before they go into their folders, the
// templates of the data's defaults); neither does one that completes.
#include <functional>
#include <string>
#include <vector>

#include "files/opened_folder.h"

namespace kv {

// The status line and the two gauges of the install dialog, as the
// installation drives them; percentages 0 to 100.
class TInstallationGauges {
 public:
  virtual ~TInstallationGauges() = default;
  virtual void Status(const std::string& text) = 0;
  virtual void ActivateTaskGauge(const std::string& caption) = 0;
  virtual void ActivateOverallGauge(const std::string& caption) = 0;
  virtual void UpdateTaskGauge(int percent) = 0;
  virtual void UpdateOverallGauge(int percent) = 0;
  virtual int OverallGauge() const = 0;
  virtual void DeactivateTaskGauge() = 0;
  virtual void DeactivateOverallGauge() = 0;
};

// The answer to "this file exists already; replace it?".
enum class TOverwriteAnswer { Replace, Keep, ReplaceAll, KeepAll };

struct TInstallationContext {
  TInstallationGauges* Gauges = nullptr;
  // Asked for each existing file an archive would replace when overwriting
  // is not allowed outright.
  std::function<TOverwriteAnswer(const std::string& path)> AskOverwrite;
  // Whether the installation records its installer at its end. One that
  // puts the system under its final name afterwards records it then itself.
  bool RecordInstaller = true;
  // The system folder as the run opened it (a new installation's, as it made
  // it); null to open the target named.
  const OpenedFolder* System = nullptr;
};

inline constexpr const char* kPrimaryArchiveName = "One.Morvane";
inline constexpr int kReinstallationVersion = 172;
inline constexpr int kOldestUpgradableVersion = 80;

// Extracts source/archiveName into destination; when allowOverwrite is not
// set, AskOverwrite decides for each file that exists. Reports a failure
// ("An error occurred while opening the archive ..." or "... while
// extracting the contents of archive ...") and returns false. The overall
// gauge ends at overallAtEnd in any case.
// Into the folder as the installation opened it; a folder no longer at its
// name ends the installation (KvFolderMovedError), not just the archive.
bool DecompressZip(const TInstallationContext& context, const std::string& archiveName,
                   const std::string& source, const OpenedFolder& destination, bool allowOverwrite,
                   bool deleteSourceArchive, int overallAtEnd);
bool DecompressZip(const TInstallationContext& context, const std::string& archiveName,
                   const std::string& source, const std::string& destination, bool allowOverwrite,
                   bool deleteSourceArchive, int overallAtEnd);

void DeleteOldProgramFiles(const TInstallationContext& context, const OpenedFolder& system);
// The masks of the files DeleteOldProgramFiles deletes at the system
// folder's root, in its order.
std::vector<std::string> OldProgramFileMasks();
void ExtractPrimaryArchive(const TInstallationContext& context, const std::string& source,
                           const OpenedFolder& system);
// The mode a file of the shop's data is copied with: every member of the
// group writes it.
inline constexpr unsigned kSharedDataFileMode = 0664;
// Copies a template of the data tree's defaults that the primary archive
// put at the system folder's root (Length.Tmp, Plate.Tmp, MkScheme.Tmp) to
// the data root's file at path, by its name, within the system folder as
// opened; a failure raises (CopyFileBetweenOpenedFoldersWithRetries).
void CopyTemplate(const OpenedFolder& system, const std::string& templateName, const std::string& path);
void CreateNewDataTree(const TInstallationContext& context, const std::string& source,
                       const OpenedFolder& system);
void ExtractSecondaryArchives(const TInstallationContext& context, const std::string& source,
                              const OpenedFolder& system, bool newInstallation);
void DeleteTempPrintFiles(const OpenedFolder& system);

// What the installation tells when it could not record the installer (why):
// the system is whole, and what the record is for.
std::string InstallerNotRecordedText(const std::string& target, const std::string& why);

// What the installation tells when another user moved the system folder
// away, or put something else at its name, while it ran (folderNow: where
// the folder it opened lies now, when that can be told).
std::string FolderMovedWhileInstallingText(const std::string& target, const std::string& folderNow);

// The whole installation for a system of installedVersion at the target
// (0: none). The target is opened once, when the run begins, and every
// step works in it as opened: the data tree, the archives' entries, the
// copies, an old system's conversions, the permissions and the record are
// written through it and the folders opened beneath it, never by a path
// made from its name. Before each step, each entry and each write it asks
// whether the name still names that folder; once it does not, the run
// stops, writes nothing more, and raises KvFolderMovedError with
// FolderMovedWhileInstallingText (a folder beneath it no longer at its name:
// with what that folder's step said). Each old folder's own conversion
// (folder_upgrade.h) opens the folders it changes itself.
void InstallSystemFiles(const TInstallationContext& context, int installedVersion, const std::string& source,
                        const std::string& target);

}  // namespace kv
