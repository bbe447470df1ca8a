#pragma once
// Operations on files and folders by name: sizes and dates, copies (also
// between two open files), verified deletes and renames, folders, the parent
// of a path, unique names and file-name clean-up. Paths use "/". The
// retrying routines follow the rule of retrying_file_ops.h; the destructive
// ones check afterwards that the name is really gone or really there, and
// treat a file that another open holds as a failure to retry (the system
// would otherwise delete or rename a file under another user's feet).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/file_polling.h"
#include "files/file_variable.h"
#include "platform/posix_io.h"

namespace kv {

class OpenedFolder;

// A file (not a folder) of that name; links are followed. A look that fails
// raises (file_polling.h).
NameLook FileExists(const std::string& name);

// Size in bytes, -1 when no file or folder of that name exists. A look that
// fails follows the rule of file_polling.h.
std::int64_t FileSizeByName(const std::string& name);

// The packed date of a file's last write (date in the high 16 bits, time in
// the low 16, two-second steps, local time); -1 means no date.
std::int32_t FileAgeWithRetries(const std::string& name);
// Returns 0, or the errno of the last failed attempt.
int SetFileAgeWithRetries(const std::string& name, std::int32_t packedDate);
std::int32_t PackedFileDate(int year, int month, int day, int hour, int minute, int second);

// Copies the whole source into the destination (created, or emptied), both
// opened with nothing shared; the destination gets the current time.
void CopyFileByStreams(const std::string& source, const std::string& destination);
void CopyFileWithRetries(const std::string& source, const std::string& destination);
// Appends the source's bytes from the offset to its end to the end of the
// existing destination; no retry.
void AppendFileTail(const std::string& source, std::int32_t offset, const std::string& destination);

// Copies between two open untyped files at their positions (record size 1 for
// CopyBlockBetweenFiles and CopyRestOfFileBytes, 2 for ...Words, 4 for ...Longs).
void CopyBlockBetweenFiles(FileVariable& source, FileVariable& destination, std::int64_t count);
void CopyRestOfFileBytes(FileVariable& source, FileVariable& destination);
void CopyRestOfFileWords(FileVariable& source, FileVariable& destination);
void CopyRestOfFileLongs(FileVariable& source, FileVariable& destination);

// Deletes the file and makes sure it is gone; raises KvInOutError after the
// last failed attempt, or at the first when the failure cannot pass (no
// permission, a folder of that name).
void DeleteFileVerified(const std::string& name, bool clearReadOnly);
// DeleteFileVerified when the file exists; every failure is swallowed.
void DeleteFileIfPresent(const std::string& name, bool clearReadOnly);
// Deletes every file (not folder) of the folder whose name matches the mask
// ("*" and "?", case ignored; "*.*" matches every name). The folder may be
// empty (the current folder) or end with "/".
void DeleteFilesByMask(const std::string& folder, const std::string& mask);
// The same in an open folder (shownName, shownFolder: the names errors
// give): the name is deleted there, whatever stands at the folder's name
// now; a link at the name goes itself, never what it leads to. beforeDelete,
// called just before each delete, raises to stop it: what it raised reaches
// the caller as it was, never as a failed deletion.
void DeleteFileVerifiedAt(int folderFd, const std::string& name, const std::string& shownName,
                          const std::function<void()>& beforeDelete = {});
void DeleteFilesByMaskAt(int folderFd, const std::string& shownFolder, const std::string& mask);
// Deletes the folder with everything in it. Links inside are removed, never
// followed; a link given as the folder is removed itself. "/" and "" are refused.
// The current folder of the process is never changed.
void DeleteFolderTree(const std::string& folder);
// The same for the entry name of a folder opened at parentFd (shownPath: its
// path, for messages): a link there goes itself.
void DeleteFolderTreeAt(int parentFd, const std::string& name, const std::string& shownPath);
// Deletes everything in the folder but the entry named kept (none when
// empty): the folder itself stays.
void DeleteFolderContents(const std::string& folder, const std::string& kept = {});
// The same in a folder as opened (shownFolder names it in messages), every
// entry reached through its descriptor: a link in it goes itself.
void DeleteFolderContentsAt(int folderFd, const std::string& shownFolder, const std::string& kept = {});

// Renames a file; an existing target is never replaced: with
// deleteExistingTarget it is deleted first, otherwise the rename fails at once.
// On a file system with neither rename flags nor hard links a file can be
// renamed safely only where the caller keeps other writers out (others); the
// failure otherwise says what the file system lacks, at once.
void RenameFileWithRetries(const std::string& oldName, const std::string& newName, bool deleteExistingTarget,
                           posix::OtherWriters others = posix::OtherWriters::MayMakeTheName);

// Creates one folder (its parent must exist) and makes sure it is seen; an
// existing folder cannot be created.
void CreateDirectoryVerified(const std::string& folder);
// Creates the folder and every missing folder above it.
void ForceDirectoriesWithRetries(const std::string& folder);
// Removes an empty folder and makes sure it is gone.
void RemoveDirectoryVerified(const std::string& folder);
// Removes the folder when it is empty, in one attempt and without waiting,
// for a clean-up on the window's thread whose leftover does no harm. A folder
// that is not empty, or not there, stays as it is; any other failure raises,
// naming the folder.
void RemoveFolderIfEmptyAtOnce(const std::string& folder);
void ChangeDirectoryWithRetries(const std::string& folder);
// The same for a folder as a run opened it, through its descriptor: what
// its name leads to by then counts for nothing.
void ChangeDirectoryIntoOpenedFolder(const OpenedFolder& folder);
// A folder of that name (never the empty name); links are followed.
NameLook FolderExists(const std::string& folder);
// True for an empty argument, a folder without entries, or a missing folder.
// A folder that cannot be listed is never taken for empty: the failure is
// raised (after the retries of one that can pass), naming the folder.
bool FolderIsEmpty(const std::string& folder);
// "/data/jobs/" gives "/data"; "/data" gives "/"; "/" and "data" have no parent.
void SplitParentFolder(const std::string& path, std::string& parent, bool& noParent);

// The hour, minute, second, millisecond div 100 and millisecond mod 10 of the
// time of day, run together without leading zeros (9:05:07.045 gives 95705).
std::string TimeOfDayDigits();
std::string TimeOfDayDigitsFor(int hour, int minute, int second, int millisecond);

// Unique names made of TimeOfDayDigits. The name is reserved atomically: when
// the routine returns, the folder (or an empty file) exists and nobody else
// got the same name. When the digits are taken, "_" and a number follow them.
std::string UniqueSubfolderPath(const std::string& parent);
std::string UniqueFilePath(const std::string& folder, const std::string& extension);
// The same names for a caller that makes the item itself (in a folder it
// opened, say): make gets each name in turn and returns 0 once it made the
// item, EEXIST to go on to the next name, or another errno, which raises
// failureText with it. The name made.
std::string MakeUniquelyNamed(const std::string& extension,
                              const std::function<int(const std::string&)>& make,
                              const std::string& failureText);

// The text made usable as a file name: trimmed of blanks and control
// characters, , < > | " \ / : * ? replaced by "_", cut to 230 characters in
// long-name mode, a leading "." made "_", and an empty result made "_".
std::string SanitizeFileName(const std::string& text, bool longNames = true);

// "*" and "?" in the mask, case ignored; a mask ending in ".*" also matches
// names without a dot.
bool MatchesFileMask(const std::string& name, const std::string& mask);

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // a link to a folder is not a folder here
  bool isLink = false;
};
// The entries of a folder other than "." and ".."; a failure that can pass
// is tried again under the retry rule, and raises KvInOutError naming the
// folder when it cannot be read.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);
// The same for an open folder, named shownFolder in the error.
std::vector<FolderEntry> ListFolderEntriesAt(int folderFd, const std::string& shownFolder);

// Test seam: the time of day the name routines use.
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
class ScopedTimeOfDaySource {
 public:
  explicit ScopedTimeOfDaySource(std::function<TimeOfDay()> source);
  ~ScopedTimeOfDaySource();
  ScopedTimeOfDaySource(const ScopedTimeOfDaySource&) = delete;
  ScopedTimeOfDaySource& operator=(const ScopedTimeOfDaySource&) = delete;
};

}  // namespace kv
