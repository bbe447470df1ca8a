#include "setup/system_folder_permissions.h"

#include <cerrno>
#include <cstring>

#include "platform/group_access.h"
#include "setup/setup_file_routines.h"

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

}  // namespace kv
