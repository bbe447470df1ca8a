#pragma once
// A file copied into a folder other users may write (the system folder and
// its program folders), through the folder as it was opened: a link another
// member puts at the file's name, or at the folder's, never turns the copy,
// or the change of its rights, onto a file elsewhere.
#include <functional>
#include <string>
#include <string_view>

#include "files/opened_folder.h"
#include "shared/kv_error.h"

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
// (save_in_opened_folder.h). Once the folder no longer stands at its name,
// raises KvFolderMovedError saying so, before anything is written or renamed.
void CopyFileIntoOpenedFolder(const std::string& source, const OpenedFolder& folder, const std::string& name,
                              unsigned mode);
// The same from a file in another opened folder (the system folder's root
// to its program folders), opened there with no link followed; a source
// folder no longer at its name stops it the same way.
void CopyFileBetweenOpenedFolders(const OpenedFolder& from, const std::string& sourceName,
                                  const OpenedFolder& folder, const std::string& name, unsigned mode);

// What a copy of a whole tree between opened folders does with what it meets.
struct FolderTreeCopy {
  // The mode each file's copy is given.
  unsigned Mode = 0664;
  // Whether a file is copied, by its name and whether it lies in the folder
  // copied from itself rather than below it; empty: every file.
  std::function<bool(const std::string& name, bool top)> Copies;
  // The same for a folder (with all below it); empty: every folder.
  std::function<bool(const std::string& name, bool top)> CopiesFolder;
  // Whether a file that stands at its name in the copy already stays.
  bool KeepsWhatStands = false;
  // How often a file's copy is tried while its failure can pass; 0: as
  // often as the file layer tries.
  int Attempts = 0;
  enum class What { Listing, Link, File, Folder };
  // Told of each entry not copied: a link (never followed nor copied;
  // failure is null), a folder that could not be listed (name empty), a
  // file or a folder that could not be copied or made. Called within the
  // catch of that failure, so that "throw;" raises it as it was and stops
  // the copy; returning goes on, with the copy not whole.
  std::function<void(What what, const std::string& fromFolder, const std::string& toFolder,
                     const std::string& name, const KvError* failure)>
      NotCopied;
};

// Copies every file and folder of from, a folder other users may write, into
// to, each reached through the folder it lies in as opened, with no link
// followed, and copied as CopyFileBetweenOpenedFolders does; a folder no
// longer at its name raises KvFolderMovedError. Returns whether every entry
// was copied.
bool CopyFolderTreeBetweenOpenedFolders(const OpenedFolder& from, const OpenedFolder& to,
                                        const FolderTreeCopy& how);

// Saves bytes as the whole content of name in folder, as the system's own
// files are saved (SaveFileInFolderAt: group rights where the folder passes
// them on, a holder of the old file waited for), once the folder is shown
// to stand at its name, and again before each step of the save: when it no
// longer does, KvFolderMovedError, and nothing more is written.
void SaveFileIntoOpenedFolder(const OpenedFolder& folder, const std::string& name, std::string_view bytes);

// The way each of them writes: fill writes the content into the new file's
// descriptor (shownPath names it in errors), which is then given mode
// (a refusal passed over with modeMayBeRefused, for a share's client that
// makes modes up), flushed, and renamed over name.
void PlaceFileInOpenedFolder(const OpenedFolder& folder, const std::string& name, unsigned mode,
                             const std::function<void(int fd, const std::string& shownPath)>& fill,
                             bool modeMayBeRefused = false);

}  // namespace kv
