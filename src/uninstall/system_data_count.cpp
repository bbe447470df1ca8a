#include "uninstall/system_data_count.h"

#include <cctype>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "store/job_lists.h"
#include "uninstall/system_removal.h"

namespace kv {
namespace {

std::vector<FolderEntry> EntriesOrNone(const std::string& folder) {
  try {
    return ListFolderEntries(folder);
  } catch (const KvError&) {
    return {};
  }
}

// "Data_0007" gives 7; anything else (a staging folder, say) 0.
int DataFolderNumber(const std::string& name) {
  if (name.size() != 9 || AsciiLowerCase(name.substr(0, 5)) != "data_") return 0;
  int number = 0;
  for (std::size_t i = 5; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

int CountJobs(const std::string& location) {
  int jobs = 0;
  for (const FolderEntry& entry : EntriesOrNone(location + "/Data")) {
    const int folder = entry.isFolder ? DataFolderNumber(entry.name) : 0;
    if (folder == 0) continue;
    FileVariable file(FileKind::Untyped);
    TJobList list;
    int used = 0, free = 0;
    if (ReadJobDirectory(file, location, folder, list, used, free, false) == 0) jobs += used;
  }
  return jobs;
}

int CountArchives(const std::string& folder) {
  int archives = 0;
  for (const FolderEntry& entry : EntriesOrNone(folder)) {
    if (entry.isFolder)
      archives += CountArchives(folder + "/" + entry.name);
    else if (!entry.isLink && MatchesFileMask(entry.name, "*.Morvane"))
      ++archives;
  }
  return archives;
}

}  // namespace

TSystemDataCount CountSystemData(const std::string& location) {
  TSystemDataCount count;
  count.Jobs = CountJobs(location);
  for (const FolderEntry& entry : EntriesOrNone(location)) {
    if (!entry.isFolder) continue;
    for (const std::string& removed : SystemSubfolderNames())
      if (AsciiLowerCase(entry.name) == AsciiLowerCase(removed))
        count.BackupArchives += CountArchives(location + "/" + entry.name);
  }
  return count;
}

}  // namespace kv
