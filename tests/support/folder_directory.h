#pragma once
// A data folder laid out for a test as a run makes a new folder's: its
// directory in the data tree's folder of folders (made first where a test's
// root has none), and its empty job list, through CreateFolderDirectoryIn.
#include <filesystem>
#include <string>

#include "store/data_tree.h"
#include "store/job_paths.h"

namespace kv::test {

inline void CreateFolderDirectory(const std::string& dataRoot, int folderNumber) {
  const std::filesystem::path directory(GetFolderDirectory(dataRoot, folderNumber));
  std::filesystem::create_directories(directory.parent_path());
  const OpenedFoldersFolder opened(dataRoot);
  RaiseUnlessOpenedBelowData(opened.folders);
  CreateFolderDirectoryIn(opened.folders, folderNumber);
}

}  // namespace kv::test
