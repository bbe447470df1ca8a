#include "uninstall/system_data_count.h"

#include <cctype>
#include <cerrno>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "store/job_list_name.h"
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

[[noreturn]] void RaiseJobsNotCounted(const std::string& folder, const std::string& why) {
  throw KvError("The jobs in the folder " + folder + " cannot be counted: " + why +
                ".  The removal would delete them with the folder, so it does not ask without knowing "
                "how many there are.");
}

// The jobs the folder's list names. A list that cannot be read would leave
// the folder's jobs out of the count while the removal deletes them.
int CountJobsOfFolder(const std::string& location, const std::string& name, int number) {
  const std::string folder = location + "/Data/" + name;
  const std::string list = folder + "/" + kJobListName;
  FileVariable file(FileKind::Untyped);
  TJobList jobs;
  int used = 0, free = 0;
  switch (ReadJobDirectory(file, location, number, jobs, used, free, false)) {
    case kFileOpenDone:
      return used;
    case kFileOpenNotFound:
      // Something other than a file at the list's name reads as no list, as
      // does a folder whose name the store does not reach (another letter
      // case).
      if (const NameLook look = LookUpName(list, false); look.Present())
        RaiseJobsNotCounted(folder, "its job list " + list +
                                        (look.Status().type == posix::FileType::Regular ? " could not be read"
                                                                                        : " is not a file"));
      // A folder left empty holds no job.
      if (ListFolderEntries(folder).empty()) return 0;
      RaiseJobsNotCounted(folder, "it holds files but no job list " + list);
    case kFileOpenInUse:
      RaiseJobsNotCounted(folder, "its job list " + list + " is held by another program");
    default:
      RaiseJobsNotCounted(folder, "its job list " + list + " could not be read");
  }
}

int CountJobs(const std::string& location) {
  std::vector<FolderEntry> entries;
  try {
    entries = ListFolderEntries(location + "/Data");
  } catch (const KvError& e) {
    // No data tree, no jobs; a look that failed is told.
    if (e.ErrorCode() != ENOENT) throw;
  }
  int jobs = 0;
  for (const FolderEntry& entry : entries) {
    const int folder = entry.isFolder ? DataFolderNumber(entry.name) : 0;
    if (folder != 0) jobs += CountJobsOfFolder(location, entry.name, folder);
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
