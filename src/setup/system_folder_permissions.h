#pragma once
// The access rights the setup program gives an installed system: the
// system folder's group reads and writes the whole tree, and folders pass
// that on to whatever is created in them later (platform/group_access.h),
// so every user of the shop's group can work in the data. The installed
// programs and the version file are the exception: only whoever installs
// may write into them. The system folder itself stays the group's (users
// replace the shared files at its root by renaming), so a member of the
// group can still rename a program and put another in its place: only
// trusted users belong to the group. Nothing is ever made writable by all
// users.
#include <functional>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "start/installer_record.h"

namespace kv {

// The names, directly in the system folder, of the programs and program
// folders that setup installs, and of the version file and the installer
// record, which installations write and everything else only reads.
inline constexpr const char* kInstalledProgramNames[] = {
    "Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32", "Oru64", "Shadow", "Ver.Txt", kInstallerRecordFileName};

// An item setup could not give its rights: the reason (an errno) and whose
// it is (the user name; empty where the owner could not be known, as on a
// FUSE client, which shows owners of its own).
struct TItemNotSet {
  std::string Path;
  int Error = 0;
  std::string Owner;
  bool operator==(const TItemNotSet&) const = default;
};

// Sets those rights on the system folder: the group's on the tree but the
// programs, the owner's alone on the programs. Only what differs from them
// is changed, so a member may run it over a system another member set up:
// it names only what differs and it may not change. It goes on past every
// such item (another member's folder, a program another member installed)
// and sets all it can; it returns the items it could not set.
// beforeEachSubfolder runs before a folder below is entered (a test's
// other member acting part way through the tree).
std::vector<TItemNotSet> SetSystemFolderPermissions(const std::string& systemFolder,
                                                    const std::function<void()>& beforeEachSubfolder = {});

// The programs' part alone, which every installation ends with: the
// programs it has just placed inherited the group's writes from the system
// folder. The installer record is left out: the installation that writes
// it gives it its mode (start/installer_record.h). Names that are not
// there are passed over; it goes on past what it may not change and
// returns that.
std::vector<TItemNotSet> KeepInstalledProgramsOwnerWritable(const std::string& systemFolder);
// The same through the system folder as an installation opened it.
std::vector<TItemNotSet> KeepInstalledProgramsOwnerWritable(const OpenedFolder& system);

// What setup tells when it could not set some rights: each item with its
// owner and the reason, and who may set them.
std::string PermissionsNotSetText(const std::string& systemFolder, const std::vector<TItemNotSet>& items);

// The mode setup gives each main program it copies into the program folders
// (Oru32, Oru64 and their copies under Shadow): runnable by all, writable
// by whoever installed it only.
inline constexpr unsigned kProgramFileMode = 0755;

struct TProgramMode {
  std::string Path;
  unsigned Mode = 0;
  // A program; else the version file, which nobody starts.
  bool Program = true;
  // The mode is one the place's client made up (a FUSE client such as
  // smbnetfs, an SMB/CIFS mount): it tells whether this computer's client
  // lets the program be started, not what mode the server keeps.
  bool ShownByClient = false;
};

// A mode's permission bits as the user reads them: "0755".
std::string ProgramModeText(unsigned mode);

// What setup reads back after it set the modes: every program a user or the
// removal starts (the launcher Oru.Exe, Remove.Exe and Dravik.Exe at the
// root, the main programs in Oru32 and Oru64 and their copies under Shadow)
// whose mode is not kProgramFileMode, and the version file when others than
// its owner may write it. Where the place does not show the modes its files
// have (file_system_facts.h PathShowsTrueOwners: an SMB share through
// smbnetfs or a CIFS mount, whose server decides the modes and answers a
// change with success), nothing can be read back: there every program and
// the version file are returned, ShownByClient, with the mode the client
// shows. Files that are not there are passed over; a look that fails raises.
std::vector<TProgramMode> ProgramsWithoutTheirMode(const std::string& systemFolder);

// A program that nobody may start (where the client makes the mode up: that
// this computer's client does not let it be started): the system cannot be
// used from there.
bool CannotBeStarted(const TProgramMode& program);

// What setup tells when it could not give the programs their modes: each
// such program, its mode and what that mode lets users do (started by all,
// by its owner only, or not at all; the version file written by others),
// and what the share must give. Where a client made the modes up, it does
// not judge them: it names the programs and the version file, says which of
// them this computer's client will not start, and that the share's settings
// decide who may write into them.
std::string ProgramModesNotKeptText(const std::string& systemFolder,
                                    const std::vector<TProgramMode>& programs);

}  // namespace kv
