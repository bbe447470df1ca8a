#pragma once
// The folder list and a folder's job list saved, with no hold of the list,
// into a folder opened once by descriptor: the data root, a data folder.
// Setup writes them while another member may rename such a folder away and
// put a link at its name; a save by
// a path made from that name would then write wherever the link leads. The
// bytes are those of job_lists.h's writers (EncodeListSlotNames); only the
// way to the file differs: a crash-safe replacement through the folder's
// descriptor (files/save_in_opened_folder.h).
#include "files/opened_folder.h"
#include "store/job_lists.h"

namespace kv {

// Saves folders.txt into the data root as opened. Before each step of the
// save the root is asked whether it still stands at its name: when not,
// KvFolderMovedError, and nothing is written. Other failures raise the file
// layer's error after its retries, the old list still in place.
void SaveFolderListInto(const OpenedFolder& dataRoot, const TFolderList& folders);
// The same for a data folder's job list (Directry).
void SaveJobListInto(const OpenedFolder& dataFolder, const TJobList& jobs);

}  // namespace kv
