#pragma once
// Flushing files and folders written anew to the disk before anything
// depends on them. The system keeps what was written in memory for a while:
// a power cut soon after an unpacked folder took the place of an old one
// could leave empty files under their names, and no old folder. A caller
// flushes what it wrote first, then makes it take its place, then flushes
// the folder that holds the new name, and only then deletes the old copy.
//
// A flush that failed is not tried again: the system may have dropped the
// data it could not write and report the next flush as done.
#include <string>

namespace kv {

// Flushes every file below folder, then every folder below it, the deepest
// first, and folder itself last: once it returns the files' data and their
// names are on the disk. Links are neither followed nor flushed. Raises
// KvInOutError naming the file or folder that could not be flushed.
void FlushFolderTreeToDisk(const std::string& folder);
// The same for a folder reached through a path of the run's own (a path
// through a descriptor of the folder it opened): the error names each file
// and folder below shownFolder, the folder's path as the user knows it.
void FlushFolderTreeToDisk(const std::string& folder, const std::string& shownFolder);

// Flushes one folder: the names made, renamed or removed in it. A folder
// that its file system cannot flush (some network ones) is no failure.
// Raises as FlushFolderTreeToDisk.
void FlushFolderToDisk(const std::string& folder);
void FlushFolderToDisk(const std::string& folder, const std::string& shownFolder);

}  // namespace kv
