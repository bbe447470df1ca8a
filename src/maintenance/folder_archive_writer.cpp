// The writer of folder_archive.h: lists the folder, reads each job's files
// as one save left them (store/job_files_as_saved.h) and streams the archive
// into a temporary file of its own, which takes the archive's name when it
// is complete and on the disk.
//
// Each folder is opened once, a subfolder in the folder that holds it with
// no link followed, and looked at, listed and read through that descriptor:
// the proof below is of the folder listed, whatever others rename at its
// name or above it meanwhile. It is looked at just before its first listing
// (a StillFolder). Where it is still from that look until its files are
// read, the listing was exact: every file the folder had throughout is in
// it, and read, so the folder is neither listed again nor any name looked
// for by itself, even where a save changes it later. While it stays still,
// its jobs are read without looks at their names, one look at the folder
// proving each (store/job_reading.h). Where it changed before its files
// were read, or its place does not stamp every change with this computer's clock (a
// share's client), the second listing finds what the first may have missed,
// and the looks by name below what both may have missed, unless the folder
// was still across the second listing (the saves were over by then): that
// listing was exact. On a local file system the kernel also tells every
// name changed in the folder from before its first listing
// (platform/folder_name_changes.h): of the names neither listing showed,
// only those it names are looked for, and the readings of the jobs look at
// no name that the first listing did not show and it never named.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "files/atomic_file_save.h"
#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/folder_flush.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_mode.h"
#include "files/still_folder.h"
#include "hold/server_clock.h"
#include "maintenance/folder_archive.h"
#include "maintenance/folder_the_user_named.h"
#include "maintenance/zip_stream_writer.h"
#include "platform/file_system_facts.h"
#include "platform/folder_name_changes.h"
#include "platform/fresh_status.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/file_name_of_path.h"
#include "shared/scope_exit.h"
#include "store/folder_swap_record.h"
#include "store/job_files_as_saved.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/job_settings_files.h"

namespace kv {
namespace {

// Job files of blanks and zeros pack well even at the fastest level.
constexpr int kCompressionLevel = Z_BEST_SPEED;

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// For a file that some writer left unfinished, the name of the file it was
// to become: the temporary file of a crash-safe save or of an archive being
// written (.<name>.~XXXXXXXX.tmp), or the partial archive that earlier
// releases left when killed (.<name>.~XXXXXXXX.tmp.XXXXXX).
std::optional<std::string> FinishedNameOfUnfinishedFile(const std::string& entry) {
  if (std::optional<std::string> name = SavedNameOfTemporaryFile(entry)) return name;
  constexpr std::size_t kPartialTail = 7;  // ".XXXXXX"
  if (entry.size() > kPartialTail && entry[entry.size() - kPartialTail] == '.')
    return SavedNameOfTemporaryFile(std::string_view(entry).substr(0, entry.size() - kPartialTail));
  return std::nullopt;
}

// Removes what killed writes of this archive (or of an earlier one the
// caller names) left in its folder, as opened. A write in progress holds its
// file, so only files nobody holds go; one that cannot be removed stays for
// the next time.
void RemoveUnfinishedArchives(const OpenedFolder& destination, const std::string& archiveName,
                              const ArchiveFileFilter& earlierArchive) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectoryOfDescriptor(destination.Descriptor(), entries).Ok()) return;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.type != posix::FileType::Regular) continue;
    const std::optional<std::string> name = FinishedNameOfUnfinishedFile(entry.name);
    if (!name || (*name != archiveName && !(earlierArchive && earlierArchive(*name)))) continue;
    RemoveFileNobodyHoldsAt(destination.Descriptor(), destination.Path(), entry.name);
  }
}

std::function<void()>& LastLookHook() {
  static std::function<void()> hook;
  return hook;
}

// The archive's temporary file, created new in the destination as opened
// and held (others kept out) for the whole write, so that another backup to
// the same place never takes it for one that was left behind. It is reached
// through the destination's descriptor only, never by a path made from the
// destination's name, which another member may have put a link at.
class TemporaryArchive {
 public:
  TemporaryArchive(const OpenedFolder& destination, const std::string& archiveName)
      : destination_(destination),
        archiveName_(archiveName),
        archivePath_(destination.Path() + "/" + archiveName) {
    std::string problem;
    const int folderFd = destination_.Descriptor();
    for (int tries = 0; tries < 20 && fd_ < 0; ++tries) {
      name_ = FileNameOfPath(TemporaryFileNameFor(archiveName));
      // An exclusive create follows no link at the name.
      const posix::Result opened = posix::OpenAt(
          folderFd, name_, posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate | posix::kOpenExclusive,
          0666);
      if (!opened.Ok()) {
        problem = posix::ErrorText(opened.error);
        if (opened.error == EEXIST) continue;
        break;
      }
      const int fd = static_cast<int>(opened.value);
      posix::FileStatus status;
      // Another backup's clean-up may have taken it between the open and the lock.
      if (PlaceShareLocks(fd, FileAccess::ReadWrite, FileSharing::DenyBoth) == 0 &&
          posix::StatusOfDescriptor(fd, status).Ok() && NameHoldsFileQuietly(status)) {
        fd_ = fd;
        break;
      }
      posix::Close(fd);
      posix::UnlinkAt(folderFd, name_, false);
      problem = SharingViolationText();
    }
    if (fd_ < 0)
      throw ArchiveCreateError("The archive " + archivePath_ + " could not be created: " + problem);
  }
  ~TemporaryArchive() {
    if (!placed_ && (fd_ >= 0 || closed_)) {
      // Where an open file cannot be deleted (EBUSY), it goes once closed.
      if (posix::UnlinkAt(destination_.Descriptor(), name_, false).error == EBUSY && fd_ >= 0) {
        posix::Close(fd_);
        fd_ = -1;
        posix::UnlinkAt(destination_.Descriptor(), name_, false);
      }
    }
    if (fd_ >= 0) posix::Close(fd_);
  }
  TemporaryArchive(const TemporaryArchive&) = delete;
  TemporaryArchive& operator=(const TemporaryArchive&) = delete;

  int Descriptor() const { return fd_; }

  // Flushes the archive to the disk, gives it the archive's name and flushes
  // that folder, so that "done" means the archive survives a power cut.
  // Before the rename a failure leaves the archive from before; after it
  // the new archive has its name but may not keep it. Where the destination
  // no longer stands at its name, the archive takes no name: a member has
  // moved it away or put something else there, and the user would be told
  // of an archive at a name that leads elsewhere.
  void PutInPlace(std::int64_t bytes) {
    posix::FileStatus written;
    posix::Result flushed = posix::Sync(fd_);
    if (flushed.Ok()) flushed = posix::StatusOfDescriptor(fd_, written);
    if (!flushed.Ok())
      throw ArchiveError("The archive " + archivePath_ +
                         " could not be flushed to the disk: " + posix::ErrorText(flushed.error));
    if (written.size != bytes)
      throw ArchiveError("The archive " + archivePath_ + " could not be written: it holds " +
                         std::to_string(written.size) + " bytes of " + std::to_string(bytes) + ".");
    if (LastLookHook()) LastLookHook()();
    destination_.StopUnlessAtItsName();
    const int folderFd = destination_.Descriptor();
    const std::string shown = destination_.Path() + "/" + name_;
    bool renamed = false;
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] {
          return renamed ? "The archive " + shown + " was renamed to " + archivePath_ +
                               ", but it could not be found out whether it is there."
                         : "The archive " + shown + " could not be renamed to " + archivePath_ + ".";
        },
        [&] {
          // An earlier attempt whose check failed may have renamed it already.
          if (renamed ? InPlaceAfterRename(written) : NameHoldsFile(archiveName_, written)) return;
          posix::Result r = posix::RenameReplacingAt(folderFd, name_, archiveName_);
          // Some shares refuse to rename an open file (a userspace SMB
          // client): closed, its data on the disk, it is renamed.
          if (r.error == EBUSY && fd_ >= 0) {
            posix::Close(fd_);
            fd_ = -1;
            closed_ = true;
            r = posix::RenameReplacingAt(folderFd, name_, archiveName_);
          }
          if (!r.Ok()) throw KvInOutError(posix::ErrorText(r.error), r.error);
          renamed = true;
          if (!InPlaceAfterRename(written))
            throw KvInOutError("The rename was acknowledged but not carried out", EIO);
        });
    placed_ = true;
    try {
      FlushFolderToDisk(destination_.PathThroughIt(), destination_.Path());
    } catch (const KvInOutError& e) {
      throw ArchiveError("The archive " + archivePath_ +
                         " was written, but its folder could not be flushed to the disk: " +
                         posix::ErrorText(e.ErrorCode()));
    }
  }

 private:
  // Whether the name in the destination holds the written file; a look
  // that fails raises.
  bool NameHoldsFile(const std::string& name, const posix::FileStatus& file) const {
    const NameLook look = LookUpNameOnceAt(destination_.Descriptor(), name, destination_.Path() + "/" + name);
    const posix::FileStatus& there = look.Status();
    return look.Present() && there.type == posix::FileType::Regular && there.device == file.device &&
           there.inode == file.inode && there.size == file.size;
  }

  // After a rename that was acknowledged, the names tell whether it was
  // carried out: the archive's name holds the written file, or, where that
  // look fails, the temporary name is gone (nothing else removes a file we
  // hold). A failed look is never taken for a rename not done.
  bool InPlaceAfterRename(const posix::FileStatus& written) const {
    try {
      return NameHoldsFile(archiveName_, written);
    } catch (const KvError&) {
      if (LookUpNameOnceAt(destination_.Descriptor(), name_, destination_.Path() + "/" + name_).Absent())
        return true;
      throw;
    }
  }

  bool NameHoldsFileQuietly(const posix::FileStatus& status) const {
    try {
      return NameHoldsFile(name_, status);
    } catch (const KvError&) {
      return false;
    }
  }

  const OpenedFolder& destination_;
  std::string archiveName_;
  std::string archivePath_;
  std::string name_;  // of the temporary file, in the destination
  int fd_ = -1;
  bool closed_ = false;  // closed before its rename, which the file system refused while open
  bool placed_ = false;
};

// Folders held open at once from their listing until they are written. A
// tree of more folders lists those beyond again when it reaches them, from
// the folder that holds them: a shop's machine may allow a process few
// descriptors, and the reading of a job needs its own.
constexpr int kFoldersHeldAhead = 32;

// A folder of the tree held open from the look before its listing until its
// files are read.
class FolderHold {
 public:
  FolderHold() = default;
  // A subfolder by its name in the folder that holds it, held as parentFd,
  // with no link followed; the top folder as "." in the folder the caller
  // opened. A failure that can pass is tried again; one that cannot raises,
  // naming the folder.
  FolderHold(int parentFd, const std::string& name, const std::string& path) {
    try {
      RetryWhileFailureCanPass(
          &RetryPolicy::shortPauseMs,
          [&] {
            const posix::Result opened = posix::OpenAt(
                parentFd, name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
            if (!opened.Ok()) RaiseErrno(opened.error);
            fd_ = static_cast<int>(opened.value);
          },
          [](const KvError& e) { return ClassifyCallFailure(e.ErrorCode()) == CallFailure::Passing; });
    } catch (const KvError& e) {
      // A link or a file put at a subfolder's name since it was listed
      // fails as no folder (ENOTDIR), and is never followed.
      throw KvInOutError("The folder " + path + " could not be read: " + posix::ErrorText(e.ErrorCode()),
                         e.ErrorCode());
    }
  }
  FolderHold(FolderHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderHold& operator=(FolderHold&& other) noexcept {
    if (this != &other) {
      Release();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FolderHold() { Release(); }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  bool Held() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  void Release() {
    if (fd_ >= 0) posix::Close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// One folder of the tree to archive: its files and subfolders, as listed.
struct ListedFolder {
  std::string path;
  std::string name;    // in the folder that holds it; empty at the top
  std::string prefix;  // of its entries' names in the archive
  std::int64_t modificationTime = 0;
  std::vector<std::string> files;
  std::vector<ListedFolder> folders;
  // From the look before the listing until its files are read; none where
  // the folder is listed again when it is written (kFoldersHeldAhead).
  FolderHold hold;
  StillFolder still;                     // looked at just before files were listed
  int watch = -1;                        // of its names' changes, set before it was listed
  std::vector<std::string> othersShown;  // the listing's other names, in name order
};

// The hold's own entries, whatever stands at the name: a job's claim (a
// folder whose lease its holder keeps open, or an earlier version's lock
// file) and the file a look at the server's clock makes for a moment.
bool IsHoldEntryName(const std::string& name) {
  return IsJobLockFileName(name) || IsServerClockFileName(name);
}

class FolderLister {
 public:
  FolderLister(const ArchiveWriteOptions& options, FolderNameChanges& changes)
      : options_(options), changes_(changes) {}

  // The files of the folder, held open as folderFd, that go into the
  // archive, in name order, from one listing. Subfolders go into folders
  // when given. The listing's names that are no such file go into others
  // when given.
  std::vector<std::string> Files(int folderFd, const std::string& folder, bool top,
                                 std::vector<ListedFolder>* folders,
                                 std::vector<std::string>* others = nullptr) const {
    std::vector<FolderEntry> entries = ListFolderEntriesAt(folderFd, folder);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::vector<std::string> files;
    files.reserve(entries.size());
    for (FolderEntry& entry : entries) {
      const auto path = [&] { return folder + "/" + entry.name; };
      if (entry.isLink)
        throw ArchiveError("The folder holds a link, which the backup does not follow: " + path());
      // A claim of a job and the server clock's file are the hold's, a
      // claim a folder with a lease held in it: never the folder's data.
      const bool leftOut =
          IsHoldEntryName(entry.name) || (options_.LeaveOutPath && options_.LeaveOutPath(path()));
      if (!leftOut && entry.isFolder && folders != nullptr) {
        ListedFolder& sub = folders->emplace_back();
        sub.path = path();
        sub.name = entry.name;
      }
      if (!leftOut && !entry.isFolder && Takes(entry.name, top))
        files.push_back(std::move(entry.name));
      else if (others != nullptr)
        others->push_back(std::move(entry.name));
    }
    return files;
  }

  // Whether a file of that name goes into the archive. A swap's mark goes
  // nowhere else with the folder: restored, it would stand in a folder that
  // no swap is about.
  bool Takes(const std::string& name, bool top) const {
    if (IsHoldEntryName(name)) return false;
    if (top && (name == options_.SkipName || (options_.FolderOfJobs && name == SwapMarkName()))) return false;
    return !(options_.LeaveOut && options_.LeaveOut(name)) && !FinishedNameOfUnfinishedFile(name);
  }

  // Whether this computer's kernel makes every change to the folder, held
  // open as folderFd, and has told each one since before its first listing.
  bool TellsChanges(const ListedFolder& folder, int folderFd) const {
    return OpenItemStampsEveryChange(folderFd) && changes_.Watches(folder.watch, folderFd);
  }

  // Takes in every change the kernel told by now.
  void CatchUp() const { changes_.CatchUp(); }

  // Where it does (TellsChanges), whether the name named nothing until the
  // last CatchUp: the first listing did not show it, and no change named it
  // from before that listing until then.
  bool NamedNothing(const ListedFolder& folder, const std::string& name) const {
    return !std::binary_search(folder.files.begin(), folder.files.end(), name) &&
           !std::binary_search(folder.othersShown.begin(), folder.othersShown.end(), name) &&
           changes_.NamedByNoChange(folder.watch, name);
  }

  // The names a save gives in the folder besides its jobs' (NamesSavedIn).
  std::vector<std::string> NamesSavedIn(const std::string& folder) const {
    return options_.NamesSavedIn ? options_.NamesSavedIn(folder) : std::vector<std::string>();
  }

  // Opens the folder (the top as "." in the folder the caller opened, a
  // subfolder in the folder held as parentFd), watches, looks at and lists it through that one
  // descriptor, and keeps it held until it is written: in the listing of the
  // whole tree (deep) while fewer than kFoldersHeldAhead are, when it is
  // written always. deep lists its subfolders' trees too, each through its
  // own descriptor opened in this one; otherwise each is listed when it is
  // written. Adds the number of files listed to files.
  void List(ListedFolder& folder, int parentFd, bool top, bool deep, std::int64_t& files) {
    FolderHold hold(parentFd, folder.name, folder.path);
    const int fd = hold.Descriptor();
    if (!top) folder.modificationTime = ModifiedSeconds(fd, folder.path);
    folder.watch = changes_.WatchHeld(fd);
    folder.still = StillFolder::LookBeforeListingOf(fd);
    folder.folders.clear();
    folder.othersShown.clear();
    folder.files = Files(fd, folder.path, top, &folder.folders, &folder.othersShown);
    files += static_cast<std::int64_t>(folder.files.size());
    const bool kept = !deep || heldAhead_ < kFoldersHeldAhead;
    if (kept && deep) ++heldAhead_;
    for (ListedFolder& sub : folder.folders) {
      sub.prefix = folder.prefix + sub.name + "/";
      if (deep) List(sub, fd, false, true, files);
    }
    if (kept) folder.hold = std::move(hold);
  }

 private:
  static const std::string& SwapMarkName() {
    static const std::string name = FileNameOfPath(FolderSwapMarkPath("."));
    return name;
  }

  // The folder's modification time, for its entry in the archive.
  static std::int64_t ModifiedSeconds(int folderFd, const std::string& path) {
    posix::FileStatus status;
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      if (const posix::Result r = posix::StatusOfDescriptor(folderFd, status); !r.Ok())
        throw KvInOutError("Could not look at " + path + ": " + posix::ErrorText(r.error), r.error);
    });
    return status.modifiedSeconds;
  }

  const ArchiveWriteOptions& options_;
  FolderNameChanges& changes_;
  int heldAhead_ = 0;  // folders kept held by the listing of the whole tree
};

// The name of a folder's job list, which a folder of jobs holds.
const std::string& JobListName() {
  static const std::string name = FileNameOfPath(GetJobDirectoryPath({}, 0));
  return name;
}

// What of one folder has gone into the archive so far.
struct FolderTaken {
  std::set<int> jobs;                  // the jobs read
  std::optional<std::string> jobList;  // the bytes of its job list, once read
};

// The files of one job read together, as one save left them, where the first
// of them comes; any other file alone.
std::vector<JobFilesToRead> GroupedByJob(const std::vector<std::string>& names) {
  std::vector<JobFilesToRead> toRead;
  std::map<int, std::size_t> jobAt;
  for (const std::string& name : names) {
    const int job = JobNumberOfFileName(name);
    if (job > 0) {
      const auto [found, added] = jobAt.emplace(job, toRead.size());
      if (!added) {
        toRead[found->second].Names.push_back(name);
        continue;
      }
    }
    toRead.push_back({job > 0 ? job : 0, {name}});
  }
  return toRead;
}

// The names of a listed folder that named nothing, as the kernel told its
// changes (FolderLister::TellsChanges): caught up with once its listing is
// over, so that every answer holds from before that listing until a moment
// after it.
class ToldNamesThatNamedNothing final : public NamesThatNamedNothing {
 public:
  ToldNamesThatNamedNothing(const FolderLister& lister, const ListedFolder& folder)
      : lister_(lister), folder_(folder) {
    lister_.CatchUp();
  }
  void CatchUp() override { lister_.CatchUp(); }
  bool NamedNothing(const std::string& name) const override { return lister_.NamedNothing(folder_, name); }

 private:
  const FolderLister& lister_;
  const ListedFolder& folder_;
};

class FolderWriter {
 public:
  FolderWriter(ZipStreamWriter& zip, FolderLister& lister, const ArchiveControl& control,
               std::int64_t totalFiles)
      : zip_(zip), lister_(lister), control_(control), totalFiles_(totalFiles) {}

  // False when cancelled. The folder is held (FolderLister::List); it is
  // let go once it and its subfolders are written.
  bool Write(ListedFolder& folder, bool top) {
    const ScopeExit release([&] { folder.hold.Release(); });
    if (Cancelled()) return false;
    const int fd = folder.hold.Descriptor();
    FolderTaken taken;
    // Judged at once: where the place cannot witness, or the folder changed
    // before it was held, no job is read twice.
    StillFolder still = folder.still;
    // Still from before the listing until now: the listing was exact, and
    // every file and job the folder has had throughout is read, whatever
    // changes after.
    const bool listedExactly = still.StillNow(fd);
    // Where the kernel tells the folder's changes, the readings of its jobs
    // do without the looks at names that it shows name nothing.
    const bool changesTold = lister_.TellsChanges(folder, fd);
    ToldNamesThatNamedNothing told(lister_, folder);
    NamesThatNamedNothing* namesNothing = changesTold ? &told : nullptr;
    if (!Read(folder, top, fd, GroupedByJob(folder.files), taken, namesNothing, &still)) return false;
    if (listedExactly) return WriteSubfolders(folder, {});
    // The first listing's names, in name order.
    const auto listedFirst = [&](const std::string& name) {
      return std::binary_search(folder.files.begin(), folder.files.end(), name);
    };
    // A listing made while a save renames a job's files over their names can
    // miss them all, under either name (tmpfs does). What the folder, listed
    // once more, shows that the first listing did not is read now: a job not
    // read yet, whole, and any file no save changes (a job's settings among
    // them). A file a save changes, of a job read already, is a later save's.
    std::vector<ListedFolder> laterFolders;
    std::vector<std::string> later;
    bool jobListListed = listedFirst(JobListName());
    // Looked at before this listing too: where no save changes the folder
    // any more, this listing is exact.
    StillFolder stillAgain = StillFolder::LookBeforeListingOf(fd);
    const std::vector<std::string> listedSecond = lister_.Files(fd, folder.path, top, &laterFolders);
    const bool listedExactlyAgain = stillAgain.StillNow(fd);
    const auto listed = [&](const std::string& name) {
      return listedFirst(name) || std::binary_search(listedSecond.begin(), listedSecond.end(), name);
    };
    for (const std::string& name : listedSecond) {
      if (listedFirst(name)) continue;
      jobListListed = jobListListed || name == JobListName();
      const int job = JobNumberOfFileName(name);
      if (job > 0 && taken.jobs.count(job) != 0 && IsJobSaveName(job, name)) continue;
      later.push_back(name);
    }
    std::vector<JobFilesToRead> laterToRead = GroupedByJob(later);
    for (JobFilesToRead& read : laterToRead)
      if (read.JobNumber > 0 && taken.jobs.count(read.JobNumber) != 0) read.JobNumber = 0;
    // The job list, rewritten by a rename too, is looked for by its name.
    if (!jobListListed && lister_.Takes(JobListName(), top)) laterToRead.push_back({0, {JobListName()}});
    if (!Read(folder, top, fd, laterToRead, taken, namesNothing)) return false;
    // A file the folder has had throughout is in the exact listing, and read.
    if (listedExactlyAgain) return WriteSubfolders(folder, std::move(laterFolders));
    // What a save gives a name that neither listing showed is looked for by
    // its name: a file renamed over during both listings is in neither. A
    // job that the job list names and neither listing showed, by the names
    // a save gives its files, once the one file every save of it writes is
    // found; each job's settings files (a file alone: the files a save of
    // the job's lines changes are its reading's); the names the options
    // give for the folder.
    std::vector<JobFilesToRead> byName;
    // A name that neither listing showed is hidden from both only by changes
    // to it during each: where the kernel told every name changed since
    // before the first listing, one that no change named, named nothing
    // throughout, and needs no look.
    told.CatchUp();
    // Most such names name nothing: one look each, and only what it finds
    // (or could not look at) is read.
    const auto lookFor = [&](const std::string& name) {
      if (listed(name) || !lister_.Takes(name, top) || (changesTold && told.NamedNothing(name)) ||
          NamesNothing(fd, name))
        return;
      byName.push_back({0, {name}});
    };
    if (taken.jobList) {
      int used = 0;
      int free = 0;
      const std::vector<std::string> slots = DecodeListSlotNames(*taken.jobList, used, free);
      for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        const int job = static_cast<int>(slot) + 1;
        if (slots[slot].empty()) continue;
        if (taken.jobs.count(job) == 0 && HasSavedFiles(folder.path, fd, job)) {
          JobFilesToRead read{job, JobSaveFileNames(job)};
          std::erase_if(read.Names, [&](const std::string& name) { return !lister_.Takes(name, top); });
          byName.push_back(std::move(read));
        }
        const std::string suffix = GetJobFileSuffix(job);
        for (const SettingsName& settings : SettingsNamesNoSaveChanges()) {
          std::string name = settings.ofJobOne;
          lookFor(name.replace(settings.suffixAt, JobOneSuffix().size(), suffix));
        }
      }
    }
    for (const std::string& name : lister_.NamesSavedIn(folder.path)) lookFor(name);
    if (!Read(folder, top, fd, byName, taken, namesNothing)) return false;
    return WriteSubfolders(folder, std::move(laterFolders));
  }

 private:
  // The subfolders of the first listing, then those only the second showed.
  bool WriteSubfolders(ListedFolder& folder, std::vector<ListedFolder> laterFolders) {
    for (ListedFolder& sub : folder.folders)
      if (!WriteSubfolder(folder, sub)) return false;
    for (ListedFolder& sub : laterFolders) {
      if (std::any_of(folder.folders.begin(), folder.folders.end(),
                      [&](const ListedFolder& listed) { return listed.name == sub.name; }))
        continue;
      sub.prefix = folder.prefix + sub.name + "/";
      if (!WriteSubfolder(folder, sub)) return false;
    }
    return true;
  }

  bool Cancelled() const { return control_.Cancel != nullptr && control_.Cancel->load(); }

  bool WriteSubfolder(const ListedFolder& parent, ListedFolder& sub) {
    if (Cancelled()) return false;
    // Not held since the listing of the tree (or shown only by the second
    // listing of its parent): listed now, in the folder that holds it as
    // written, and held from there on.
    if (!sub.hold.Held()) {
      std::int64_t files = 0;
      lister_.List(sub, parent.hold.Descriptor(), false, false, files);
    }
    zip_.AddFolder(sub.prefix, sub.modificationTime);
    return Write(sub, false);
  }

  // Whether the folder holds the job's type-presence file, which every save
  // of the job writes and none removes: one look, where a job without files
  // would cost a failed open of each name a save may give. Where the folder
  // could not be held open, the reading tells why.
  static bool HasSavedFiles(const std::string& folder, int folderFd, int job) {
    if (folderFd < 0) return true;
    const std::string name = FileNameOfPath(GetJobTypesPath({}, 0, job));
    return LookUpNameAt(folderFd, name, folder + "/" + name).Present();
  }

  // Whether one look, asking the place, finds nothing at the name; a look
  // that fails says nothing, and the reading tells why.
  static bool NamesNothing(int folderFd, const std::string& name) {
    if (folderFd < 0) return false;
    posix::FileStatus status;
    const posix::Result r = posix::FreshStatusAt(folderFd, name, false, status);
    return !r.Ok() && LookTakesAsAbsent(ClassifyCallFailure(r.error));
  }

  // The names of job 1's settings files (JobSettingsFilePaths) that no save
  // of its lines changes (the history is its reading's), with where the
  // job's suffix stands in each: another job's are the same names with its
  // own suffix, built without the path routines, once per job of the list.
  struct SettingsName {
    std::string ofJobOne;
    std::size_t suffixAt = 0;
  };
  static const std::string& JobOneSuffix() {
    static const std::string suffix = GetJobFileSuffix(1);
    return suffix;
  }
  static const std::vector<SettingsName>& SettingsNamesNoSaveChanges() {
    static const std::vector<SettingsName> names = [] {
      std::vector<SettingsName> kept;
      for (const std::string& path : JobSettingsFilePaths({}, 0, 1)) {
        std::string name = FileNameOfPath(path);
        const std::size_t at = name.rfind(JobOneSuffix());
        if (at != std::string::npos && !IsJobSaveName(1, name)) kept.push_back({std::move(name), at});
      }
      return kept;
    }();
    return names;
  }

  static bool IsJobSaveName(int job, const std::string& name) {
    const std::vector<std::string> names = JobSaveFileNames(job);
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Reads the jobs and files and adds them to the archive; false when cancelled.
  // namesNothing: what stands for the readings' looks at names that named
  // nothing; still: the folder's witness, for names of its first listing only.
  bool Read(const ListedFolder& folder, bool top, int folderFd, const std::vector<JobFilesToRead>& toRead,
            FolderTaken& taken, NamesThatNamedNothing* namesNothing, StillFolder* still = nullptr) {
    if (toRead.empty()) return true;
    const auto list = [](const JobFilesToRead& read) { return read.Names; };
    const auto leftOut = [&](const std::string& other) { return !lister_.Takes(other, top); };
    const auto take = [&](const JobFilesToRead& read, std::vector<FileCopy>& copies) {
      if (read.JobNumber > 0) taken.jobs.insert(read.JobNumber);
      for (const FileCopy& copy : copies) {
        zip_.AddFile(folder.prefix + copy.Name, copy.Bytes, copy.Status.modifiedSeconds, copy.Status.mode);
        if (read.JobNumber == 0 && copy.Name == JobListName()) taken.jobList = copy.Bytes;
      }
      // In files: their sizes come only as they are read.
      doneFiles_ += static_cast<std::int64_t>(copies.size());
      if (control_.Progress && totalFiles_ > 0)
        control_.Progress(100.0 * static_cast<double>(std::min(doneFiles_, totalFiles_)) / totalFiles_);
      return !Cancelled();
    };
    return ReadJobsFilesAsSaved(folder.path, folderFd, toRead, list, leftOut, take, still, namesNothing);
  }

  ZipStreamWriter& zip_;
  FolderLister& lister_;
  const ArchiveControl& control_;
  std::int64_t totalFiles_ = 0;
  std::int64_t doneFiles_ = 0;
};

}  // namespace

bool WriteFolderArchive(const OpenedFolder& folder, const OpenedFolder& destination,
                        const std::string& archiveName, const ArchiveWriteOptions& options,
                        const ArchiveControl& control, std::int64_t* archiveBytes) {
  const std::string archivePath = destination.Path() + "/" + archiveName;
  if (!destination.Opened())
    throw ArchiveCreateError("The archive " + archivePath + " could not be created: the folder " +
                             destination.Path() + " could not be opened: " + destination.WhyNotOpened());
  RemoveUnfinishedArchives(destination, archiveName, options.EarlierArchiveName);
  TemporaryArchive temporary(destination, archiveName);
  try {
    if (!folder.Opened())
      throw ArchiveError("The archive " + archivePath + " could not be written: the folder " + folder.Path() +
                         " could not be opened: " + folder.WhyNotOpened());
    FolderNameChanges changes;
    FolderLister lister(options, changes);
    ListedFolder top;
    top.path = folder.Path();
    top.name = ".";
    std::int64_t totalFiles = 0;
    lister.List(top, folder.Descriptor(), true, true, totalFiles);
    ZipStreamWriter zip(temporary.Descriptor(), archivePath, kCompressionLevel);
    FolderWriter writer(zip, lister, control, totalFiles);
    if (!writer.Write(top, true)) return false;
    const std::int64_t bytes = zip.Finish();
    if (control.Cancel != nullptr && control.Cancel->load()) return false;
    temporary.PutInPlace(bytes);
    if (archiveBytes != nullptr) *archiveBytes = bytes;
    if (control.Progress) control.Progress(100.0);
    return true;
  } catch (const ArchiveError&) {
    throw;
  } catch (const KvError& e) {
    throw ArchiveError("The archive " + archivePath + " could not be written: " + e.Message());
  }
}

bool WriteFolderArchive(const std::string& folderDirectory, const std::string& archivePath,
                        const ArchiveWriteOptions& options, const ArchiveControl& control,
                        std::int64_t* archiveBytes) {
  const OpenedFolder destination(FolderTheUserNamed(FolderOfPath(archivePath)));
  const OpenedFolder folder(folderDirectory);
  return WriteFolderArchive(folder, destination, FileNameOfPath(archivePath), options, control, archiveBytes);
}

void SetArchiveLastLookHook(std::function<void()> hook) { LastLookHook() = std::move(hook); }

}  // namespace kv
