#pragma once
// Zip archives of one folder of the data tree: the writer of a folder backup
// and the reader of a restore.
//
// On disk: a standard zip archive (deflate at the fastest level, no
// encryption, no zip64 unless a folder needs it), one entry per file with
// its path relative to the folder ("Ww_0012", "Sub/Notes.Txt"), one entry
// per subfolder ("Sub/"), and nothing else: no manifest, the data version
// lives in the archive's name. Written by zip_stream_writer.h.
//
// The writer keeps nobody out: other users work on while it reads. It reads
// each job's files together, as one save left them, reading them again when
// a save changed them meanwhile (store/job_files_as_saved.h); a file removed
// meanwhile is left out. A listing made while a save renames files over
// their names can miss them under both names, so each folder is listed once
// more when its files are read, and what only that listing shows is read
// then. What a save gives a name that neither listing showed is looked for
// by its name: the job list; each job it names, by its files' names once
// the one file every save of a job writes is found; each job's settings
// files; and the names the options give (the data root's). Files that writers
// left unfinished (the temporary
// files of crash-safe saves and of archives being written) go into no
// archive. It streams the archive into a temporary file of its own beside it
// (.<name>.~XXXXXXXX.tmp, held while it is written), which takes the
// archive's name only when it is complete and flushed to the disk (the
// folder is flushed after the rename): a failure or a cancel, a failed flush
// too, leaves whatever archive of that name there was before. Such files
// left by a write that was killed are removed by the next write to the same
// place.
//
// The reader treats an archive as outside input. Before anything is written
// it checks every entry: a name that is absolute, has a drive letter or a
// ".." component, a link or other special file, an encrypted entry, more
// entries or more bytes than a folder of jobs can have: the archive is
// refused whole. Extraction then writes only below the folder it is given
// and refuses an entry whose data is longer than its directory says.
// Failures raise ArchiveError with a sentence for the user.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "shared/kv_error.h"

struct zip;

namespace kv {

class ArchiveError : public KvError {
 public:
  using KvError::KvError;
};

// The archive file itself could not be created (no such folder, no right).
class ArchiveCreateError : public ArchiveError {
 public:
  using ArchiveError::ArchiveError;
};

// Progress in percent of the whole operation (of the bytes of a restore, of
// the files of a backup, which learns their sizes only as it reads them), and
// a flag that stops it; a stopped operation returns false and leaves nothing
// behind.
struct ArchiveControl {
  std::function<void(double percent)> Progress;
  const std::atomic<bool>* Cancel = nullptr;
};

// What a write leaves out besides the jobs' lock files, and what it cleans up.
using ArchiveFileFilter = std::function<bool(const std::string& fileName)>;
struct ArchiveWriteOptions {
  // A file of this name directly in the folder (an older archive lying
  // there must not end up inside the new one).
  std::string SkipName;
  // Further files to leave out, by file name, at any depth.
  ArchiveFileFilter LeaveOut;
  // Files and subfolders to leave out by their path (a subfolder with all it
  // holds).
  ArchiveFileFilter LeaveOutPath;
  // Archive names (in the archive's folder) that earlier runs of the same
  // backup wrote, whose unfinished files this write removes too; those of
  // the archive's own name always go.
  ArchiveFileFilter EarlierArchiveName;
  // The folder is one folder of jobs (a folder backup): the jobs' lock files
  // and the mark of a swap at its top stay out. A tree of other things (a
  // whole system) says through LeaveOut and LeaveOutPath what stays out.
  bool FolderOfJobs = true;
  // Names of files that a save of the program gives in the folder at this
  // path (the data root's files, say): each is looked up by its name where
  // no listing showed it, as a folder's job list and its jobs' settings
  // files are.
  std::function<std::vector<std::string>(const std::string& folderPath)> NamesSavedIn;
};

// Writes every file and subfolder of folderDirectory into the archive at
// archivePath, except, in a folder of jobs, the jobs' lock files (no data;
// another user's open job holds its lock file with nobody else allowed to
// read it) and the mark of a swap of the folder that is unsettled
// (store/folder_swap_record.h), and what options leave out. A link inside the folder is refused, never
// followed. Returns false when cancelled; archiveBytes, when given, receives the size of the archive written.
//
// Each folder is reached as opened: folderDirectory and the archive's folder
// are opened once, the last part of each with no link followed (the folders
// above are the caller's choice; the archive's folder, the user's choice, is
// opened where its links lead), and the overload below is called.
bool WriteFolderArchive(const std::string& folderDirectory, const std::string& archivePath,
                        const ArchiveWriteOptions& options, const ArchiveControl& control = {},
                        std::int64_t* archiveBytes = nullptr);
// The same for a folder and a destination the caller opened, each named for
// the user by its path: the folder is listed and read through its
// descriptor, and the archive archiveName is made, written and renamed into
// place in destination through its descriptor, never by a path made from
// its name, which another member may have put a link at. Where destination
// no longer stands at its name as the archive is to take its name, the
// archive takes none and ArchiveError, naming the folder, is raised. A
// destination that was not opened raises ArchiveCreateError, telling why.
bool WriteFolderArchive(const OpenedFolder& folder, const OpenedFolder& destination,
                        const std::string& archiveName, const ArchiveWriteOptions& options,
                        const ArchiveControl& control = {}, std::int64_t* archiveBytes = nullptr);
// Test seam: called as a write begins its last look at whether its
// destination still stands at its name, before the archive takes its name.
void SetArchiveLastLookHook(std::function<void()> hook);

// What the reader accepts; far above any folder of jobs, far below what
// would fill a disk by surprise.
struct ArchiveLimits {
  std::int64_t MaxEntries = 200000;
  std::int64_t MaxEntryBytes = std::int64_t{4} << 30;
  std::int64_t MaxTotalBytes = std::int64_t{16} << 30;
};

// The path below the target folder that an entry's stored name gives ("\"
// taken as "/", a trailing "/" dropped), or empty, with the reason in
// problem, when the name could write outside the folder or is no name.
std::string SafeArchiveEntryPath(const std::string& storedName, std::string& problem);

struct ArchiveEntry {
  std::int64_t Index = 0;
  std::string Path;  // SafeArchiveEntryPath of the stored name
  bool IsFolder = false;
  std::int64_t Size = 0;
  std::int64_t ModificationTime = 0;  // seconds since 1970, 0 when unknown
  unsigned UnixPermissions = 0;       // rwx bits of an entry made on Unix, 0 when none
};

// How an extraction treats what is already in the target folder.
struct ExtractOptions {
  // Asked for each file that exists already; false keeps it. Empty: every
  // file is replaced.
  std::function<bool(const ArchiveEntry& entry, const std::string& path)> replaceExisting;
  // Files get the execute bits their entry carries (programs); never more
  // than read, write and execute, and never more than the umask allows.
  bool keepExecuteBits = false;
  // When given, only the entries it accepts are written.
  std::function<bool(const ArchiveEntry& entry)> include;
};

class FolderArchiveReader {
 public:
  // Opens the archive. Raises ArchiveError when it cannot be opened as a zip
  // archive.
  explicit FolderArchiveReader(const std::string& archivePath);
  ~FolderArchiveReader();
  FolderArchiveReader(const FolderArchiveReader&) = delete;
  FolderArchiveReader& operator=(const FolderArchiveReader&) = delete;

  // Checks the archive's directory: the consistency of the zip structure
  // and every entry as above. Raises ArchiveError. Test and ExtractInto
  // check it first when nobody did.
  void CheckEntries(const ArchiveLimits& limits = {});
  const std::vector<ArchiveEntry>& Entries() const { return entries_; }

  // Reads every entry to its end, checking its data against its checksum
  // and size; nothing is written. Returns false when cancelled.
  bool Test(const ArchiveControl& control = {});
  // Writes every entry below targetFolder (which must exist), replacing
  // files of the same name. Returns false when cancelled; the caller then
  // throws away what was written.
  //
  // Other users may write the folder (the system folder, a folder of the
  // data tree), so everything is written through the folder as it was
  // opened: each folder on an entry's path is reached from the one before
  // with no link followed (a link or a file where a folder belongs is
  // refused with ArchiveError), made where it is missing. A file whose name
  // is free is made with an exclusive create that follows no link; where
  // anything stands at the name, the file is written under a new name of
  // its own made the same way and then renamed over it, so that a link or
  // a file another member puts there is replaced, never written through.
  // Before each entry and before each rename it asks whether the folder
  // still stands at its name; once it does not, it raises
  // KvFolderMovedError and writes nothing more.
  bool ExtractInto(const std::string& targetFolder, const ArchiveControl& control = {});
  bool ExtractInto(const std::string& targetFolder, const ArchiveControl& control,
                   const ExtractOptions& options);
  bool ExtractInto(const OpenedFolder& target, const ArchiveControl& control, const ExtractOptions& options);

 private:
  // Reads the entry's data in pieces, handing each to sink.
  void ReadEntry(const ArchiveEntry& entry, const std::function<void(const char*, std::size_t)>& sink,
                 const ArchiveControl& control, std::int64_t& bytesDone, bool& cancelled);

  // One file entry written into folder (reached beneath target) under
  // name; false when cancelled.
  bool PlaceEntry(const ArchiveEntry& entry, int folder, const std::string& name, const std::string& shown,
                  const OpenedFolder& target, const ArchiveControl& control, const ExtractOptions& options,
                  std::int64_t& done);

  std::string path_;
  zip* archive_ = nullptr;
  std::vector<ArchiveEntry> entries_;
  std::int64_t totalBytes_ = 0;
  bool checked_ = false;
};

}  // namespace kv
