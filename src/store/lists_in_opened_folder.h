#pragma once
// The folder list and a folder's job list saved into a folder opened once by
// descriptor: the data root, a data folder. Setup writes them while another
// member may rename such a folder away and put a link at its name; a save by
// a path made from that name would then write wherever the link leads. The
// bytes are those of job_lists.h's writers (EncodeListSlotNames); only the
// way to the file differs: a crash-safe replacement through the folder's
// descriptor (shared/save_in_opened_folder.h).
#include "shared/opened_folder.h"
#include "store/job_lists.h"

namespace kv {

// Saves folders.txt into the data root as opened. Before each step of the
// save the root is asked whether it still stands at its name: when not,
// KvFolderMovedError, and nothing is written. Other failures raise the file
// layer's error after its retries, the old list still in place.
void SaveFolderListInto(const OpenedFolder& dataRoot, const TFolderList& folders);
// The same for a data folder's job list (Directry).
void SaveJobListInto(const OpenedFolder& dataFolder, const TJobList& jobs);

// The folder list of the data root as opened and a data folder's job list,
// read and written as job_lists.h's readers and writers do, with the same
// holds and return codes, but reached through the folder's descriptor: a
// run that holds a list while it deletes what the list names (a folder's
// deletion) holds the list of the folder it deletes in, whatever another
// member has put at the folder's name since. Failures raised name the list
// by its folder's path.
int ReadFolderListIn(FileVariable& file, const OpenedFolder& dataRoot, TFolderList& folders, int& usedCount,
                     int& freeCount, bool keepOpen);
int WriteFolderListIn(FileVariable& file, const TFolderList& folders, const OpenedFolder& dataRoot,
                      bool alreadyOpen, bool closeAfter);
int ReadJobListIn(FileVariable& file, const OpenedFolder& dataFolder, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen);
int WriteJobListIn(FileVariable& file, const TJobList& jobs, const OpenedFolder& dataFolder, bool alreadyOpen,
                   bool closeAfter);

}  // namespace kv
