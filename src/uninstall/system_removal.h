#pragma once
// The removal of an installed system by the second uninstaller stage, in
// this order: the system's own files at the folder's root (the other programs,
// the version file, installer record and in-use lock, the data root's
// files as the store names them in DataRootFilePaths, the names older
// releases used, and the temporary files), its subfolders (the users'
// settings, program copies, documents, styles, fonts, backups and the
// whole data tree), then the launcher and the first stage, which the
// desktop and menu entries start (one started meanwhile is told that the
// system is being removed), the folder itself, the desktop and menu entries that
// the setup program makes under their default names (and those of earlier
// releases' menu layout), the copies of the guide that the setup program
// showed from the user's private folder, the file that keeps the program
// location, the installer's key of the installation once the system it was
// made for is gone (start/installer_record.h), and last the system's own
// folders of the user that are left empty.
//
// Only those names are removed. Everything in the system folder is reached
// through the folder the removal opened (files/opened_folder.h),
// and a link among them is removed itself and never followed, so nothing
// outside the system is touched through one, nor through a link another
// member puts at the folder's name while the removal runs: once the name no
// longer names the folder opened, the removal stops. A file or folder of any
// other name stays, and so does the system folder then. Names are matched in any letter case (a tree copied
// from another system). Nothing raises: whatever could not be removed is listed in the report, and the
// removal goes on with the next item.
#include <string>
#include <vector>

namespace kv {

// The user's entries and files outside the system folder that go with it.
struct TRemovalTargets {
  std::string DesktopShortcut;
  // The menu group's files: its entries, .directory file and merged menu.
  std::vector<std::string> MenuFiles;
  // The group folder of earlier releases and its entries; the folder goes
  // only when it is empty afterwards (other entries keep it), and nothing
  // inside a link in its place is touched.
  std::string MenuGroupFolder;
  std::vector<std::string> MenuShortcuts;
  // Where the setup program put the guide it showed from the media: the
  // files of that folder named like those of the system's Document folder
  // (the guide and its pictures) go with the system.
  std::string GuideCopiesFolder;
  std::string LocationFile;
  // The copy of the second stage that the first one started, in the
  // user's private temporary folder.
  std::string SecondStageCopy;
  // The system's own folders outside it, removed last and only when empty
  // (never a link, never anything in them): the folder of the installation
  // keys and that of the location file, and the private cache and lock
  // folders with their subfolders.
  std::vector<std::string> EmptyFolders;
};

// The default-named entries of start/desktop_entries.h, the location file
// and the private folders of this user.
TRemovalTargets DefaultRemovalTargets();

// The names at the system folder's root that belong to the system, and the
// masks of its temporary files.
const std::vector<std::string>& SystemRootFileNames();
const std::vector<std::string>& SystemTemporaryFileMasks();
// The system's subfolders.
const std::vector<std::string>& SystemSubfolderNames();

// Who removes the system. The programs and the version file are the
// installer's, writable by their owner only, in a folder the whole group may
// write to: another member could delete them, but then the installer's menu
// entries would fail and the installer would have nothing left to remove
// them with. So another member's removal takes the data and every member's
// settings, and leaves the installation (the programs and their folders,
// Ver.Txt and the installer record, the guide, styles and fonts) to the
// installer's own removal, which takes the rest and the installer's
// entries. Where the installer cannot be known, nothing is removed.
enum class TRemover { Installer, Member, NotKnown };

struct TRemoverOfSystem {
  TRemover Role = TRemover::Installer;
  // The installer by name; empty where it is not known.
  std::string Installer;
  // The remover's own key of the installation (start/installer_record.h),
  // which goes with the system it was made for; empty when the remover
  // holds none.
  std::string InstallerKeyFile;
  // The installer's other keys whose files name the folder (one a member's
  // edit of the record left without a record naming it): they go with it.
  std::vector<std::string> OtherKeyFiles;
};

// Root is the installer. Wherever the system has an installer record with a
// key, the installer is whoever holds that key, and the record names them.
// A system without one (an earlier release installed it, or the record was
// damaged or deleted) has as its installer the owner of the system folder
// itself, as the launcher takes it (start/program_to_start.h), where the
// file system shows the owners files have (a local disk, NFS): any member
// may replace the version file, or delete the record, in the group's folder,
// but none can give the folder another owner. Where the file system shows
// owners and modes of its client's making (a FUSE client such as smbnetfs,
// an SMB/CIFS mount), the installer cannot be known then. The folder is
// opened once and everything is looked at through it, no link followed at
// its name. Raises KvError naming the file when the folder, the version
// file, the record or the keys cannot be looked at; nothing is removed then.
TRemoverOfSystem RemoverOfSystem(const std::string& folder);

// What a member's removal leaves: the installation's names at the root and
// its subfolders.
const std::vector<std::string>& InstallationRootFileNames();
const std::vector<std::string>& InstallationSubfolderNames();

// What a removal left, and whose it is: the owner's user name (the user
// number where the name is unknown; empty when it could not be looked at, or
// lies on a FUSE file system, whose owners are the client's making).
struct TItemLeft {
  std::string Path;
  std::string Owner;
  bool operator==(const TItemLeft&) const = default;
};

struct TRemovalReport {
  std::vector<TItemLeft> NotRemoved;
  // A member's removal left the installation for the installer, named here
  // (empty where not known).
  bool InstallationLeft = false;
  std::string Installer;
  // Nothing was removed: who installed the system could not be known.
  bool InstallerNotKnown = false;
  // The system folder was moved away, or something else put at its name,
  // while the removal ran: it stopped there, and NotRemoved names what is
  // left in the folder below FolderNow, where it lies now (its old name where
  // that cannot be told).
  bool FolderMovedAway = false;
  std::string FolderNow{};
  // Nothing was removed: a program runs the system (or another setup or
  // removal holds it) at the removal's last look.
  bool InUse = false;
  // Nothing was removed: the removal's hold could not be taken, for this.
  std::string NotStarted = {};
  // The removal's hold was lost part way (the computer slept past its
  // lease, or its connection to the share was interrupted): it stopped
  // there, and NotRemoved names what is left.
  bool HoldLost = false;
  bool Complete() const {
    return NotRemoved.empty() && !InstallerNotKnown && !FolderMovedAway && !InUse && NotStarted.empty() &&
           !HoldLost;
  }
  std::vector<std::string> Paths() const;
};

// folder is a checked system folder (uninstall/second_stage.h). The removal
// holds the system from its last look at whether it is in use to its end
// (hold/system_removal_hold.h): in use then, or the hold not to be had,
// nothing is removed. A subfolder
// goes as far as it can: what one user may not delete (another's folder)
// stays, everything else goes. When the folder stays, the report names what
// is left in it, deepest first, each folder kept by what it holds included,
// then the folder. When the folder is moved away or replaced at its name
// meanwhile, the removal stops and touches nothing more (FolderMovedAway). A
// member's removal (remover, from RemoverOfSystem) leaves
// the installation and the folder, and does not report them; where the
// installer is not known, nothing at all is removed.
TRemovalReport RemoveInstalledSystem(const std::string& folder, const TRemovalTargets& targets,
                                     const TRemoverOfSystem& remover = {});

}  // namespace kv
