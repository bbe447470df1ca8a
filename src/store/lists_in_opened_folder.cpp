/*
 * Turns a folder list or a job list into the bytes of its list file and saves them through a
 * folder that is already open. Both savers share one template, which needs only a Name in each
 * slot.
 */
#include "store/lists_in_opened_folder.h"

#include <string>
#include <vector>

#include "files/copy_into_opened_folder.h"
#include "shared/file_name_of_path.h"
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

}  // namespace

void SaveFolderListInto(const OpenedFolder& dataRoot, const TFolderList& folders) {
  // Only the last part of the list's path is used: the opened root stands for the rest.
  SaveListInto(dataRoot, FileNameOfPath(GetFolderListPath(dataRoot.Path())), folders);
}

void SaveJobListInto(const OpenedFolder& dataFolder, const TJobList& jobs) {
  SaveListInto(dataFolder, kJobListName, jobs);
}

}  // namespace kv
