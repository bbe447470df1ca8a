#pragma once
// One reading of a job's files for job_files_as_saved.h, and the listing of
// the folder that may prove it whole.
//
// A reading looks at the journal, opens and reads the files, and looks at the
// journal again; it keeps the files open until it is checked. The check sees
// every name a save may change after that second look: a name read must still
// name the file read, any other must be absent. It looks at each name by
// itself, or reads them all from a listing of the folder made after the
// journal's look, which names the folder's every entry, so that one listing
// serves as many readings as were made before it. An open file keeps its
// inode, so no other file can take its number meanwhile; where the listing
// numbers an entry otherwise than the file's own status does (some FUSE
// clients, a file mounted over another), that name is looked at by itself.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/job_files_as_saved.h"

namespace kv {

// The folder's names, each with the number the listing gives it.
class FolderListing {
 public:
  // Lists the folder held open as folderFd. False with the reason in problem
  // when the listing failed in a way that may pass; raises KvInOutError
  // naming the folder when it cannot.
  bool Make(const std::string& folder, int folderFd, std::string& problem);
  // Whether the name is listed, and its number there.
  bool Find(const std::string& name, std::uint64_t& inode) const;
  std::uint64_t Device() const { return device_; }
  std::size_t Size() const { return inodes_.size(); }

 private:
  std::unordered_map<std::string, std::uint64_t> inodes_;
  std::uint64_t device_ = 0;
};

// Buffers for the bytes of the files read, given back once their copies are
// taken: a folder's files are read into memory already in use, instead of
// into fresh pages, zero-filled, for each file.
class SpareBuffers {
 public:
  // A buffer of size bytes (no file's), one given back when one has room.
  std::string Take(std::size_t size);
  // Takes the copies' buffers and empties copies.
  void GiveBack(std::vector<FileCopy>& copies);

 private:
  std::vector<std::string> spare_;
};

// The names a save of the job may change, and its journal.
struct JobSaveNames {
  std::vector<std::string> watched;  // all but the journal
  std::set<std::string> staged;      // those of watched that are staged copies
  std::string journal;               // empty for a file of no job
};

// For jobNumber 0 no names; names that leftOut accepts are left out.
JobSaveNames SaveNamesOfJob(int jobNumber, const std::function<bool(const std::string& name)>& leftOut);

class JobReading {
 public:
  // folderFd: the folder, open for the whole reading and its check; spare,
  // when given, the buffers to read into.
  JobReading(const std::string& folder, const JobSaveNames& names, int folderFd,
             SpareBuffers* spare = nullptr)
      : folder_(folder), names_(names), folderFd_(folderFd), spare_(spare) {}
  ~JobReading();
  JobReading(const JobReading&) = delete;
  JobReading& operator=(const JobReading&) = delete;

  // Reads the listed files between two looks at the journal; false with the
  // reason in problem when they are not the job as one save left it or could
  // not be read. Raises KvInOutError naming the file for what cannot pass.
  bool Read(const std::vector<std::string>& listed, std::string& problem);
  // Whether the files read are still what the folder names: by a listing
  // made after Read, or without one by a look at each name. Raises as Read.
  bool Whole(const FolderListing* after, std::string& problem) const;
  // How many names Whole checks.
  std::size_t NamesToCheck() const { return names_.watched.size() + 1; }
  // The copies, once Whole; the files are closed.
  std::vector<FileCopy> Take();

  std::size_t OpenFiles() const { return fds_.size(); }
  std::size_t BytesRead() const;
  // Whether a file could not be opened because the process has as many open
  // as it may (EMFILE): with fewer files held it can be.
  bool RanOutOfDescriptors() const { return ranOutOfDescriptors_; }

 private:
  struct SeenName {
    bool present = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SeenName&) const = default;
  };
  bool Look(const std::string& name, SeenName& look, std::string& problem) const;
  bool OpenAndRead(const std::string& name, FileCopy& copy, std::string& problem);
  void CloseAll();

  const std::string& folder_;
  const JobSaveNames& names_;
  const int folderFd_;
  SpareBuffers* spare_;
  bool ranOutOfDescriptors_ = false;
  std::vector<int> fds_;
  SeenName journalBefore_;
  std::vector<FileCopy> read_;
};

}  // namespace kv
