#pragma once
// A file copied into a folder other users may write (the system folder and
// its program folders), through the folder as it was opened: a link another
// member puts at the file's name, or at the folder's, never turns the copy,
// or the change of its rights, onto a file elsewhere.
#include <string>

#include "shared/opened_folder.h"

namespace kv {

// Copies the plain file source to name in folder. The copy is written under
// a new name of its own that the copy makes there (never a name that stands,
// never through a link), given mode and the source's modification time
// through its descriptor (the launcher tells a copy that is current by its
// time), flushed, and renamed over name in that folder, which replaces a link or a file at name
// rather than writing into what it leads to. A failure raises KvInOutError
// with the errno of the call, for the caller's retry rule, and leaves name as
// it was. The temporary file is held until it has its name: one a crash
// left, which nobody holds, goes with the next copy of that name
// (save_in_opened_folder.h). Once the folder no longer stands at its name, raises KvError
// saying so, before anything is written or renamed.
void CopyFileIntoOpenedFolder(const std::string& source, const OpenedFolder& folder, const std::string& name,
                              unsigned mode);

}  // namespace kv
