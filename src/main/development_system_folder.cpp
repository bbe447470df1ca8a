/*
 * Lays out a new system folder for this build's version, then adds an empty file under the
 * launcher's name.
 */
#include "main/development_system_folder.h"

#include "files/atomic_file_save.h"
#include "files/system_folder.h"
#include "maintenance/new_system_folder.h"

namespace kv {

void LayOutDevelopmentSystemFolder(const std::string& folder) {
  LayOutNewSystemFolder(folder, ThisBuildsSystemVersion());
  SaveFileAtomically(folder + "/" + kLauncherFileName, "");
}

}  // namespace kv
