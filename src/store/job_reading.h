#pragma once
// One reading of a job's files for job_files_as_saved.h, and its proof.
//
// A reading looks at the journal, opens and reads the files, and looks at the
// journal again; it keeps the files open until it is checked. The check looks
// at names by themselves, never through a listing of the folder: a listing
// made while a save renames a file over a name can miss the file under both
// its names (tmpfs does), so only a look at a name shows that nothing is
// there. It looks first at every name whose file the copy lacks and yet
// needs, which must be absent, then at every name read, which must still
// name the file read (an open file keeps its inode, so no new file can come
// by its number), with the size and time it had when it was opened. Every
// look asks the place, not a share client's cache (platform/fresh_status.h),
// and each name read is looked at before its open as well: a client that
// opens by path tells of a descriptor what its name names now.
//
// Where the kernel opens the files itself (a local file system of this
// computer: OpenItemStampsEveryChange), that look before the open is left
// out and the opened file's own status, taken through its descriptor just
// after the open, stands in for it. The kernel opens what the name names at
// that moment, and a descriptor's status there is its file's whatever the
// name names by then; so the look proves nothing the descriptor's status
// does not. A save renaming a file over the name just before the open gives
// the new file, read whole; just after it, the old one, which the check's
// look at the name (or the journal's second look) finds replaced. The look
// before the open matters only where a status through a descriptor is asked
// by the path (smbnetfs, bindfs), and there it stays.
//
// There too the check asks each file read through its descriptor before it
// looks at its name, and that look stands for the one after the read. Every
// name made for a file, renamed or removed sets the file's change time, as
// it sets its folder's (files/still_folder.h), and a file removed from its
// last name counts no names. So a file that still counts a name and shows
// the change time it showed just after its open, one older by two steps of
// the clock than a reading of it taken before the open, had no name made,
// renamed or removed since: its name still names it, as the look at the name
// would show. Its size and modification time show that it was not written
// since it was opened, through the read. Where the change time differs or is
// too recent (a file just saved), or the file was reached through another
// mount than its folder (one mounted over its name), the name is looked at
// as above. A mount put over a name after the open changes no time, here as
// for the still folder below.
//
// Which names the copy needs, without a journal: the entry-order, type-
// presence, piece-total, nesting-result and history files always; the item
// file of each type its lines have (the types its entry-order and type-
// presence files name, all of them where those files cannot be read as
// such), and the sorted twin of each of those types when it is sorted or
// nested. A save writes these together and removes what the lines no longer
// call for; an item or sorted file of another type is read when listed, and
// nothing that loads the job reads it. With a journal in place the copy
// needs every name a save may change, staged copies included: whoever next
// locks the job carries the journal out from them.
//
// A folder still since before the listing the names come from
// (files/still_folder.h) proves at one look what the looks by name prove:
// no name was made, renamed or removed in it meanwhile, so the journal that
// the listing did not show was not there, every name the copy needs and the
// listing did not show named nothing, and every name read named the file
// opened from before the first open to that look. A save changes a job's
// files only by renaming staged copies over their names and removing names
// while its journal is there, so the files read are then the job as one
// save left it. Such a reading looks at no name: the status of each file,
// taken through its descriptor after the open and again after the read
// (a place that stamps every change is a local one, where a descriptor's
// status is its own file's), shows that the bytes read are the whole file,
// and the folder, looked at once more after the last read, that the names
// stood still. Where it did not, or the listing showed the journal, the
// job is read with the looks above.
//
// Of those looks, the journal's and those at the names the copy needs and
// lacks find, most times, nothing. Where the caller knows that a name named
// nothing from before a listing that did not show it until a moment
// (NamesThatNamedNothing: this computer's kernel told it every name changed
// in the folder), that answer stands for a look at that moment. The changes
// are caught up with once after the last read, for the journal's second
// look and the looks at the names the copy needs, which may be made at any
// moment after the reads and before the looks at the names read; the
// journal's first look may be made at any moment before the first open, and
// takes the last catching up. It is asked only where the kernel opens the
// files itself; a share's client learns nothing of another computer's
// changes. Any other answer leaves the look.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fresh_status.h"
#include "platform/posix_clock.h"
#include "store/job_files_as_saved.h"

namespace kv {

class StillFolder;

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

// The names of a job's files that the check of a reading looks at; a name
// that leftOut accepts is never looked at (an empty string stands for it).
// Empty for job 0.
struct JobSaveNames {
  int jobNumber = 0;
  std::function<bool(const std::string& name)> leftOut;
  std::string journal;
  std::string entryOrder;
  std::string typesPresent;
  std::string pieceTotals;
  std::string lengthNesting;
  std::string plateNesting;
  std::string history;

  // The name, unless left out.
  std::string Kept(std::string name) const;
  // The item file of the type, and its sorted twin (types 1..23).
  std::string ItemFile(int type) const;
  std::string SortedFile(int type) const;
  // Every name a save may put in place, remove or stage (JobSaveFileNames
  // without the journal), for a reading that finds a journal.
  std::vector<std::string> EverySaveName() const;
};

// For jobNumber 0 no names.
JobSaveNames SaveNamesOfJob(int jobNumber, const std::function<bool(const std::string& name)>& leftOut);

// Where a folder lies, for its readings: whether the kernel opens files
// there itself and stamps every change (above), and the mount it was
// reached through (0 where unknown).
struct FolderPlace {
  bool kernelOpens = false;
  std::uint64_t mount = 0;
  // Judged through the folder's descriptor.
  static FolderPlace Of(int folderFd);
};

class JobReading {
 public:
  // folderFd: the folder, open for the whole reading and its check; spare,
  // when given, the buffers to read into; still, when given and witnessing,
  // the folder's witness since before the listing that gave the names read
  // (the reading then looks at no name, above).
  // place: where the folder lies (above). namesNothing, when given, what
  // stands for the looks at names that named nothing (above).
  JobReading(const std::string& folder, const JobSaveNames& names, int folderFd, const FolderPlace& place,
             SpareBuffers* spare = nullptr, StillFolder* still = nullptr,
             NamesThatNamedNothing* namesNothing = nullptr)
      : folder_(folder),
        names_(names),
        folderFd_(folderFd),
        kernelOpens_(place.kernelOpens),
        folderMount_(place.mount),
        spare_(spare),
        still_(still),
        namesNothing_(place.kernelOpens ? namesNothing : nullptr) {}
  ~JobReading();
  JobReading(const JobReading&) = delete;
  JobReading& operator=(const JobReading&) = delete;

  // Reads the files of these names between two looks at the journal (staged
  // copies only with their journal); a name that names nothing by the time
  // it is opened is left out. False with the reason in problem when they are
  // not the job as one save left it or could not be read. Raises
  // KvInOutError naming the file for what cannot pass.
  bool Read(const std::vector<std::string>& names, std::string& problem);
  // Whether the files read are the job as one save left it, by a look at
  // each name the copy needs (above). Raises as Read.
  bool Whole(std::string& problem);
  // The copies, once Whole; the files are closed.
  std::vector<FileCopy> Take();
  // Whether Read or Whole answered false because the files changed while
  // they were read (a save moved on, or a file was written): read again at
  // once, it may well be whole. Any other false is a call that failed and
  // may pass, which a pause serves.
  bool ChangeSeen() const { return changeSeen_; }

 private:
  struct SeenName {
    bool present = false;
    bool plain = false;  // a plain file
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int32_t modifiedNanoseconds = 0;
    bool operator==(const SeenName&) const = default;
  };
  bool Look(const std::string& name, SeenName& look, std::string& problem) const;
  // Look, or, where the caller knows that the name named nothing until its
  // last catching up with the changes, that.
  bool LookUnlessNothing(const std::string& name, SeenName& look, std::string& problem) const;
  // Catches up with the changes once after the reads.
  void CatchUpAfterReads();
  // The status of the file open as fd, asking the place: 0, or EAGAIN with
  // the reason in problem; raises for what cannot pass.
  static int StatusOfOpenFile(int fd, const std::string& path, posix::FileStatus& status,
                              std::string& problem, posix::ChangeTime* changed = nullptr,
                              posix::ItemNaming* naming = nullptr);
  // A file read, held open, and its change time when opened.
  struct OpenedFile {
    int fd = -1;
    posix::ChangeTime changed;
    posix::ItemNaming naming;
  };
  // Whether the file read is the one its name names and has been since
  // before its open, by its status through its descriptor (above): false
  // with the reason in problem when it was written meanwhile or could not be
  // looked at; otherwise unchanged tells whether its status proves it, or
  // its name must be looked at. Raises as StatusOfOpenFile.
  bool HeldUnchanged(const OpenedFile& opened, const FileCopy& copy, bool& unchanged, std::string& problem);
  // The problem, marking the reading as one that saw its files change.
  std::string Changing(std::string problem);
  // 0 when opened and read; ENOENT when nothing has the name; otherwise
  // problem tells why the file could not be read whole.
  int OpenAndRead(const std::string& name, FileCopy& copy, std::string& problem);
  // The names whose files the copy lacks and needs.
  std::vector<std::string> NeededNamesNotRead() const;
  void CloseAll();

  const std::string& folder_;
  const JobSaveNames& names_;
  const int folderFd_;
  const bool kernelOpens_;
  const std::uint64_t folderMount_;
  SpareBuffers* spare_;
  StillFolder* still_;                   // null once the reading makes its looks
  NamesThatNamedNothing* namesNothing_;  // null where every look is made
  bool caughtUpAfterReads_ = false;
  bool changeSeen_ = false;
  std::vector<int> fds_;
  SeenName journalBefore_;
  std::vector<FileCopy> read_;
  // Where the check asks each file's descriptor: one for each copy, and the
  // clock read before the first open.
  std::vector<OpenedFile> opened_;
  posix::WallClockReading beforeOpens_;
};

}  // namespace kv
