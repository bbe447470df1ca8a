#pragma once
// Reading one job's files while other users go on saving it: a backup of the
// folder keeps nobody out, yet must hold each job as one save left it.
//
// A save changes the job's files only while its journal is there, by renaming
// staged copies over their names and removing names (job_save.h). A reader
// that opens the files one after another may take some from before a save and
// some from after. So the files are opened, the journal is looked at before
// and after, and then every name a save may change is looked at once more,
// each by itself or, for many jobs read together, all in one listing of the
// folder (job_reading.h). When each name still names the file that was
// opened (an open file keeps its inode, so no new file can come by it), no
// other such name has appeared and the journal is as it was, the open files
// are the job as one save left it.
// Otherwise they are opened again after the poll pause, up to the poll limit
// (retry_policy.h).
//
// A journal that stays through the reading (a save cut short) is read with
// the staged copies it names: whoever next locks the job completes that save
// from them. Without a journal the staged copies are litter and are left out.
//
// Nothing is held: the files are opened without share locks, so a save never
// waits for the reader, but a file that an open denies to readers is not
// read. The files are read into memory, one job at a time, or for many jobs
// of one folder a bounded number of files and bytes at a time.
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_io.h"

namespace kv {

struct FileCopy {
  std::string Name;          // in the folder
  std::string Bytes;         // the whole file
  posix::FileStatus Status;  // as opened: modification time, permission bits
};

// Reads the files of job jobNumber in folderDirectory that listJobFiles names
// (it is asked again for each attempt: a save adds and removes names). With
// jobNumber 0 the names are read the same way, without a journal: a file
// replaced while it is read is read again. A name listed but gone is left
// out once a new listing no longer names it. Names that leftOut accepts are
// neither read nor watched (the listing leaves them out too). Raises
// KvInOutError naming the file: at once when it may not be read (no
// permission), after the attempts when it kept changing or could not be read.
// folderFd, when not -1, is folderDirectory held open by the caller (who
// reads many jobs of it); otherwise each attempt opens it.
std::vector<FileCopy> ReadJobFilesAsSaved(const std::string& folderDirectory, int jobNumber,
                                          const std::function<std::vector<std::string>()>& listJobFiles,
                                          const std::function<bool(const std::string& name)>& leftOut = {},
                                          int folderFd = -1);

// One job of a folder to read, or one file of no job (JobNumber 0).
struct JobFilesToRead {
  int JobNumber = 0;
  std::vector<std::string> Names;  // as the folder was listed
};

// Reads the jobs of one folder in their order, each as ReadJobFilesAsSaved
// does, and hands each one's files to take; stops when take answers false,
// and then answers false. The buffers of the files that take leaves in them
// are read into again. Several jobs are read, up to a number of open files
// (fewer where the process may open few descriptors, and fewer still after
// an open found none left) and of bytes, before one listing of the folder
// proves them whole (where the
// folder is so large that looking at their names costs less, they are looked
// at instead); a job not proven whole is read again by itself after the poll
// pause, with listJobFiles naming its files anew. folderFd is the folder held open by the
// caller; with -1 each job is read by itself, opening the folder (which tells
// why it cannot be opened). Raises as ReadJobFilesAsSaved.
bool ReadJobsFilesAsSaved(
    const std::string& folderDirectory, int folderFd, const std::vector<JobFilesToRead>& jobs,
    const std::function<std::vector<std::string>(const JobFilesToRead& job)>& listJobFiles,
    const std::function<bool(const std::string& name)>& leftOut,
    const std::function<bool(const JobFilesToRead& job, std::vector<FileCopy>& files)>& take);

}  // namespace kv
