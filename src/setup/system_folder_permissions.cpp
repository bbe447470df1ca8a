#include "setup/system_folder_permissions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/group_access.h"
#include "setup/setup_file_routines.h"
#include "shared/background_copy.h"
#include "shared/file_polling.h"

namespace kv {

int SetSystemFolderPermissions(const std::string& systemFolder) {
  if (const int error = GrantGroupAccessToTree(systemFolder, {}); error != 0) return error;
  return KeepInstalledProgramsOwnerWritable(systemFolder);
}

int KeepInstalledProgramsOwnerWritable(const std::string& systemFolder) {
  for (const char* name : kInstalledProgramNames) {
    const int error = KeepOwnerWritesOnly(PathInFolder(systemFolder, name));
    if (error != 0 && error != ENOENT) return error;
  }
  return 0;
}

std::string SystemFolderPermissionsFailureText(const std::string& systemFolder, int error) {
  return "The file permissions of " + systemFolder + " could not be set: " + std::strerror(error) + ".";
}

std::vector<TProgramMode> ProgramsWithoutTheirMode(const std::string& systemFolder) {
  std::vector<TProgramMode> off;
  for (const std::string& folder : {systemFolder, PathInFolder(systemFolder, kShadowFolderName)}) {
    for (const auto& [subfolder, names] :
         {std::pair{kProgramFolder32, &ProgramFiles32()}, std::pair{kProgramFolder64, &ProgramFiles64()}}) {
      for (const std::string& name : *names) {
        const std::string path = PathInFolder(PathInFolder(folder, subfolder), name);
        const NameLook look = LookUpName(path, false);
        if (look.Present() && look.Status().mode != kProgramFileMode)
          off.push_back({path, look.Status().mode});
      }
    }
  }
  return off;
}

std::string ProgramModesNotKeptText(const std::string& systemFolder, const TProgramMode& program) {
  char modes[2][8];
  std::snprintf(modes[0], sizeof modes[0], "%04o", kProgramFileMode);
  std::snprintf(modes[1], sizeof modes[1], "%04o", program.Mode);
  return "Setup could not give the programs in " + systemFolder + " their modes: it set them to " + modes[0] +
         " (writable by you only), but " + program.Path + " has the mode " + modes[1] +
         ".  The file system there keeps modes of its own; on an SMB share the server sets them.\r\n\r\n"
         "Kelvatro runs all the same, but the programs may stay writable by others.  Section 3-7 of the "
         "User's Guide names the settings a shop's SMB share needs.";
}

}  // namespace kv
