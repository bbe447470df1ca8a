#include "store/lists_in_opened_folder.h"

#include <string>
#include <vector>

#include "shared/copy_into_opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_list_name.h"
#include "store/job_paths.h"

namespace kv {
namespace {

template <typename Slot>
void SaveListInto(const OpenedFolder& folder, const std::string& name, const std::vector<Slot>& slots) {
  std::vector<std::string> names;
  names.reserve(slots.size());
  for (const Slot& slot : slots) names.push_back(slot.Name);
  SaveFileIntoOpenedFolder(folder, name, EncodeListSlotNames(names));
}

// Runs the list's read or write, naming the folder by its path, not by the
// descriptor's, in what it raises.
template <typename Call>
int NamingTheFolder(const OpenedFolder& folder, const Call& call) {
  try {
    return call();
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

std::string JobListThrough(const OpenedFolder& dataFolder) {
  return dataFolder.PathThroughIt() + "/" + kJobListName;
}

}  // namespace

int ReadFolderListIn(FileVariable& file, const OpenedFolder& dataRoot, TFolderList& folders, int& usedCount,
                     int& freeCount, bool keepOpen) {
  const int code = NamingTheFolder(dataRoot, [&] {
    return ReadFolderList(file, dataRoot.PathThroughIt(), folders, usedCount, freeCount, keepOpen);
  });
  // Each folder's directory as its name shows it, not through the descriptor.
  if (code == kFileOpenDone)
    for (TFolder& folder : folders)
      folder.WorkingDirectory = GetFolderDirectory(dataRoot.Path(), folder.Index);
  return code;
}

int WriteFolderListIn(FileVariable& file, const TFolderList& folders, const OpenedFolder& dataRoot,
                      bool alreadyOpen, bool closeAfter) {
  return NamingTheFolder(dataRoot, [&] {
    return WriteFolderList(file, folders, dataRoot.PathThroughIt(), alreadyOpen, closeAfter);
  });
}

int ReadJobListIn(FileVariable& file, const OpenedFolder& dataFolder, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen) {
  return NamingTheFolder(dataFolder, [&] {
    return ReadJobListAt(file, JobListThrough(dataFolder), jobs, usedCount, freeCount, keepOpen,
                         dataFolder.PathThroughIt());
  });
}

int WriteJobListIn(FileVariable& file, const TJobList& jobs, const OpenedFolder& dataFolder, bool alreadyOpen,
                   bool closeAfter) {
  return NamingTheFolder(dataFolder, [&] {
    return WriteJobListAt(file, jobs, JobListThrough(dataFolder), alreadyOpen, closeAfter);
  });
}

void SaveFolderListInto(const OpenedFolder& dataRoot, const TFolderList& folders) {
  SaveListInto(dataRoot, FileNameOfPath(GetFolderListPath(dataRoot.Path())), folders);
}

void SaveJobListInto(const OpenedFolder& dataFolder, const TJobList& jobs) {
  SaveListInto(dataFolder, kJobListName, jobs);
}

}  // namespace kv
