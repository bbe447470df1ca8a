#pragma once
// Small file helpers of the data upgrade: whole-file reads with a size limit,
// and the names of a folder that may come from a Windows system, where a
// name may differ in letter case from the spelling this system writes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"

namespace kv {

// The whole file. A file longer than tooLong bytes is not read: it raises
// KvError naming the file, since no file of the old layouts is that long.
// A missing or unreadable file raises the file layer's failure.
std::string ReadWholeUpgradeFile(const std::string& name, std::int64_t tooLong);

// The files (not folders) of one folder, found by exact name or, failing
// that, by a name that differs only in letter case (ASCII). Kept up to date
// by the renames made through it.
class FolderFileNames {
 public:
  // Raises KvInOutError when the folder cannot be listed.
  explicit FolderFileNames(std::string folder);
  // The folder's entries as listed already (through the folder as opened,
  // say); Rename goes by the folder's path.
  FolderFileNames(std::string folder, const std::vector<FolderEntry>& entries);

  const std::string& Folder() const { return folder_; }
  // The name as it is on disk, or empty when no file matches. Two names that
  // differ only in case and neither exact: the first in the listing.
  std::string Find(const std::string& name) const;
  // Renames the file found as `found` to `name` (both plain names in the
  // folder), replacing a file of that name. For upgrades, which hold the
  // folder's lock: where the file system has neither rename flags nor hard
  // links, the rename is a plain one once the name is seen free.
  void Rename(const std::string& found, const std::string& name);
  std::vector<std::string> Names() const;

 private:
  std::string folder_;
  std::map<std::string, std::string> byExactName_;  // value unused; ordered for Names()
  std::multimap<std::string, std::string> byFoldedName_;
};

// The job number that a current file name carries as its suffix: "_" and
// four digits, not followed by another digit ("Ww_0012", "Grades_0012.Def",
// "Shipped_0012.Unconverted"); 0 when the name has none.
int JobNumberOfFileName(const std::string& name);

}  // namespace kv
