#pragma once
// The install command of the install dialog: the chain of checks that can
// each end an attempt with a message, the version rules of an installation
// over an existing system, the offer of a whole-system backup, the
// installation of the files and the shortcuts. The dialog collects the
// choices and hands in the long steps; this file decides.
//
// The system always goes to <place>/Morvane. Nothing on disk changes before
// the checks have passed, except a target folder the command created and
// the rights the permissions step set (never on a system in use, never
// before a full installation knows it may replace the system's files).
#include <functional>
#include <memory>
#include <string>

#include "hold/system_removal_hold.h"
#include "setup/shortcuts.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "store/store_types.h"

namespace kv {

enum class TInstallationTypes { Full, NetworkClient };

inline constexpr const char* kSystemFolderName = "Morvane";
inline constexpr std::int64_t kRequiredFreeBytes = 10'000'000;

struct TInstallRequest {
  TInstallationTypes InstallationType = TInstallationTypes::Full;
  std::string Place;  // the chosen "drive"; empty when none could be offered
  bool SetFilePermissions = false;
  bool StartMenuShortcut = true;
  bool DesktopShortcut = true;
  std::string ShortcutName = "Kelvatro";
  std::string SourceFolder;  // the media
  std::string SecondFolder;  // the second folder of the command line, or empty
  // The shop's name and address for a system that has none yet.
  TOruSystemInfo SiteInformation;
};

// The long steps and the facts the command asks for, handed in by the dialog
// (and by tests).
struct TInstallSteps {
  // The permissions window on the target; the items it could not set.
  std::function<std::vector<TItemNotSet>(const std::string& target)> SetPermissions;
  // Someone runs the system at the target: asked of a full installation
  // first, before the files it would replace are looked at, and before a
  // network client's permissions step.
  std::function<bool(const std::string& target)> SystemInUse;
  // Setup's hold of the system a full installation goes over
  // (hold/system_removal_hold.h): taken at its in-use test and kept to the
  // end of the installation, so that no program starts on the system
  // meanwhile (one that starts is told setup installs over it). Null while
  // somebody runs the system.
  std::function<std::unique_ptr<SystemInstallationHold>(const std::string& target)> HoldSystem;
  // The backup window; true when the system was backed up.
  std::function<bool(const std::string& target, const std::string& archiveFolder,
                     const std::string& archiveName)>
      BackUpSystem;
  // The folder the backup goes to, and the archive's name for a version text.
  std::function<std::string()> BackupFolder;
  std::function<std::string(const std::string& versionText)> BackupArchiveName;
  // made: the system folder as this installation made and opened it (null
  // when it installs over one that stood at target): the files go into that
  // folder, never into whatever a member has put at its name since.
  std::function<void(int installedVersion, const std::string& source, const std::string& target,
                     const OpenedFolder* made)>
      InstallFiles;
  // The entries it could not make (setup/shortcuts.h).
  std::function<std::vector<TEntryNotMade>(const std::string& target, const std::string& shortcutName,
                                           bool startMenu, bool desktop)>
      CreateShortcuts;
  std::function<void(const std::string& text)> Status;
};

// The hold of TInstallSteps::HoldSystem on the system in target: null while
// somebody runs it; a failure raises, naming the file.
std::unique_ptr<SystemInstallationHold> HoldSystemForInstallation(const std::string& target);

// "/srv" + "/Morvane".
std::string InstallationTarget(const std::string& place);

struct TInstallOutcome {
  bool Complete = false;
  // The items whose rights setup was asked to set and could not (a system
  // in use: the system folder, which it left alone). Told when it happened.
  std::vector<TItemNotSet> PermissionsNotSet;
  // The permissions step ran on a share's client that shows rights of its
  // own making (an SMB share through smbnetfs or a CIFS mount, another FUSE
  // client): what it set cannot be read back there, and on a share the
  // server's settings decide them. Told at the end.
  bool PermissionsShownByClient = false;
  // The programs of the system that nobody may start, as read back at the
  // end: the system cannot be used from there.
  std::vector<TProgramMode> ProgramsNotStartable;
  // The files of the menu and desktop entries that could not be made.
  std::vector<TEntryNotMade> EntriesNotMade;
  explicit operator bool() const { return Complete; }
};

// Runs the command; Complete when the installation is. Every check that
// fails has shown its message. No choice changes a system in use: a full
// installation over one is refused, and a network client's permissions
// step is not run there. A full installation over a system whose files it
// may not replace (another member's) is refused before anything changes.
// Either kind reads back the programs' modes at its end: a full
// installation tells each mode the file system kept, and both name the
// programs nobody can start (ProgramsNotStartable).
TInstallOutcome RunInstallCommand(const TInstallRequest& request, const TInstallSteps& steps);

// The status line after a successful installation, naming where the system
// is: "Installation is complete!  Kelvatro is installed in /srv/Morvane."
// (a network client: "... Kelvatro's shortcuts start the system in ...").
// Where permissions could not be set it says so instead of "complete!".
std::string InstallationCompleteText(TInstallationTypes type, const std::string& target,
                                     const std::vector<TItemNotSet>& permissionsNotSet = {});
// The status line at the end of the command: the one above, or, where
// programs of the system cannot be started, that the installation is not
// usable, why, and what to do; either followed, where the permissions step
// ran on a share's client, by PermissionsShownByClientText, and by the
// entries that could not be made, and why.
std::string PermissionsShownByClientText(const std::string& target);
std::string InstallationEndText(TInstallationTypes type, const std::string& target,
                                const TInstallOutcome& outcome);

// The shortcut-name check; empty when the name is fine.
std::string ShortcutNameProblem(const std::string& name);

// What setup tells when its hold of the system it installs over was lost
// before a step (the computer slept past the hold's lease, or its
// connection to the share was interrupted): it went no further.
std::string InstallationHoldLostText(const std::string& target);

}  // namespace kv
