#include "setup/system_folder_permissions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "files/file_polling.h"
#include "files/system_folder.h"
#include "platform/file_system_facts.h"
#include "platform/group_access.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "setup/items_named.h"
#include "setup/setup_file_routines.h"
#include "shared/scope_exit.h"
#include "start/background_copy.h"

namespace kv {

namespace {

void AddItemsNotSet(const std::vector<AccessChangeFailure>& failures, std::vector<TItemNotSet>& items) {
  for (const AccessChangeFailure& failure : failures) {
    std::string owner;
    if (failure.OwnerKnown) {
      owner = posix::UserNameOfId(failure.Owner);
      if (owner.empty()) owner = "user " + std::to_string(failure.Owner);
    }
    items.push_back({failure.Path, failure.Error, owner});
  }
}

// The system folder, opened once: every right is given through it, so a
// member who renames the folder away and puts a link at its name meanwhile
// changes nothing of what is given where (a link at the name when it is
// opened is refused).
posix::Result OpenSystemFolder(const std::string& systemFolder) {
  return posix::Open(systemFolder, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
}

std::vector<TItemNotSet> KeepProgramsOwnerWritable(int systemFd, const std::string& systemFolder) {
  std::vector<TItemNotSet> items;
  for (const char* name : kInstalledProgramNames) {
    // The record is given its mode by the installation that writes it; a
    // member's run would only be refused it, and name it for nothing.
    if (std::string_view(name) == kInstallerRecordFileName) continue;
    AddItemsNotSet(KeepOwnerWritesOnlyWherePossibleAt(systemFd, name, PathInFolder(systemFolder, name)),
                   items);
  }
  return items;
}

}  // namespace

std::vector<TItemNotSet> SetSystemFolderPermissions(const std::string& systemFolder,
                                                    const std::function<void()>& beforeEachSubfolder) {
  const posix::Result opened = OpenSystemFolder(systemFolder);
  if (!opened.Ok()) return {{systemFolder, opened.error, {}}};
  const int fd = static_cast<int>(opened.value);
  const ScopeExit closer([fd] { posix::Close(fd); });
  std::vector<TItemNotSet> items;
  // The programs are never the group's to write, not even on the way: they
  // get their owner's rights alone.
  const std::vector<std::string> programs(std::begin(kInstalledProgramNames),
                                          std::end(kInstalledProgramNames));
  AddItemsNotSet(GrantGroupAccessToOpenTreeWherePossible(fd, systemFolder, beforeEachSubfolder, programs),
                 items);
  for (TItemNotSet& item : KeepProgramsOwnerWritable(fd, systemFolder)) items.push_back(std::move(item));
  return items;
}

std::vector<TItemNotSet> KeepInstalledProgramsOwnerWritable(const std::string& systemFolder) {
  const posix::Result opened = OpenSystemFolder(systemFolder);
  if (!opened.Ok()) return {{systemFolder, opened.error, {}}};
  const int fd = static_cast<int>(opened.value);
  const ScopeExit closer([fd] { posix::Close(fd); });
  return KeepProgramsOwnerWritable(fd, systemFolder);
}

std::vector<TItemNotSet> KeepInstalledProgramsOwnerWritable(const OpenedFolder& system) {
  if (!system.Opened()) return {{system.Path(), system.OpenFailedForMove() ? ENOENT : EIO, {}}};
  system.StopUnlessAtItsName();
  return KeepProgramsOwnerWritable(system.Descriptor(), system.Path());
}

std::string PermissionsNotSetText(const std::string& systemFolder, const std::vector<TItemNotSet>& items) {
  std::string text = "Setup could not set the file permissions of these items in " + systemFolder + ":\r\n";
  for (std::size_t i = 0; i < items.size() && i < kItemsNamed; ++i) {
    text += "\r\n" + items[i].Path;
    if (!items[i].Owner.empty()) text += " (owner: " + items[i].Owner + ")";
    text += ": " + posix::ErrorText(items[i].Error);
  }
  if (items.size() > kItemsNamed)
    text += "\r\n... and " + std::to_string(items.size() - kItemsNamed) + " more.";
  return text +
         "\r\n\r\nEverything else has its permissions.  Only the owner of an item (or the system's "
         "administrator) may change its permissions.";
}

std::vector<TProgramMode> ProgramsWithoutTheirMode(const std::string& systemFolder) {
  // The launcher and the removal's two stages, which the menu entries start.
  std::vector<std::string> programs{kLauncherFileName, "Remove.Exe", "Dravik.Exe"};
  for (const std::string& folder : {std::string(), std::string(kShadowFolderName) + "/"}) {
    for (const auto& [subfolder, names] :
         {std::pair{kProgramFolder32, &ProgramFiles32()}, std::pair{kProgramFolder64, &ProgramFiles64()}})
      for (const std::string& name : *names) programs.push_back(folder + subfolder + "/" + name);
  }
  // Where the client makes the modes up, what it shows is no read-back of
  // what the server keeps: every program and the version file are named.
  const bool shownByClient = !PathShowsTrueOwners(systemFolder);
  std::vector<TProgramMode> off;
  for (const std::string& program : programs) {
    const std::string path = PathInFolder(systemFolder, program);
    const NameLook look = LookUpName(path, false);
    if (look.Present() && (shownByClient || look.Status().mode != kProgramFileMode))
      off.push_back({path, look.Status().mode, true, shownByClient});
  }
  const std::string version = PathInFolder(systemFolder, kVersionFileName);
  if (const NameLook look = LookUpName(version, false);
      look.Present() && (shownByClient || (look.Status().mode & 0022) != 0))
    off.push_back({version, look.Status().mode, false, shownByClient});
  return off;
}

bool CannotBeStarted(const TProgramMode& program) { return program.Program && (program.Mode & 0111) == 0; }

std::string ProgramModeText(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

namespace {

// What a program's mode lets the shop's users do with it.
std::string WhatTheModeDoes(unsigned mode) {
  if ((mode & 0111) == 0) return "it cannot be started";
  if ((mode & 0010) == 0) return "only its owner can start it";
  if ((mode & 0022) != 0) return "it can be started, but others than its owner may write into it";
  return "it can be started, by others too";
}

}  // namespace

namespace {

// Through a client that makes the modes up, setup knows only whether that
// client lets this user start each program; who may write into them the
// share's settings decide on the server.
std::string ModesShownByClientText(const std::string& systemFolder,
                                   const std::vector<TProgramMode>& programs) {
  std::string text = "Setup cannot tell the modes of the programs in " + systemFolder +
                     ": the file system there is a share's client (smbnetfs or another FUSE client, or an "
                     "SMB/CIFS mount), which shows modes of its own making.  The modes the files have on the "
                     "server are the share's to decide, by its "
                     "settings: with those section 3-7 of the User's Guide gives a shop's SMB share (force "
                     "group, create mask 0664), every user of the shop's group may write into these files, "
                     "not only you.\r\n";
  for (const TProgramMode& program : programs) {
    text += "\r\n" + program.Path;
    if (!program.Program) continue;
    text += CannotBeStarted(program)
                ? ": this computer's client does not let it be started (it shows the mode " +
                      ProgramModeText(program.Mode) + ")."
                : ": this computer's client lets it be started.";
  }
  return text +
         "\r\n\r\nWith those settings the computer that serves the share does not start them: there "
         "they have no permission to run (create mask 0664), and their folders may be written by the group "
         "(directory mask 2770), which Kelvatro's launcher refuses.  To have Kelvatro start on the serving "
         "computer too, and the programs writable by you only, install the system on the serving computer "
         "itself, into the share's folder (section 3-7 of the User's Guide); the workstations reach it "
         "through the share as before.";
}

}  // namespace

std::string ProgramModesNotKeptText(const std::string& systemFolder,
                                    const std::vector<TProgramMode>& programs) {
  if (std::any_of(programs.begin(), programs.end(),
                  [](const TProgramMode& program) { return program.ShownByClient; }))
    return ModesShownByClientText(systemFolder, programs);
  std::string text = "Setup could not give the programs in " + systemFolder +
                     " their modes: it set them to " + ProgramModeText(kProgramFileMode) +
                     " (writable by you only), but the file system there keeps modes of its own; on an SMB "
                     "share the server sets them.\r\n";
  bool cannotStart = false;
  for (const TProgramMode& program : programs) {
    text += "\r\n" + program.Path + " has the mode " + ProgramModeText(program.Mode) + ": " +
            (program.Program ? WhatTheModeDoes(program.Mode) : "others than its owner may write into it") +
            ".";
    cannotStart = cannotStart || (program.Program && (program.Mode & 0010) == 0);
  }
  text += "\r\n\r\n";
  if (cannotStart) text += "Kelvatro cannot be started from there by every user until that is mended.  ";
  return text +
         "The share must let every user of the shop's group read and run the programs, and keep them "
         "writable "
         "by their installer only: then install again.  Section 3-7 of the User's Guide names the settings a "
         "shop's SMB share needs.";
}

}  // namespace kv
