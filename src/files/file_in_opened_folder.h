#pragma once
// A file variable's file reached by its name in a folder the run opened,
// for a run that works in a folder other users may write (a lock file in the
// data tree's folder of folders): opened and deleted relative to that
// folder's descriptor, whatever stands at the folder's name now, and never
// through a link at the file's name. The variable keeps the name it was
// assigned (the file's path), which its messages show.
#include <cstdint>
#include <string>

#include "files/file_variable.h"

namespace kv {

// OpenFileWithSharing for the file name in the folder open at folderFd: a
// link at name is refused (ELOOP). With mustBeNew the file is made and must
// not exist yet (EEXIST otherwise), as CreateNewFileWithSharing; else it
// must exist.
void OpenFileWithSharingAt(FileVariable& file, int folderFd, const std::string& name, FileAccess access,
                           FileSharing sharing, bool mustBeNew, std::uint32_t recordSize);

// EraseHeldFileAndClose (retrying_file_ops.h) for the file name in the
// folder open at folderFd, deleted only while name there still names the
// file the variable has open.
void EraseHeldFileAndCloseAt(FileVariable& file, int folderFd, const std::string& name);

}  // namespace kv
