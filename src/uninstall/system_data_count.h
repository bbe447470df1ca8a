#pragma once
// What a removal deletes besides the programs, counted before the user is
// asked: the jobs in the job lists of the data folders, and the folder
// backup archives (*.Morvane) in the subfolders the removal deletes (the
// folder backups are kept in the system folder's Backups unless the user
// chose another folder). Links are not followed. The jobs are counted as
// the removal deletes them, every data folder whole: a data folder whose
// job list cannot be read (not a file, held by another program, or missing
// from a folder that holds files) raises KvError naming the folder and why,
// as does a data tree that cannot be listed, so that the user is not asked
// with a count that leaves them out. A backup folder that cannot be read
// counts nothing. A data folder that another member turned into a link, or
// put another folder at, between the listing and its job list's read
// raises KvFolderMovedError naming it.
#include <string>

namespace kv {

struct TSystemDataCount {
  int Jobs = 0;
  int BackupArchives = 0;
};

TSystemDataCount CountSystemData(const std::string& location);

}  // namespace kv
