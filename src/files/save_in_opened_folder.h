#pragma once
// Crash-safe replacements of a file in a folder reached by its descriptor:
// a folder other members may write (the data tree's folder of folders, the
// system folder and its program folders), which a run opened once and
// checked. Nothing here rebuilds a path from the folder's name, so a member
// who renames the folder away and puts a link at its name turns no write,
// rename or delete onto what the link leads to.
//
// As with every save of the system (atomic_file_save.h), the new content is
// written under a temporary name of its own in the same folder,
// .<name>.~XXXXXXXX.tmp, made with an exclusive create that follows no link,
// flushed, and renamed over name. The save holds its temporary file from
// the moment it is made until it has its name (share locks, and the open
// itself, which a server that keeps open files refuses to delete), so one
// that no open holds is what a crash left: every later save of the same name
// removes such files first, each taken and deleted only while nobody holds it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Writes the new content through the temporary file's descriptor; shown
// names the temporary file for a failure. Raises KvInOutError.
using ContentWriter = std::function<void(int fd, const std::string& shown)>;

// What a replacement does besides writing.
struct ReplacementRules {
  // Called before the temporary file is made and before the rename: raises
  // to stop the replacement (the folder is no longer at its name, say).
  std::function<void()> beforeEachStep;
  // A target another open holds is waited for as a held file (a record
  // others read), rather than replaced under them.
  bool waitForHolders = false;
  // The folder's entry is flushed to the disk after the rename.
  bool flushFolder = true;
};

// Replaces name in the folder open at folderFd (shownFolder: its path, for
// messages) with what write puts in a new temporary file, created with mode
// (group rights where the folder passes them on), after removing what
// earlier saves of name a crash left. One attempt: a failure raises
// KvInOutError with the errno of the call, for the caller's retry rule, and
// leaves name as it was and no temporary file of this save behind.
void ReplaceFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                           unsigned mode, const ContentWriter& write, const ReplacementRules& rules = {});

// Saves bytes as the whole content of name in the folder, through the file
// layer's retry rule, waiting for another open of name as for a held file.
void SaveFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                        std::string_view bytes, const std::function<void()>& beforeEachStep = {});

// The start of the plain file name in the folder, at most limit bytes;
// nothing when no such name is. A link or anything else but a plain file at
// the name raises KvInOutError (ELOOP), as does a read that fails after the
// file layer's retries.
std::optional<std::string> ReadFileStartInFolderAt(int folderFd, const std::string& shownFolder,
                                                   const std::string& name, std::int64_t limit);

// Deletes the file name in the folder (a link there is deleted, never
// followed), through the file layer's retry rule; nothing when the name is
// not there. A file another open holds is waited for, then raised.
// beforeDelete, called just before each delete, raises to stop it (the file
// at the name is no longer the one meant).
void DeleteFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                          const std::function<void()>& beforeDelete = {});

// Deletes the plain file name in the folder once no open holds it, taken
// first with nobody else allowed; true when it is gone. One that is held, or
// that cannot be taken or deleted, stays; nothing is raised.
bool RemoveFileNobodyHoldsAt(int folderFd, const std::string& shownFolder, const std::string& name);

// Removes from the folder the temporary files of saves of savedName (every
// save when savedName is empty) that no open holds: what a crash left. A
// folder that cannot be listed is left as it is. True when none is left.
bool RemoveAbandonedSavesInFolderAt(int folderFd, const std::string& shownFolder,
                                    const std::string& savedName);
// The same for the saves of every name that belongs (a list of the files of
// a folder's root, say), in one listing of the folder.
bool RemoveAbandonedSavesInFolderAt(int folderFd, const std::string& shownFolder,
                                    const std::function<bool(const std::string& savedName)>& belongs);

// Flushes the folder's entries to the disk; a folder that cannot be
// flushed (some network file systems) is not an error.
void FlushFolderAt(int folderFd);

}  // namespace kv
