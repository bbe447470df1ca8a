#include "main/development_system_folder.h"

#include <cstdio>

#include "maintenance/new_system_folder.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/system_folder.h"

namespace kv {

void LayOutDevelopmentSystemFolder(const std::string& folder) {
  LayOutNewSystemFolder(folder, ThisBuildsSystemVersion());
  SaveFileAtomically(folder + "/" + kLauncherFileName, "");
}

int MakeDevelopmentSystemFolder(const std::string& folder) {
  if (FolderExists(folder)) return 0;
  const std::string partial = folder + ".partial";
  try {
    if (FolderExists(partial)) DeleteFolderTree(partial);
    LayOutDevelopmentSystemFolder(partial);
    RenameFileWithRetries(partial, folder, false);
  } catch (const KvError& error) {
    std::fprintf(stderr, "The system folder %s could not be made: %s\n", folder.c_str(), error.what());
    return 1;
  }
  return 0;
}

}  // namespace kv
