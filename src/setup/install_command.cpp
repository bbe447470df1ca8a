#include "setup/install_command.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "files/drives.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/system_folder.h"
#include "platform/file_system_facts.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "setup/install_places.h"
#include "setup/installation_source.h"
#include "setup/new_system_staging.h"
#include "setup/program_modes_read_back.h"
#include "setup/replacement_check.h"
#include "setup/site_information_step.h"
#include "setup/system_folder_permissions.h"
#include "setup/unreadable_system.h"
#include "shared/ask_until_answered.h"
#include "shared/blank_line.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/installer_record.h"
#include "start/startup_checks.h"
#include "store/data_tree.h"

namespace kv {
namespace {

const char* const kCrLf = "\r\n";
constexpr int kNewestAcceptedVersion = 172;

// A full installation writes the system's files: the place that gets them
// must have the room, before anything is made there. A file system that
// tells no size at all (an smbnetfs mount) is not full.
bool RoomForTheSystemFiles(const std::string& where) {
  if (PlaceHasRoomFor(where, kRequiredFreeBytes)) return true;
  ShowErrorMessage("The drive onto which you are installing Kelvatro does not contain at least " +
                   std::to_string(kRequiredFreeBytes / 1'000'000) + " MB free space.");
  return false;
}

bool AskOkOrCancel(const std::string& question) {
  return Messages().Show({MessageKind::Confirmation,
                          question,
                          {MessageButton::Ok, MessageButton::Cancel},
                          {},
                          MessageButton::Ok}) == MessageButton::Ok;
}

void WarnWithBeep(const std::string& text) {
  BeepOnce();
  ShowWarningMessage(text);
}

std::string UpgradeText() {
  return std::string(
             "An existing Kelvatro system is already installed.  Installing the new system to the old one's "
             "directory will cause the existing system to be upgraded.") +
         kBlankLine + "If you are installing on a network drive, please " +
         "make sure that no users are accessing the existing " + "Kelvatro software system before " +
         "pressing Ok to proceed with the upgrade." + kBlankLine +
         "If you are upgrading a stand-alone PC rather than a network " +
         "station, you can immediately push Ok if you wish to upgrade " + "the existing Kelvatro system." +
         kBlankLine + "Pressing Cancel will leave the existing system undisturbed.";
}

std::string ClassicScreenText() {
  return std::string(
             "Upgrading to the new version removes the \"classic\" material entry screen.  That was an old "
             "DOS-based screen that some veteran users continued to utilize even after the modern, "
             "Windows-based entry screen with a Graphical User Interface (GUI) was introduced in 2007.") +
         kBlankLine +
         "If you do not wish to upgrade, press Cancel at this time.  To continue upgrading, make " +
         "sure that no other network users are currently accessing Kelvatro (not a " +
         "concern for standalone systems), and press Ok.";
}

std::string InUseText() {
  return std::string(
             "An existing Kelvatro is probably in use either on this computer or perhaps on another network "
             "workstation.  You cannot install over that Kelvatro system until it is closed.  Please have "
             "all "
             "users exit Kelvatro, and you may then try the installation again.") +
         kBlankLine + "If you are confident that nobody is actually running Kelvatro, " +
         "restart your PC before trying again.  As a last resort, restart the sever " +
         "(assuming a network installation), and try the installation again." + kBlankLine +
         "In the rare event in which this error message persists although nobody is running Kelvatro and "
         "even "
         "though the workstation(s) and server have been restarted, it is " +
         "likely that the program files in Kelvatro's home directory have somehow been " +
         "flagged as read-only.  That prevents the setup program from deleting them and gives the false " +
         "impression that Kelvatro is in use.  Reset the flags of all files in the " +
         "the directory containing Kelvatro (traditionally named \\Morvane) " +
         "to read-write before trying the "
         "installation again.  Enlist the " +
         "aid of a professional if you are unsure as to how this is done.";
}

std::string PermissionsLeftOnASystemInUseText(const std::string& target) {
  return "The file permissions of " + target +
         " were not set: Kelvatro is probably in use there, and setup changes nothing of a system in use." +
         kBlankLine +
         "Run setup again with the box for file permissions ticked once all users have closed Kelvatro.";
}

// The version rules for an installation over an existing system; false
// when it must not go on.
bool VersionAllowsInstallation(int version) {
  if (version == kNewestAcceptedVersion || version == 0) return true;
  if (version >= 124 && version <= 171) {
    BeepOnce();
    return AskOkOrCancel(UpgradeText());
  }
  if (version >= 80 && version <= 123) {
    BeepOnce();
    return AskOkOrCancel(ClassicScreenText());
  }
  WarnWithBeep(
      std::string("An older Kelvatro system is already installed.  That system is too old to upgrade to "
                  "this new version, so you cannot install the new system in the old one's directory.") +
      kBlankLine + "Press OK now.  You can then cancel the installation.");
  return false;
}

// A new installation's system folder as made, opened within its place as
// opened: it is at its name only while both are.
struct MadeSystemFolder {
  explicit MadeSystemFolder(const std::string& path) : place(path) {}
  OpenedFolder place;
  std::optional<OpenedFolder> folder;
};

// The system folder of a new installation, made by one mkdir in the place
// as opened (no link followed at its last part; the folders above it are
// the user's choice), then opened there and checked to be as just made
// before the group gets its access through it. Other members may write the
// place: one who renamed the new folder away at once and put a link, or a
// folder of theirs, at its name has nothing built in it nor its rights
// changed. A plain file at the name (what an earlier installation left) is
// deleted first, there; anything else at the name stays, and the folder is
// not made. The folder as made and opened, which the installation's files
// go into; null after telling why.
std::unique_ptr<const MadeSystemFolder> MakeSystemFolder(const std::string& place,
                                                         const std::string& target) {
  auto made = std::make_unique<MadeSystemFolder>(place);
  const OpenedFolder& in = made->place;
  try {
    if (!in.Opened()) throw KvInOutError(in.WhyNotOpened(), in.OpenError());
    if (LookUpNameAt(in.Descriptor(), kSystemFolderName, target).Status().type == posix::FileType::Regular)
      DeleteFileVerifiedAt(in.Descriptor(), kSystemFolderName, target);
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return "Could not create the following directory: \r\n" + target; },
        [&] {
          if (const posix::Result made = posix::MakeDirectoryAt(in.Descriptor(), kSystemFolderName);
              !made.Ok())
            RaiseErrno(made.error);
        });
  } catch (const KvError&) {
    WarnWithBeep(
        "Could not create the following directory: " + std::string(kCrLf) + target + kBlankLine +
        "This error was unexpected, as Kelvatro verified that you have full access rights to Drive " + place +
        " before attempting to create the directory." + kBlankLine +
        "Press OK now, cancel the installation, and contact your network administrator for assistance.");
    return nullptr;
  }
  made->folder.emplace(in, kSystemFolderName);
  if (!made->folder->IsAsJustMade()) {
    ShowErrorMessage("Kelvatro has not been installed: " + JustMadeFolderReplacedText(target));
    return nullptr;
  }
  // "/." ends the path in the folder itself, not in whatever stands at its
  // name. A failure shows in the write tests that follow.
  GrantGroupAccessToPath(made->folder->PathThroughIt() + "/.");
  return made;
}

}  // namespace

std::string InstallationTarget(const std::string& place) {
  std::string target = place;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  return target == "/" ? target + kSystemFolderName : target + "/" + kSystemFolderName;
}

std::string InstallationCompleteText(TInstallationTypes type, const std::string& target,
                                     const std::vector<TItemNotSet>& permissionsNotSet) {
  std::string text = "Installation is complete!  ";
  if (!permissionsNotSet.empty()) {
    const std::size_t others = permissionsNotSet.size() - 1;
    text = "Installation is complete, except for the file permissions of " + permissionsNotSet.front().Path +
           (others == 0 ? std::string()
                        : " and " + std::to_string(others) + (others == 1 ? " other item" : " other items")) +
           ", which setup could not set.  ";
  }
  return text +
         (type == TInstallationTypes::Full ? "Kelvatro is installed in "
                                           : "Kelvatro's shortcuts start the system in ") +
         target + ".";
}

namespace {

std::string ProgramsEndText(TInstallationTypes type, const std::string& target,
                            const TInstallOutcome& outcome) {
  const std::vector<TProgramMode>& notStartable = outcome.ProgramsNotStartable;
  if (notStartable.empty()) return InstallationCompleteText(type, target, outcome.PermissionsNotSet);
  const std::size_t others = notStartable.size() - 1;
  std::string text = "Installation is not usable: " + notStartable.front().Path + " (mode " +
                     ProgramModeText(notStartable.front().Mode) + ")";
  if (others > 0)
    text += " and " + std::to_string(others) + (others == 1 ? " other program" : " other programs");
  text += " cannot be started, because the file system there gives no permission to run ";
  text += others == 0 ? "it.  " : "them.  ";
  if (type == TInstallationTypes::Full)
    return text + "Install to a place that keeps the modes setup gives, or have the share keep them " +
           "(section 3-7 of the User's Guide), and install again.";
  return text + "The user who installed the system installs it again where the programs keep their " +
         "modes (section 3-7 of the User's Guide).";
}

}  // namespace

std::string PermissionsShownByClientText(const std::string& target) {
  return "Setup cannot tell whether the file permissions it was allowed to set took hold: " + target +
         " lies on a share's client (smbnetfs or another FUSE client, or an SMB/CIFS mount), which shows "
         "rights of its own making.  On a network share the share's settings decide the rights of its files; "
         "section 3-7 of the User's Guide names those a shop's SMB share needs.";
}

std::string InstallationEndText(TInstallationTypes type, const std::string& target,
                                const TInstallOutcome& outcome) {
  std::string text = ProgramsEndText(type, target, outcome);
  if (outcome.PermissionsShownByClient) text += "  " + PermissionsShownByClientText(target);
  const std::string entries = EntriesNotMadeText(outcome.EntriesNotMade);
  return entries.empty() ? text : text + "  " + entries;
}

std::string InstallationHoldLostText(const std::string& target) {
  return "Setup stopped before it changed anything more of the system in " + target +
         ": this computer's hold on it was lost (the computer slept, or its connection to the shared "
         "folder was interrupted), and another user may be running Kelvatro there now." +
         kBlankLine + "Once all users have closed Kelvatro, run setup again.";
}

std::string ShortcutNameProblem(const std::string& name) {
  if (TrimSpaces(name).empty()) return "The shortcut name you have specified is blank.";
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos)
    return std::string(
               "The shortcut name you have specified contains illegal characters.  The following characters "
               "may not appear in a shortcut name:") +
           kCrLf + "\\  /  :  *  ?  \"  <  >  |";
  return {};
}

std::unique_ptr<SystemInstallationHold> HoldSystemForInstallation(const std::string& target) {
  auto hold = std::make_unique<SystemInstallationHold>();
  if (hold->TakeFor(target) != SystemWorkHold::Take::Held) return nullptr;
  return hold;
}

TInstallOutcome RunInstallCommand(const TInstallRequest& request, const TInstallSteps& steps) {
  const bool full = request.InstallationType == TInstallationTypes::Full;
  const auto status = [&](const std::string& text) {
    if (steps.Status) steps.Status(text);
  };
  if (!OperatingSystemIsSupported(true)) return {};
  if (request.Place.empty()) {
    ShowErrorMessage("No valid drives onto which Kelvatro can be installed could be found.");
    return {};
  }
  const std::string target = InstallationTarget(request.Place);
  for (const std::string& folder : {request.SourceFolder, request.SecondFolder}) {
    if (!folder.empty() && folder == target) {
      ShowErrorMessage(
          "The setup program has been invoked from " + folder +
          " which is also the location to which the system is to be installed.  These locations " +
          "are not permitted to be the same.");
      return {};
    }
  }

  // The media are checked before anything is created or changed on disk.
  if (const std::string missing = MissingInstallationComponentsText(request.SourceFolder); !missing.empty()) {
    ShowErrorMessage(missing);
    return {};
  }

  TInstallOutcome outcome;
  // A system in use is refused before anything of it is changed, its
  // permissions included.
  const bool targetExists = FolderExists(target).Present();
  if (targetExists) {
    if (const std::string unreadable = UnreadableSystemText(target); !unreadable.empty()) {
      ShowErrorMessage(unreadable);
      return {};
    }
  }
  if (full && targetExists && steps.SystemInUse && steps.SystemInUse(target)) {
    ShowErrorMessage(InUseText());
    return {};
  }
  // So is one whose files this user may not replace, before its permissions
  // are set: they are another user's, which no permissions step changes.
  if (full && targetExists) {
    if (const std::vector<TItemNotReplaceable> kept = ItemsSetupMayNotReplace(request.SourceFolder, target);
        !kept.empty()) {
      std::string recorded;
      try {
        if (const std::optional<TInstallerRecord> record = ReadInstallerRecord(target))
          recorded = record->User;
      } catch (const KvError&) {
        // Without a record it reads, the refusal names no installer.
      }
      ShowErrorMessage(NotReplaceableText(target, kept, recorded));
      return {};
    }
  }
  // Held from its last in-use test to the end, before anything of it
  // changes: a program started meanwhile would run on files being replaced.
  std::unique_ptr<SystemInstallationHold> held;
  if (full && targetExists && steps.HoldSystem) {
    held = steps.HoldSystem(target);
    if (!held) {
      ShowErrorMessage(InUseText());
      return {};
    }
  }
  // Asked before each step that changes the system: once the hold is lost
  // (hold_deadline.h) a program may run it, and setup goes no further.
  const auto holdLost = [&] {
    if (!held || !held->Held()) return false;
    try {
      if (held->Allows(FencedStep::Write)) return false;
    } catch (const KvError& error) {
      ShowErrorMessage(InstallationHoldLostText(target) + kBlankLine + error.what());
      return true;
    }
    ShowErrorMessage(InstallationHoldLostText(target));
    return true;
  };

  std::unique_ptr<const MadeSystemFolder> made;
  if (targetExists) {
    bool setPermissions = request.SetFilePermissions;
    if (!setPermissions && !TestFolderWriteAccess(target, true, false)) {
      setPermissions = AskUntilYesOrNo(
          std::string(
              "The checkbox allowing the setup program to set file permissions was cleared.  However, a "
              "test of your system indicates that it is probably important for file permissions to be set.") +
              kBlankLine + "Would you like to allow the system to attempt to set file permissions?",
          MessageButton::Yes);
    }
    // A network client installs no files, but its permissions step would
    // change a system in use: it is left out there.
    if (setPermissions && !full && steps.SystemInUse && steps.SystemInUse(target)) {
      ShowWarningMessage(PermissionsLeftOnASystemInUseText(target));
      outcome.PermissionsNotSet.push_back({target, EBUSY, {}});
      setPermissions = false;
    }
    if (setPermissions && steps.SetPermissions) {
      if (holdLost()) return {};
      outcome.PermissionsNotSet = steps.SetPermissions(target);
      outcome.PermissionsShownByClient = !PathShowsTrueOwners(target);
    }
    if (!TestFolderWriteAccess(target, true, true)) return {};
    if (full && !RoomForTheSystemFiles(target)) return {};
  } else {
    if (!TestFolderWriteAccess(request.Place, false, true)) return {};
    if (full && !RoomForTheSystemFiles(request.Place)) return {};
    made = MakeSystemFolder(request.Place, target);
    if (!made) return {};
  }

  if (request.StartMenuShortcut || request.DesktopShortcut) {
    if (const std::string problem = ShortcutNameProblem(request.ShortcutName); !problem.empty()) {
      ShowErrorMessage(problem);
      return {};
    }
  }
  // What saves of the data root's files (the site information, folders.txt,
  // the defaults) left when they were cut short, before this installation
  // backs the system up and writes them again.
  if (holdLost()) return {};
  if (full) RemoveAbandonedDataRootTemporaries(target);

  status("Determining currently installed version...");
  const TSystemVersion installed = ReadSystemVersion(target);
  if (installed.Version > kNewestAcceptedVersion) {
    WarnWithBeep(
        std::string("A Kelvatro system is already present on the selected drive, and the system you are "
                    "attempting to install is older than the installed version.  You can install new systems "
                    "over old ones (i.e., \"upgrade\" installations), but old versions cannot be loaded over "
                    "newer ones.  Thus, this installation cannot be carried out.") +
        kBlankLine + "Press OK now.  You can then cancel the installation, or install to a different drive.");
    return {};
  }
  status("Now installing; please wait...");
  if (!VersionAllowsInstallation(installed.Version)) return {};

  if (installed.Version > 0 &&
      AskUntilYesOrNo(
          std::string("This setup program can create a backup archive of your existing Kelvatro system "
                      "including all of its program files, jobs and other data.  Allowing this backup to "
                      "be performed is recommended.") +
              kBlankLine + "Would you like the existing system to be backed up " +
              "before beginning the installation?",
          MessageButton::Yes)) {
    const bool backedUp =
        steps.BackUpSystem &&
        steps.BackUpSystem(target, steps.BackupFolder(), steps.BackupArchiveName(installed.VersionText));
    if (!backedUp) {
      ShowInformationMessage(
          "Installation has been canceled since the backup failed.  Your existing system has not been "
          "altered.");
      return {};
    }
  }
  if (full && steps.InstallFiles) {
    if (holdLost()) return {};
    steps.InstallFiles(installed.Version, request.SourceFolder, target, made ? &*made->folder : nullptr);
    if (holdLost()) return {};
    WriteSiteInformationOfNewSystem(target, request.SiteInformation);
  }
  // Told after a full installation; the files are in place, so the
  // shortcuts still follow.
  const TProgramModesReadBack modes = ReadBackProgramModes(target);
  if (full && steps.InstallFiles && !modes.Text.empty()) ShowWarningMessage(modes.Text);
  for (const TProgramMode& program : modes.Off)
    if (CannotBeStarted(program)) outcome.ProgramsNotStartable.push_back(program);
  if (steps.CreateShortcuts)
    outcome.EntriesNotMade = steps.CreateShortcuts(target, TrimSpaces(request.ShortcutName),
                                                   request.StartMenuShortcut, request.DesktopShortcut);
  outcome.Complete = true;
  // Let go of here, on the way out of a run that went through, so that a
  // claim its release could not remove is told; a run that stopped earlier
  // has told why, and lets go quietly.
  if (held) {
    if (const std::string left = held->Release(); !left.empty()) ShowWarningMessage(left);
  }
  return outcome;
}

}  // namespace kv
