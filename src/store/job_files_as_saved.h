#pragma once
// Reading one job's files while other users go on saving it: a backup of the
// folder keeps nobody out, yet must hold each job as one save left it.
//
// A save changes the job's files only while its journal is there, by renaming
// staged copies over their names and removing names (job_save.h). A reader
// that opens the files one after another may take some from before a save and
// some from after. So the files are opened, the journal is looked at before
// and after, and then the names are looked at by themselves (job_reading.h):
// every name the copy needs but lacks must name nothing, and every name read
// must still name the file that was opened (an open file keeps its inode, so
// no new file can come by it). Then the open files are the job as one save
// left it. Otherwise they are opened again, from the names asked for anew
// and every name a save of the job may have: at once where the reading saw
// the files change (a save moves on by itself, and the next reading mostly
// falls between two of its bursts of renames), a few times in a row, else
// after the poll pause, up to the poll limit (retry_policy.h). No listing of
// the folder proves anything by itself: one made while a save renames a file
// over a name can miss the file under both its names. A folder still from
// before its listing until after the reading (files/still_folder.h) proves
// that listing exact, and the names need no looks (job_reading.h).
//
// A journal that stays through the reading (a save cut short) is read with
// the staged copies it names: whoever next locks the job completes that save
// from them. Without a journal the staged copies are litter and are left out.
//
// Nothing is held: the files are opened without share locks, so a save never
// waits for the reader, but a file that an open denies to readers is not
// read. The files are read into memory, one job at a time.
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_io.h"

namespace kv {

class StillFolder;

struct FileCopy {
  std::string Name;          // in the folder
  std::string Bytes;         // the whole file
  posix::FileStatus Status;  // as opened: modification time, permission bits
};

// Reads the files of job jobNumber in folderDirectory that listJobFiles names
// (asked again for each attempt: a save adds and removes names; attempts
// after the first also open every name a save of the job may have). With
// jobNumber 0 the names are read the same way, without a journal: a file
// replaced while it is read is read again. A name that names nothing by the
// time it is opened is left out. Names that leftOut accepts are neither read
// nor looked at. Raises KvInOutError naming the file: at once when it may not
// be read (no permission), after the attempts when it kept changing or could
// not be read. folderFd, when not -1, is folderDirectory held open by the
// caller (who reads many jobs of it); otherwise each attempt opens it.
std::vector<FileCopy> ReadJobFilesAsSaved(const std::string& folderDirectory, int jobNumber,
                                          const std::function<std::vector<std::string>()>& listJobFiles,
                                          const std::function<bool(const std::string& name)>& leftOut = {},
                                          int folderFd = -1);

// What a caller knows, without a look, of names of the folder that named
// nothing: one to whom this computer's kernel tells every name changed in
// the folder since before a listing (job_reading.h).
class NamesThatNamedNothing {
 public:
  virtual ~NamesThatNamedNothing() = default;
  // Takes in every change made by now.
  virtual void CatchUp() = 0;
  // Whether the name named nothing from before the listing, which did not
  // show it, until the last CatchUp (or one made after that listing): as a
  // look at it then would find. False where that is not known, and the name
  // is then looked at.
  virtual bool NamedNothing(const std::string& name) const = 0;
};

// One job of a folder to read, or one file of no job (JobNumber 0).
struct JobFilesToRead {
  int JobNumber = 0;
  std::vector<std::string> Names;  // as the folder was listed
};

// Reads the jobs of one folder in their order, each as ReadJobFilesAsSaved
// does (its first attempt from the names it comes with, later ones from
// those listJobFiles gives and every name a save may have), and hands each
// one's files to take; stops when take answers false, and then answers
// false. The buffers of the files that take leaves in them are read into
// again. folderFd is the folder held open by the caller, or -1 (each attempt
// then opens it, which tells why it cannot be opened). still, when given
// with folderFd, is the folder's witness since before the listing that gave
// the jobs' names (files/still_folder.h): while it finds the folder still
// after a job's first reading, that reading looked at no name
// (job_reading.h); once it does not, the job is read again at once with the
// looks, and so is every job after it. namesNothing, when given, spares the
// readings with looks those at the names it tells name nothing: the
// journal's and those of files the copy needs and lacks (job_reading.h).
// Raises as ReadJobFilesAsSaved.
bool ReadJobsFilesAsSaved(
    const std::string& folderDirectory, int folderFd, const std::vector<JobFilesToRead>& jobs,
    const std::function<std::vector<std::string>(const JobFilesToRead& job)>& listJobFiles,
    const std::function<bool(const std::string& name)>& leftOut,
    const std::function<bool(const JobFilesToRead& job, std::vector<FileCopy>& files)>& take,
    StillFolder* still = nullptr, NamesThatNamedNothing* namesNothing = nullptr);

}  // namespace kv
