/*
 * Gives the group access to a path and answers whether it worked: a folder goes to the tree grant,
 * anything else to the grant of one object, and only a platform result of 0 counts as success.
 */
#include "files/folder_access_rights.h"

#include "files/file_folder_ops.h"
#include "platform/group_access.h"
#include "shared/pending_messages.h"
#include "shared/string_routines.h"

namespace kv {

bool GrantEveryoneFullAccess(const std::string& path) { return GrantAccessToFileOrFolderTree(path); }

bool GrantAccessToFileOrFolderTree(const std::string& path) {
  std::string trimmed = TrimSpaces(path);
  if (trimmed.empty()) return false;
  if (FolderExists(trimmed).Present()) {
    // "/data/" is granted as "/data", while "/" stays whole, since without its slash nothing would
    // be left.
    if (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    ProcessPendingMessages();
    return GrantAccessToFolderContents(trimmed);
  }
  return GrantAccessToObject(trimmed);
}

bool GrantAccessToFolderContents(const std::string& folder) {
  return GrantGroupAccessToTree(folder, [] { ProcessPendingMessages(); }) == 0;
}

bool GrantAccessToObject(const std::string& path) { return GrantGroupAccessToPath(path) == 0; }

}  // namespace kv
