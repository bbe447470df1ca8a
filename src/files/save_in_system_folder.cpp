/*
 * Splits a path into folder and file name, opens the folder, and hands the save to that opened
 * folder, or raises KvInOutError when it cannot be opened.
 */
#include "files/save_in_system_folder.h"

#include <cerrno>

#include "files/copy_into_opened_folder.h"
#include "files/opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"

namespace kv {

void SaveFileInSystemFolder(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  // A path without a slash means the current folder; "a/b/c.txt" opens "a/b".
  const OpenedFolder folder(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  if (!folder.Opened()) {
    // A link or a file at the folder's name: another member's doing.
    if (folder.OpenError() == ELOOP || folder.OpenError() == ENOTDIR) folder.StopUnlessAtItsName();
    // Also reached for ELOOP and ENOTDIR if the check above returns; the error number travels with
    // the exception.
    throw KvInOutError("The folder " + folder.Path() + " could not be opened: " + folder.WhyNotOpened(),
                       folder.OpenError());
  }
  SaveFileIntoOpenedFolder(folder, FileNameOfPath(path), bytes);
}

}  // namespace kv
