#pragma once
// Crash-safe saves of a whole file: the new content is written under a
// temporary name in the same folder, flushed to the disk, and renamed over the
// old file. A crash or a full disk at any moment leaves either the old file
// or the new one, never a half. The caller keeps other users out meanwhile
// (the job lock for a job's files); a target that another open holds makes
// the rename wait and retry like every other file operation. A rename counts
// as done only when the name is seen to hold the new file (same device,
// inode and size): a rename a network drive acknowledged but did not carry
// out is tried again, then raised.
//
// The temporary name of a save of <folder>/<name> is <folder>/.<name>.~XXXXXXXX.tmp
// (eight lower-case hex digits). A save holds its temporary file from its
// creation until the file has its name, so one that no open holds is what a
// crash or a failure left behind: RemoveAbandonedTemporaryFiles removes such
// files at any time, whatever the caller holds.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_variable.h"
#include "hold/hold_deadline.h"
#include "platform/posix_io.h"

namespace kv {

// Whether a save flushes its folder (the rename's entry) to the disk itself,
// or the caller does it once after a batch of saves to the same folder.
enum class FolderFlush { Now, ByCaller };

// Writes bytes as the whole new content of name. With FolderFlush::ByCaller
// the new file is on the disk but its name is sure to be only once the caller
// has called FlushFolderOf. A fence (hold_deadline.h) is passed before the
// file is written and again, as a rename that cannot be undone, before it
// takes its name: where it raises, the temporary file goes and name is
// untouched.
void SaveFileAtomically(const std::string& name, std::string_view bytes, FolderFlush flush = FolderFlush::Now,
                        const HoldFence& fence = {});

// Saves each (name, bytes) as SaveFileAtomically with FolderFlush::ByCaller,
// but writes all of them before the first is flushed: the disk then takes
// their data together instead of one flush after another. Each file is still
// flushed once, before it takes its name. On a failure the files that took
// their names keep them and the others are as they were. A fence is passed
// before each file is written and before each takes its name; where it
// raises, the temporary files not yet named go.
void SaveFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files,
                         const HoldFence& fence = {});

// Flushes the folder of name to the disk: the renames and removals of names
// in it done so far survive a power failure. A folder that cannot be flushed
// (some network file systems) is not an error.
void FlushFolderOf(const std::string& name);

// A new name for a temporary file that is to become name, in its folder:
// "<folder>/.<name>.~XXXXXXXX.tmp" with a random tag, so that a crash leaves
// no file that looks like the finished one.
std::string TemporaryFileNameFor(const std::string& name);

// For a folder entry that is the temporary file of a save, the name of the
// file it was to replace (in the same folder); otherwise empty.
std::optional<std::string> SavedNameOfTemporaryFile(std::string_view entry);

// Removes the file unless an open holds it, taking it with nobody else
// allowed first; true when it was removed. Where the file system refuses to
// delete an open file (EBUSY), our own hold is let go first and the delete
// is refused only for another's. A file that cannot be taken or removed
// stays (for the next time); nothing is raised.
bool RemoveFileNobodyHolds(const std::string& path);

// Removes from folder the temporary files of saves that no open holds: those
// of every file, or with belongs only those whose saved file's name (in the
// same folder) it accepts. A folder that cannot be listed is left as it is.
// True when none that belongs is left (false too where the folder could not
// be listed).
bool RemoveAbandonedTemporaryFiles(const std::string& folder,
                                   const std::function<bool(const std::string& savedName)>& belongs = {});

// Whether name (not followed if a link) holds that very file: a regular file
// of its device, inode and size, as a rename of it leaves it. A missing name
// or another file gives false; a failure to look raises KvInOutError.
bool NameHoldsFile(const std::string& name, const posix::FileStatus& file);
// After a rename of file to name: raises KvInOutError (EIO) unless name holds it.
void ConfirmRenamed(const std::string& name, const posix::FileStatus& file);

// For writers that write records or lines through the file layer: File() is
// the temporary file, open for writing with nobody else allowed (an untyped
// file of the given record size, or a text file). Commit() puts it in place
// of name; without Commit() the temporary file is removed and name is untouched.
class AtomicFileReplacement {
 public:
  AtomicFileReplacement(std::string name, FileKind kind, std::uint32_t recordSize = 1);
  ~AtomicFileReplacement();
  AtomicFileReplacement(const AtomicFileReplacement&) = delete;
  AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

  FileVariable& File() { return file_; }
  const std::string& TemporaryName() const { return temporaryName_; }
  // Flushes and closes the temporary file, keeps the old file's permissions,
  // and renames it over name. Where the file system refuses to rename an open
  // file (EBUSY), it is closed first; a clean-up that takes it meanwhile
  // fails the save cleanly (name keeps its old content). Raises KvInOutError (after the retries) when it
  // cannot; name then holds its old content (or, when the rename was done but
  // could never be seen to be, the new one: never a half).
  void Commit(FolderFlush flush = FolderFlush::Now);
  // For a file that is itself the lock on what it holds (a list that users
  // change in turn): held holds the file `name` with nobody else allowed, or
  // is closed when nobody has it open. The temporary file, still held, takes
  // the name; then held lets the old file go and holds the new one instead,
  // open for reading and writing after its content. Another user never finds
  // the name free in between, except where the file system refuses to rename
  // an open file or over one (EBUSY): there both are closed for the rename
  // and the name is held again right after. Raises as Commit() does.
  void CommitKeepingHold(FileVariable& held);

 private:
  void FlushToDisk();
  std::string RenameFailureText() const;
  // Renames the closed temporary file over name; false when a clean-up took
  // the temporary file first.
  bool RenameClosedTemporary();
  [[noreturn]] void RaiseTemporaryTaken() const;

  std::string name_;
  std::string temporaryName_;
  FileVariable file_;
  posix::FileStatus written_;  // the temporary file once flushed
  bool committed_ = false;
};

}  // namespace kv
