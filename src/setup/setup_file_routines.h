#pragma once
// File routines that only the setup program (and the uninstaller) needs:
// copying a named file into a folder as opened, with the shared file
// layer's retries on a network drive, copying a folder tree between opened
// folders, renaming a folder, and reading where the main program last ran
// from.
//
// Folders are written without a trailing "/"; one there is not doubled.
// Links are never followed: a link in a tree to copy is not copied, is told
// by name and makes the copy report failure.
#include <string>
#include <string_view>

#include "files/opened_folder.h"

namespace kv {

// folder + "/" + name; the bare name when the folder is empty.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Copies the plain file fileName of sourceFolder (a folder of the media, or
// another of this user's) into a folder other users may write, opened once
// by the caller, through that folder as opened
// (files/copy_into_opened_folder.h), the copy given mode, through the file
// layer's retry loop: a failure that can pass (a held file, a share that is
// slow or full, a source that may be back in a moment) is tried again as
// often as the file layer retries, with its long pause between tries; any
// other ends the copy at once. A failure shows "The file ... could not be
// copied from ... to ..." and the reason the copy gave, after the last try,
// and gives false. A folder no longer at its name is not told here but
// raised (KvFolderMovedError) for the caller to stop its run.
bool CopyNamedFileIntoFolderWithRetries(const std::string& sourceFolder, const OpenedFolder& destFolder,
                                        const std::string& fileName, unsigned mode);
// The same from another opened folder (the system folder's root).
bool CopyNamedFileIntoFolderWithRetries(const OpenedFolder& sourceFolder, const OpenedFolder& destFolder,
                                        const std::string& fileName, unsigned mode);

// Copies the plain file sourceName of an opened folder (no link followed) to
// destName in another, or the same (the templates of the data tree's
// defaults, which the primary archive carries), given mode
// (files/copy_into_opened_folder.h), under the file layer's retry rule. A
// failure that stays raises "An error occurred while attempting to copy
// <source> to <dest>." and the reason, leaving destName as it was; a folder
// no longer at its name raises KvFolderMovedError as it was.
void CopyFileBetweenOpenedFoldersWithRetries(const OpenedFolder& from, const std::string& sourceName,
                                             const OpenedFolder& to, const std::string& destName,
                                             unsigned mode);

// Copies every file and folder of a folder other users may write, opened
// once by the caller, into another, each reached through the folder it lies
// in as opened and copied with mode (CopyFileBetweenOpenedFolders). A file
// whose copy failed in a way that can pass (a held file, a share that is
// slow or full, a file that may be back in a moment) is tried once more
// after the long pause; what fails then, any other failure (no permission,
// a folder in the file's place) and a link (never followed nor copied) are
// told at once, each naming the file and the reason. Goes on after a
// failure and returns false at the end. A folder no longer at its name
// raises KvFolderMovedError.
bool CopyFolderTreeBetweenOpenedFolders(const OpenedFolder& from, const OpenedFolder& to, unsigned mode);

// Renames the folder oldName of an opened folder to newName there, never
// onto an existing name (an empty folder included), by names in the folder
// as opened; a folder no longer at its name raises KvFolderMovedError.
// A failure that can pass is tried again as often as the file layer retries
// a rename; one that cannot (the name is taken, the folder is missing, no
// permission), or the last, raises KvInOutError "Could not rename the
// directory <old> to <new>". A try reported as failed that moved the folder
// counts as done. After the rename it looks, as long as the file layer waits
// for a renamed name, until the new name holds the folder, and raises when
// it never does.
void RenameFolderWithRetries(const OpenedFolder& folder, const std::string& oldName,
                             const std::string& newName);

// The folder the main program of maker's appTitle last ran from (the value
// Location its start-up records); empty when it never ran for this user.
std::string ReadProgramLocationFromRegistry(std::string_view maker, std::string_view appTitle);

}  // namespace kv
