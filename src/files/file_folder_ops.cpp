/*
 * Copies, deletes, renames, creates and lists files and folders through POSIX calls, waiting out
 * failures that can pass. Most operations run their system call inside a retry loop and raise a
 * KvError whose text names the file or folder. Verified deletions fill in a Removal with looks and
 * calls, and RemoveVerified drives it until the entry is seen to be gone. Deleting a tree goes
 * down through open folder descriptors, files before subfolders, each level closed before it is
 * removed. Unique names come from the time of day, read from a replaceable source that is shared
 * under a mutex.
 */
#include "files/file_folder_ops.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

// Limits both the buffer and the chunk size in StreamFileTail. The two must stay equal there, or a
// chunk could be larger than the buffer it is read into.
constexpr std::size_t kStreamBuffer = 1048576;
// Counted in records, not bytes: the buffers are this many times the record size of the source
// file.
constexpr std::int64_t kBlockRecords = 5000;
constexpr unsigned kOwnerWrite = 0200;
// Names formed again after the digits of the time of day were taken.
constexpr int kUniqueNameTries = 10000;

// Raises error with its message replaced by text and its details, as the
// retry rule does after its last attempt.
[[noreturn]] void RaiseWithDetails(int error, const std::string& text) {
  // The error is raised and caught here so that the details are appended while it is being
  // handled. The bare throw sends on the same object, so the errno stays and only the message
  // changes.
  try {
    RaiseErrno(error);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(text));
    throw;
  }
}

// An empty folder gives the bare name, which is then relative to the current directory. "/" and
// "a" give "/a", not "//a".
std::string JoinName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Takes off one slash at most and leaves "/" whole: "a/" becomes "a", but "a//" becomes "a/".
std::string DropTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One entry to be removed, by path or relative to an open folder.
struct Removal {
  // The callbacks capture the locals of the function that fills them in by reference, so a Removal
  // must not outlive that function.
  std::function<bool()> exists;
  std::function<int()> attempt;  // 0 or an errno
  // May be left unset; then a failed attempt goes straight to the retry rule.
  std::function<bool()> clearReadOnly;
  // Which of the two texts is raised is decided by a new look after the last failure, not by the
  // error code.
  std::string stillThereText;
  std::string missingText;
};

// Deletes (or removes) and verifies: the attempt counts as done when it
// succeeded or the entry that was there has gone meanwhile. Only a failure
// that can pass (a holder, the share) is tried again.
void RemoveVerified(const Removal& removal) {
  // Looked up before the first attempt. Without it, an entry that was never there could not be
  // told from one that another process removed during the attempts: the first is an error, the
  // second counts as done.
  const bool existed = removal.exists();
  // Kept outside the lambda so that it lasts through all attempts; permissions are changed at most
  // once per removal.
  bool clearingTried = false;
  try {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      int error = removal.attempt();
      // A read-only file is made writable once, and tried again at once.
      if (error != 0 && removal.clearReadOnly && !std::exchange(clearingTried, true) &&
          removal.clearReadOnly())
        error = removal.attempt();
      // If another user deletes the file first, the attempt may give ENOENT although the aim is
      // reached; the second look turns that into success.
      if (error == 0 || (existed && !removal.exists())) return;
      RaiseErrno(error);
    });
  } catch (const KvError& e) {
    // The text follows what is at the name now, while the code stays that of the failure that
    // ended the attempts.
    throw KvInOutError(removal.exists() ? removal.stillThereText : removal.missingText, e.ErrorCode());
  }
  // A call that succeeded is not taken as proof: the name has to disappear as well. No errno is
  // left from a successful call, so EEXIST is reported for a name that stays.
  if (!PollUntil([&] { return !removal.exists(); })) throw KvInOutError(removal.stillThereText, EEXIST);
}

// Adds the owner's write bit and keeps the others: 0444 becomes 0644. False means that nothing was
// changed, and the caller then keeps its first error.
bool AddOwnerWrite(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  if (look.Absent()) return false;
  return posix::ChangeMode(name, look.Status().mode | kOwnerWrite).Ok();
}

std::string DeleteStillThereText(const std::string& name) {
  return "Could not delete the file " + name + ", and it has been verified that it does still exist.";
}
std::string DeleteMissingText(const std::string& name) {
  return "Could not delete the file " + name + " as it does not exist.";
}
std::string RemoveStillThereText(const std::string& folder) {
  return "Could not remove the directory " + folder + ", and it has been verified that it does still exist.";
}
std::string RemoveMissingText(const std::string& folder) {
  return "Could not remove the directory " + folder + " as it does not exist.";
}

// The kind has to fit as well: a folder at a name where a file is looked for counts as not found,
// and the reverse. A removal is therefore also finished when something of the other kind has taken
// the name.
NameLook EntryPresentAt(int folderFd, const std::string& name, const std::string& shownName, bool folder) {
  const NameLook look = LookUpNameAt(folderFd, name, shownName);
  return look.Present() && look.IsFolder() == folder ? look : NameLook::NotFound();
}

// Each attempt asks for holders first, then runs beforeDelete, then unlinks. The check in
// beforeDelete comes last so that as little time as possible lies between it and the unlink.
void DeleteEntryVerifiedAt(int folderFd, const std::string& name, const std::string& shownName,
                           const std::function<void()>& beforeDelete = {}) {
  Removal removal;
  // A stop that beforeDelete raised (the file at the name is no longer the
  // one meant) is no failure of the deletion: it reaches the caller as raised.
  std::exception_ptr stopped;
  removal.exists = [&] { return EntryPresentAt(folderFd, name, shownName, false).Present(); };
  removal.attempt = [&] {
    // Cleared for each attempt, so a stop from an earlier attempt cannot hide the failure that
    // ended the last one.
    stopped = nullptr;
    // POSIX lets an open file be unlinked, so the system call alone would not notice a holder. The
    // holder's error is returned like an errno of the unlink and falls under the same retry rule.
    if (int error = HolderError(folderFd, name, shownName)) return error;
    if (beforeDelete) {
      try {
        beforeDelete();
      } catch (...) {
        // Remembered because RemoveVerified replaces a KvError with its own deletion text; the
        // original is needed again after that.
        stopped = std::current_exception();
        throw;
      }
    }
    return posix::UnlinkAt(folderFd, name, false).error;
  };
  removal.stillThereText = DeleteStillThereText(shownName);
  removal.missingText = DeleteMissingText(shownName);
  try {
    RemoveVerified(removal);
  } catch (const KvError&) {
    // Set only when the last attempt ended in beforeDelete. The caller then gets that exception
    // with its own message and code.
    if (stopped) std::rethrow_exception(stopped);
    throw;
  }
}

// The system removes only an empty folder, so the contents must have gone before. Unlike the
// deletion of a file, there is no check for holders here.
void RemoveDirectoryVerifiedAt(int folderFd, const std::string& name, const std::string& shownName) {
  Removal removal;
  removal.exists = [&] { return EntryPresentAt(folderFd, name, shownName, true).Present(); };
  removal.attempt = [&] { return posix::UnlinkAt(folderFd, name, true).error; };
  removal.stillThereText = RemoveStillThereText(shownName);
  removal.missingText = RemoveMissingText(shownName);
  RemoveVerified(removal);
}

// Returns an open descriptor that the caller must close. A link at the last part of the name makes
// the open fail instead of leading to another folder.
int OpenFolderNoFollow(int parentFd, const std::string& name, const std::string& shownName) {
  int fd = -1;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + shownName + "."; },
      [&] {
        // Only a place: the listing opens it readable for itself.
        const unsigned flags = posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow;
        // With a negative parentFd the name is opened as a path of its own; otherwise it is looked
        // up inside the open parent, whatever the parent is called by now.
        posix::Result opened = parentFd < 0 ? posix::Open(name, flags) : posix::OpenAt(parentFd, name, flags);
        if (!opened.Ok()) RaiseErrno(opened.error);
        fd = static_cast<int>(opened.value);
      });
  return fd;
}

// Empties an open folder but for the entry named kept (none when empty): its
// files first, then each subfolder in depth. Everything is reached through
// the folder's descriptor, so a link is only ever removed, never followed,
// and nothing outside the folder is touched.
void EmptyFolderAt(int folderFd, const std::string& shownFolder, const std::string& kept = {}) {
  // The listing is complete before the first deletion, and both passes work from it. An entry
  // added later is not seen; where the folder itself is to go next, its removal then fails because
  // it is not empty.
  std::vector<posix::DirectoryEntry> entries;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + shownFolder + "."; },
      [&] {
        if (posix::Result r = posix::ListDirectoryOfDescriptor(folderFd, entries); !r.Ok())
          RaiseErrno(r.error);
      });
  for (const auto& entry : entries) {
    ProcessPendingMessages();
    // Links are not of type Directory, so they go in this pass as plain entries.
    if (entry.type == posix::FileType::Directory || (!kept.empty() && entry.name == kept)) continue;
    DeleteEntryVerifiedAt(folderFd, entry.name, JoinName(shownFolder, entry.name));
  }
  for (const auto& entry : entries) {
    ProcessPendingMessages();
    if (entry.type != posix::FileType::Directory || (!kept.empty() && entry.name == kept)) continue;
    const std::string shown = JoinName(shownFolder, entry.name);
    {
      // The child is held open only inside this block and is closed before its name is removed
      // below. During the descent one descriptor stays open for each level.
      const int childFd = OpenFolderNoFollow(folderFd, entry.name, shown);
      const ScopeExit closer([childFd] { posix::Close(childFd); });
      // The kept name is not passed on: it protects an entry of the top folder only, not one of
      // the same name deeper down.
      EmptyFolderAt(childFd, shown);
    }
    RemoveDirectoryVerifiedAt(folderFd, entry.name, shown);
  }
}

// One look, for a caller inside the retry loop.
bool IsFolderNow(const std::string& name) { return LookUpNameOnce(name, true).IsFolder(); }

// Creates each missing folder of the path in turn; a failed creation or look
// raises its errno.
void ForceDirectories(const std::string& folder) {
  const std::string path = DropTrailingSlash(folder);
  if (path.empty()) RaiseErrno(EINVAL);
  // Saves the walk when the whole path is already there.
  if (IsFolderNow(path)) return;
  // The search starts at 1 so that the leading slash of an absolute path is not taken as a prefix
  // of its own. "/a/b/c" gives "/a", "/a/b" and, when no slash is left, "/a/b/c".
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
    if (!prefix.empty() && !IsFolderNow(prefix)) {
      posix::Result made = posix::MakeDirectory(prefix);
      // Another process may create the folder between the look and the call. EEXIST is accepted
      // only if a folder is there now; a file at that name still raises.
      if (!made.Ok() && !(made.error == EEXIST && IsFolderNow(prefix))) RaiseErrno(made.error);
    }
    if (slash == std::string::npos) return;
  }
}

std::mutex timeSourceMutex;
// Hands out a reference to the one shared source, so the caller must hold timeSourceMutex while
// using it.
std::function<TimeOfDay()>& TimeSource() {
  static std::function<TimeOfDay()> source;
  return source;
}

TimeOfDay CurrentTimeOfDay() {
  {
    std::lock_guard lock(timeSourceMutex);
    // The source runs with the mutex held. It must not ask for the time of day here or create a
    // ScopedTimeOfDaySource, since std::mutex cannot be locked again by the same thread.
    if (TimeSource()) return TimeSource()();
  }
  const posix::LocalTime now = posix::LocalTimeNow();
  return {now.hour, now.minute, now.second, now.millisecond};
}

// Forms names in the folder until `reserve` succeeds (MakeUniquelyNamed).
std::string ReserveUniqueName(const std::string& folder, const std::string& extension,
                              const std::function<int(const std::string&)>& reserve,
                              const std::string& failureText) {
  // MakeUniquelyNamed works with bare names. The folder is joined on once for each call of reserve
  // and once more for the path returned.
  return JoinName(
      folder,
      MakeUniquelyNamed(
          extension, [&](const std::string& name) { return reserve(JoinName(folder, name)); }, failureText));
}

// Takes an unsigned char so that bytes from 128 up, as in UTF-8 names, are not negative and do not
// pass as blanks.
bool IsTrimmed(unsigned char c) { return c <= 32; }

// Folds A to Z only, independent of the locale; letters outside ASCII have to match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Works on bytes, so "?" stands for one byte. Name "abcab" against mask "*ab": "ab" matches at
// once, but "c" is left over, so the star takes in more until the last "ab" fits.
bool WildcardMatch(const char* name, const char* mask) {
  // Iterative match with back-tracking to the last "*".
  const char* starMask = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*mask == '*') {
      // The star first stands for nothing. Both places are remembered so that it can be widened
      // later; an earlier star never needs to be tried again.
      starMask = ++mask;
      starName = name;
    } else if (*mask == '?' || (*mask && LowerAscii(*mask) == LowerAscii(*name))) {
      ++mask;
      ++name;
    } else if (starMask) {
      mask = starMask;
      // Lets the last star take in one more character and starts again with the mask behind it.
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  // The name is used up, so whatever is left of the mask must have been stars: "ab" does not match
  // "abc" but does match "ab*".
  return *mask == '\0';
}

}  // namespace

NameLook FileExists(const std::string& name) { return FileNamePresent(name); }

// Gives -1 for a missing name and 0 for a folder, so 0 does not tell an empty file from a folder.
std::int64_t FileSizeByName(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  if (look.Absent()) return -1;
  return look.IsFolder() ? 0 : look.Status().size;
}

// Packs from the top: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute, 5
// of half seconds. 2024-03-15 10:30:44 gives date 22639 and time 21462, together 1483690966. From
// 2044 on the top bit is set and the result is negative, so callers must compare with -1 and not
// test for below zero.
std::int32_t PackedFileDate(int year, int month, int day, int hour, int minute, int second) {
  // The day is checked against 31 whatever the month. No valid date packs to -1, since that would
  // need month 15.
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return -1;
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) | (month << 5) | day;
  // Seconds are halved to fit 5 bits, so an odd second is rounded down: 45 is stored as 22 and
  // read back as 44.
  const std::uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
  return static_cast<std::int32_t>((date << 16) | time);
}

std::int32_t FileAgeWithRetries(const std::string& name) {
  NameLook look = NameLook::NotFound();
  try {
    // A file missing for a moment (another user saving it) is waited for.
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      look = LookUpNameOnce(name, true);
      // A folder at the name is treated like a missing file.
      if (look.Absent() || look.IsFolder()) RaiseErrno(ENOENT);
    });
  } catch (const KvError& e) {
    // Only a file still missing at the end becomes -1; other failures go on to the caller.
    if (e.ErrorCode() != ENOENT) throw;
    return -1;
  }
  posix::LocalTime local;
  if (!posix::LocalTimeOf(look.Status().modifiedSeconds, local)) return -1;
  return PackedFileDate(local.year, local.month, local.day, local.hour, local.minute, local.second);
}

// Undoes PackedFileDate and reports failure by returning an errno instead of raising.
int SetFileAgeWithRetries(const std::string& name, std::int32_t packedDate) {
  // Unsigned, so that the shifts bring in zeros for dates from 2044 on, which are negative as
  // signed values.
  const std::uint32_t packed = static_cast<std::uint32_t>(packedDate);
  posix::LocalTime local;
  local.year = static_cast<int>((packed >> 25) & 0x7F) + 1980;
  local.month = static_cast<int>((packed >> 21) & 0x0F);
  local.day = static_cast<int>((packed >> 16) & 0x1F);
  local.hour = static_cast<int>((packed >> 11) & 0x1F);
  local.minute = static_cast<int>((packed >> 5) & 0x3F);
  local.second = static_cast<int>(packed & 0x1F) * 2;
  std::int64_t seconds = 0;
  // Packing the fields again serves as their range check, because the bit fields can hold more
  // than a date allows: month 0 or 15, or 31 half seconds, which is second 62.
  if (packedDate == -1 ||
      PackedFileDate(local.year, local.month, local.day, local.hour, local.minute, local.second) == -1 ||
      !posix::SecondsOfLocalTime(local, seconds))
    return EINVAL;
  try {
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      if (posix::Result r = posix::SetModificationTime(name, seconds); !r.Ok()) RaiseErrno(r.error);
    });
  } catch (const KvError& e) {
    return e.ErrorCode();
  }
  return 0;
}

namespace {

// Streams the source from byte `start` to its end onto the end of the
// destination (created or emptied first when asked), both held with nobody
// else allowed; both are closed on every path.
void StreamFileTail(const std::string& source, std::int64_t start, const std::string& destination,
                    bool createDestination) {
  // Both variables exist before the try, so the handler can close them however far the opening
  // got.
  FileVariable in(FileKind::Untyped);
  FileVariable out(FileKind::Untyped);
  try {
    AssignFile(in, source);
    // A record size of 1 makes the seeks, sizes and counts below plain bytes.
    OpenFileWithSharing(in, FileAccess::Read, FileSharing::DenyBoth, false, false, 1);
    Seek(in, start);
    AssignFile(out, destination);
    OpenFileWithSharing(out, FileAccess::ReadWrite, FileSharing::DenyBoth, createDestination,
                        createDestination, 1);
    // A newly created or emptied file has size 0, so this one seek serves both copying and
    // appending.
    Seek(out, FileSize(out));
    // No larger than what is streamed: most job files are a few bytes.
    const std::int64_t length = FileSize(in) - start;
    // If start lies beyond the end, length is negative: the buffer is empty and the loop does not
    // run.
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, kStreamBuffer)));
    // 2500000 bytes go as two chunks of 1048576 and one of 402848.
    for (std::int64_t remaining = length; remaining > 0;) {
      const std::int64_t chunk = std::min<std::int64_t>(remaining, kStreamBuffer);
      BlockReadExactly(in, buffer.data(), chunk);
      // A write that takes fewer bytes than given without raising is reported as a full disk.
      if (BlockWrite(out, buffer.data(), chunk) < chunk) RaiseErrno(ENOSPC);
      remaining -= chunk;
    }
    // Closed inside the try, so that an error on closing the destination fails the copy. The
    // source was only read, and errors on closing it are ignored.
    CloseFile(out);
  } catch (...) {
    CloseFileIgnoringErrors(out);
    CloseFileIgnoringErrors(in);
    throw;
  }
  CloseFileIgnoringErrors(in);
}

}  // namespace

void CopyFileByStreams(const std::string& source, const std::string& destination) {
  StreamFileTail(source, 0, destination, true);
}

// Each attempt starts from byte 0 with the destination emptied again, so the rest of a broken
// attempt does not end up in the result. After the last failure a partly written destination is
// left as it is.
void CopyFileWithRetries(const std::string& source, const std::string& destination) {
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs,
      [&] { return "An error occurred while attempting to copy " + source + " to " + destination + "."; },
      [&] { CopyFileByStreams(source, destination); });
}

// A negative offset counts as 0. There is no retry loop here: a second run would append behind
// whatever the first had already written.
void AppendFileTail(const std::string& source, std::int32_t offset, const std::string& destination) {
  StreamFileTail(source, std::max<std::int64_t>(offset, 0), destination, false);
}

// The count is in records: 12000 are moved as 5000, 5000 and 2000. The buffer is sized by the
// source's records, so both files need the same record size. A count of zero or less copies
// nothing.
void CopyBlockBetweenFiles(FileVariable& source, FileVariable& destination, std::int64_t count) {
  std::vector<char> buffer(static_cast<std::size_t>(kBlockRecords) * source.RecordSize());
  while (count > 0) {
    const std::int64_t block = std::min(count, kBlockRecords);
    BlockReadWithRetries(source, buffer.data(), block);
    BlockWriteWithRetries(destination, buffer.data(), block);
    count -= block;
  }
}

namespace {

void CopyRestOfFile(FileVariable& source, FileVariable& destination) {
  std::vector<char> buffer(static_cast<std::size_t>(kBlockRecords) * source.RecordSize());
  while (!EndOfFile(source)) {
    // May give fewer records than asked for; just the number read is written.
    const std::int64_t got = BlockRead(source, buffer.data(), kBlockRecords);
    // Only a part of a record is left: nothing more to copy.
    if (got == 0) break;
    BlockWriteWithRetries(destination, buffer.data(), got);
  }
}

}  // namespace

// This and the next two functions share one body: the record size comes from the source variable,
// not from the function chosen.
void CopyRestOfFileBytes(FileVariable& source, FileVariable& destination) {
  CopyRestOfFile(source, destination);
}
void CopyRestOfFileWords(FileVariable& source, FileVariable& destination) {
  CopyRestOfFile(source, destination);
}
void CopyRestOfFileLongs(FileVariable& source, FileVariable& destination) {
  CopyRestOfFile(source, destination);
}

// Raises when the file was not there to begin with; DeleteFileIfPresent is the form that accepts a
// missing file.
void DeleteFileVerified(const std::string& name, bool clearReadOnly) {
  Removal removal;
  removal.exists = [&] { return FileNamePresent(name).Present(); };
  removal.attempt = [&] {
    // The -1 stands for no open folder: the name is taken as a path.
    if (int error = HolderError(-1, name, name)) return error;
    return posix::Unlink(name).error;
  };
  if (clearReadOnly) removal.clearReadOnly = [&] { return AddOwnerWrite(name); };
  removal.stillThereText = DeleteStillThereText(name);
  removal.missingText = DeleteMissingText(name);
  RemoveVerified(removal);
}

// Swallows every failure, including that of the look, so the caller does not learn whether the
// file is gone.
void DeleteFileIfPresent(const std::string& name, bool clearReadOnly) {
  try {
    if (FileNamePresent(name).Present()) DeleteFileVerified(name, clearReadOnly);
  } catch (...) {
  }
}

void DeleteFilesByMask(const std::string& folder, const std::string& mask) {
  // Only the listing needs "."; JoinName leaves the entry names bare for an empty folder.
  const std::string listed = folder.empty() ? std::string(".") : folder;
  std::vector<posix::DirectoryEntry> entries;
  if (posix::Result r = posix::ListDirectory(listed, entries); !r.Ok()) {
    // A missing folder holds no files to delete, so this is not an error.
    if (r.error == ENOENT) return;
    RaiseErrno(r.error);
  }
  for (const auto& entry : entries) {
    ProcessPendingMessages();
    if (entry.type == posix::FileType::Directory || !MatchesFileMask(entry.name, mask)) continue;
    // The first file that cannot be deleted raises and leaves the remaining ones in place.
    DeleteFileVerified(JoinName(folder, entry.name), true);
  }
}

void DeleteFileVerifiedAt(int folderFd, const std::string& name, const std::string& shownName,
                          const std::function<void()>& beforeDelete) {
  DeleteEntryVerifiedAt(folderFd, name, shownName, beforeDelete);
}

// Differs from the form by path in that read-only files are not made writable first.
void DeleteFilesByMaskAt(int folderFd, const std::string& shownFolder, const std::string& mask) {
  for (const FolderEntry& entry : ListFolderEntriesAt(folderFd, shownFolder)) {
    ProcessPendingMessages();
    if (entry.isFolder || !MatchesFileMask(entry.name, mask)) continue;
    DeleteEntryVerifiedAt(folderFd, entry.name, JoinName(shownFolder, entry.name));
  }
}

void DeleteFolderTree(const std::string& folder) {
  const std::string path = DropTrailingSlash(folder);
  const std::size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Refused before anything is opened. "a//" is caught too: one slash is dropped, and the part
  // after the last slash is empty.
  if (path.empty() || path == "/" || last == "." || last == ".." || last.empty())
    throw KvInOutError("Could not remove the directory " + (folder.empty() ? std::string("\"\"") : folder) +
                           ": this folder is never deleted as a whole.",
                       EPERM);
  // The folder is emptied and removed from the folder that holds it, as
  // opened once: whatever another user renames or links at the names
  // meanwhile, what goes is what was opened, and only from there.
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  int parentFd = -1;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + parent + "."; },
      [&] {
        // Links in the parent path are followed; only the last part of the path is opened without
        // following.
        const posix::Result opened = posix::Open(parent, posix::kOpenPathOnly | posix::kOpenDirectory);
        if (!opened.Ok()) RaiseErrno(opened.error);
        parentFd = static_cast<int>(opened.value);
      });
  // Set up only after the open succeeded, so there is a valid descriptor to close.
  const ScopeExit parentCloser([parentFd] { posix::Close(parentFd); });
  DeleteFolderTreeAt(parentFd, last, path);
}

void DeleteFolderTreeAt(int parentFd, const std::string& last, const std::string& path) {
  int fd = -1;
  try {
    fd = OpenFolderNoFollow(parentFd, last, path);
  } catch (const KvError& e) {
    // Not a folder to enter: a link goes itself, what it points to stays.
    if (e.ErrorCode() != ENOTDIR && e.ErrorCode() != ELOOP) throw;
    // A plain file may give ENOTDIR as well, so the type of the entry decides: only a link is
    // deleted here, otherwise the failure of the open is raised again.
    if (LookUpNameAt(parentFd, last, path).Status().type != posix::FileType::Link) throw;
    DeleteEntryVerifiedAt(parentFd, last, path);
    return;
  }
  {
    // The inner block closes the folder before its name is removed from the parent.
    const ScopeExit closer([fd] { posix::Close(fd); });
    EmptyFolderAt(fd, path);
  }
  RemoveDirectoryVerifiedAt(parentFd, last, path);
}

void DeleteFolderContentsAt(int folderFd, const std::string& shownFolder, const std::string& kept) {
  EmptyFolderAt(folderFd, shownFolder, kept);
}

void DeleteFolderContents(const std::string& folder, const std::string& kept) {
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (!kept.empty() && entry.name == kept) continue;
    const std::string path = folder + "/" + entry.name;
    if (entry.isFolder)
      DeleteFolderTree(path);
    else
      DeleteFileVerified(path, true);
  }
}

void RenameFileWithRetries(const std::string& oldName, const std::string& newName, bool deleteExistingTarget,
                           posix::OtherWriters others) {
  const std::string text = "The file " + oldName + " could not be renamed to " + newName + ".";
  // The first look takes in an entry of any kind, the second only a file. A folder at the new name
  // is therefore never deleted here, even with deleteExistingTarget.
  if (EntryNamePresent(newName).Present()) {
    if (!deleteExistingTarget) RaiseWithDetails(EEXIST, text);
    if (FileNamePresent(newName).Present()) DeleteFileVerified(newName, true);
  }
  // Set inside the loop but raised after it: the lambda returns normally, which ends the retries
  // at once.
  bool unsupported = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return text; },
      [&] {
        // A probe that fails raises, naming the file: nothing is moved.
        if (OtherOpensHoldFile(oldName).Held()) RaiseErrno(SharingViolationError());
        // Another process may take the new name after the deletion above. The rename then fails
        // instead of replacing that file.
        posix::Result r = posix::RenameNoReplace(oldName, newName, others);
        // Waiting does not give the file system what it lacks.
        unsupported = r.error == ENOTSUP;
        if (!r.Ok() && !unsupported) RaiseErrno(r.error);
      });
  if (unsupported) {
    try {
      throw KvInOutError(
          "The file system there has neither renames that never replace a file nor hard links, so a "
          "file is renamed there only while nobody else can write",
          ENOTSUP);
    } catch (KvError& e) {
      // Same pattern as RaiseWithDetails, used directly because this error carries a message of
      // its own that would be lost with a bare errno.
      e.SetMessage(AppendExceptionDetails(text));
      throw;
    }
  }
  // The rename counts as done only when the new name can be seen.
  if (!PollUntil([&] { return EntryNamePresent(newName).Present(); })) throw KvInOutError(text, ENOENT);
}

void CreateDirectoryVerified(const std::string& folder) {
  // Read once, so that creating and looking use the same pauses.
  const RetryPolicy policy = CurrentRetryPolicy();
  RetryFileOperation(
      policy.shortPauseMs, [&] { return "Could not create the following directory: \r\n" + folder; },
      [&] {
        // A folder that already exists is a failure here, unlike in ForceDirectories.
        if (posix::Result r = posix::MakeDirectory(folder); !r.Ok()) RaiseErrno(r.error);
      });
  try {
    // A folder just made may not be visible at once, so the look has retries of its own and a
    // separate text when they run out.
    RetryWhileFailureCanPass(policy.shortPauseMs, [&] {
      if (!IsFolderNow(folder)) RaiseErrno(ENOENT);
    });
  } catch (const KvError& e) {
    if (e.ErrorCode() != ENOENT) throw;
    throw KvInOutError(
        "Folder " + folder + " was successfully created, but for some reason it now cannot be detected.",
        ENOENT);
  }
}

void ForceDirectoriesWithRetries(const std::string& folder) {
  try {
    // Each attempt walks the path from the front and skips the folders that are there by now, so a
    // failure halfway costs nothing already created.
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] { ForceDirectories(folder); });
  } catch (const KvError& e) {
    throw KvInOutError("Could not create the directory " + folder, e.ErrorCode());
  }
}

void RemoveDirectoryVerified(const std::string& folder) {
  Removal removal;
  removal.exists = [&] { return FolderNamePresent(folder).Present(); };
  removal.attempt = [&] { return posix::RemoveDirectory(folder).error; };
  removal.stillThereText = RemoveStillThereText(folder);
  removal.missingText = RemoveMissingText(folder);
  RemoveVerified(removal);
}

void RemoveFolderIfEmptyAtOnce(const std::string& folder) {
  const posix::Result r = posix::RemoveDirectory(folder);
  // POSIX allows either ENOTEMPTY or EEXIST for a folder that still has entries. That and a folder
  // already absent are accepted; anything else raises after this single attempt.
  if (r.Ok() || r.error == ENOTEMPTY || r.error == EEXIST || LookTakesAsAbsent(ClassifyCallFailure(r.error)))
    return;
  RaiseWithDetails(r.error, "Could not remove the directory " + folder + ".");
}

// The current directory belongs to the whole process, so this changes what relative names mean in
// all threads.
void ChangeDirectoryWithRetries(const std::string& folder) {
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + folder + "."; },
      [&] {
        if (posix::Result r = posix::ChangeDirectory(folder); !r.Ok()) RaiseErrno(r.error);
      });
}

void ChangeDirectoryIntoOpenedFolder(const OpenedFolder& folder) {
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + folder.Path() + "."; },
      [&] {
        // An opening that failed earlier is raised from its stored error; it is not tried again
        // here. A failure for a move is shown as ENOENT.
        if (!folder.Opened()) RaiseErrno(folder.OpenFailedForMove() ? ENOENT : folder.OpenError());
        // Goes by the descriptor, so it enters the folder that was opened, even if its path now
        // leads elsewhere.
        if (posix::Result r = posix::ChangeDirectoryOfDescriptor(folder.Descriptor()); !r.Ok())
          RaiseErrno(r.error);
      });
}

// An empty name is no folder here, whereas ListFolderEntries takes it as the current directory.
NameLook FolderExists(const std::string& folder) {
  return folder.empty() ? NameLook::NotFound() : FolderNamePresent(folder);
}

// True also for an empty name and for a folder that is absent, so true does not prove that the
// folder exists.
bool FolderIsEmpty(const std::string& folder) {
  if (folder.empty()) return true;
  std::vector<posix::DirectoryEntry> entries;
  bool absent = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "Could not switch into the following directory: \r\n" + folder + "."; },
      [&] {
        const posix::Result r = posix::ListDirectory(folder, entries);
        // Noted instead of raised, so an absent folder is not waited for.
        absent = !r.Ok() && LookTakesAsAbsent(ClassifyCallFailure(r.error));
        if (!r.Ok() && !absent) RaiseErrno(r.error);
      });
  return absent || entries.empty();
}

void SplitParentFolder(const std::string& path, std::string& parent, bool& noParent) {
  const std::string trimmed = DropTrailingSlash(path);
  // The result when there is no parent: "name" and "/" come back as they are with noParent true.
  // Otherwise "/a/b/" gives "/a", and "/a" gives "/".
  parent = trimmed;
  noParent = true;
  if (trimmed == "/") return;
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return;
  parent = slash == 0 ? std::string("/") : trimmed.substr(0, slash);
  noParent = false;
}

// No part is padded, and the tens of the milliseconds are left out: 9:05:07.042 gives "95702".
// Different times can give the same digits (1:11 and 11:1 both start with "111"), so the digits
// alone do not make a name unique.
std::string TimeOfDayDigitsFor(int hour, int minute, int second, int millisecond) {
  return std::to_string(hour) + std::to_string(minute) + std::to_string(second) +
         std::to_string(millisecond / 100) + std::to_string(millisecond % 10);
}

std::string TimeOfDayDigits() {
  const TimeOfDay now = CurrentTimeOfDay();
  return TimeOfDayDigitsFor(now.hour, now.minute, now.second, now.millisecond);
}

// The make callback must create the entry in one step and return 0, EEXIST when the name is taken,
// or another errno. Uniqueness rests on that call, not on the clock.
std::string MakeUniquelyNamed(const std::string& extension,
                              const std::function<int(const std::string&)>& make,
                              const std::string& failureText) {
  // The same digits twice get a counter appended instead of a busy wait for
  // the clock.
  std::string lastDigits;
  int counter = 0;
  int error = EEXIST;
  for (int tries = 0; tries < kUniqueNameTries; ++tries) {
    const std::string digits = TimeOfDayDigits();
    if (digits == lastDigits) {
      // While the clock stands still the names run "95702", "95702_1", "95702_2"; new digits start
      // again without a counter.
      ++counter;
    } else {
      lastDigits = digits;
      counter = 0;
    }
    const std::string name = (counter == 0 ? digits : digits + "_" + std::to_string(counter)) + extension;
    error = make(name);
    if (error == 0) return name;
    // Another name does not help against, say, a missing folder, so only a taken name leads to a
    // further try.
    if (error != EEXIST) break;
  }
  RaiseWithDetails(error, failureText);
}

// The folder exists when its path is returned: creating it is what reserves the name.
std::string UniqueSubfolderPath(const std::string& parent) {
  return ReserveUniqueName(
      parent, "", [](const std::string& path) { return posix::MakeDirectory(path).error; },
      "Could not create the following directory: \r\n" + parent);
}

std::string UniqueFilePath(const std::string& folder, const std::string& extension) {
  return ReserveUniqueName(
      folder, extension,
      [](const std::string& path) {
        // Create together with exclusive fails with EEXIST if the name is taken, so two callers
        // cannot get the same file. The empty file stays behind as the reservation and is closed
        // at once.
        posix::Result made = posix::Open(path, posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate |
                                                   posix::kOpenExclusive | posix::kOpenNoFollow);
        if (!made.Ok()) return made.error;
        posix::Close(static_cast<int>(made.value));
        return 0;
      },
      "The following file could not be opened with Rewrite: \r\n" + JoinName(folder, "*" + extension));
}

// Turns any text into a single path part, as slashes are replaced too: " a:b?.txt " becomes
// "a_b_.txt".
std::string SanitizeFileName(const std::string& text, bool longNames) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsTrimmed(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && IsTrimmed(static_cast<unsigned char>(text[last - 1]))) --last;
  std::string result = text.substr(first, last - first);
  if (result.empty()) return "_";
  static const std::string kUnusable = ",<>|\"\\/:*?";
  for (char& c : result) {
    // Control characters inside a name are as unusable as the ten signs
    // (a NUL would silently cut the path short).
    if (kUnusable.find(c) != std::string::npos || static_cast<unsigned char>(c) < 32) c = '_';
  }
  // The limit counts bytes, not characters, and applies only with longNames.
  if (longNames && result.size() > 230) result.resize(230);
  // The empty case returned earlier, so there is a first character. Replacing a leading dot also
  // keeps the result from being "." or "..".
  if (result[0] == '.') result[0] = '_';
  return result;
}

bool MatchesFileMask(const std::string& name, const std::string& mask) {
  // "readme" fails here against "read*.*" for want of a dot, and then matches "read*" below.
  if (WildcardMatch(name.c_str(), mask.c_str())) return true;
  // "Name.*" also finds "Name" and every name without an extension.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return WildcardMatch(name.c_str(), mask.substr(0, mask.size() - 2).c_str());
  return false;
}

namespace {

// One call on the folder under the retry rule; a failure raises naming the
// folder. A folder that is missing now is not waited for.
void OnFolderWithRetries(const std::string& folder, const std::function<posix::Result()>& call) {
  // The filter given as last argument lets only failures classed as passing be tried again. The
  // error raised at the end keeps the errno as its code.
  try {
    RetryWhileFailureCanPass(
        &RetryPolicy::shortPauseMs,
        [&] {
          if (const posix::Result r = call(); !r.Ok()) RaiseErrno(r.error);
        },
        [](const KvError& e) { return ClassifyCallFailure(e.ErrorCode()) == CallFailure::Passing; });
  } catch (const KvError& e) {
    throw KvInOutError("The folder " + folder + " could not be read: " + posix::ErrorText(e.ErrorCode()),
                       e.ErrorCode());
  }
}

void ListWithRetries(const std::string& folder, std::vector<posix::DirectoryEntry>& entries) {
  OnFolderWithRetries(folder, [&] { return posix::ListDirectory(folder, entries); });
}

// Moves the names out of the entries, so the vector passed in is spent afterwards. A link is
// marked as a link and not as a folder, even if it points to one.
std::vector<FolderEntry> FolderEntriesOf(std::vector<posix::DirectoryEntry>& entries) {
  std::vector<FolderEntry> result;
  result.reserve(entries.size());
  for (auto& entry : entries)
    result.push_back({std::move(entry.name), entry.type == posix::FileType::Directory,
                      entry.type == posix::FileType::Link});
  return result;
}

}  // namespace

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
  std::vector<posix::DirectoryEntry> entries;
  ListWithRetries(folder.empty() ? std::string(".") : folder, entries);
  return FolderEntriesOf(entries);
}

// The descriptor decides what is listed; shownFolder is used only in the error text.
std::vector<FolderEntry> ListFolderEntriesAt(int folderFd, const std::string& shownFolder) {
  std::vector<posix::DirectoryEntry> entries;
  OnFolderWithRetries(shownFolder, [&] { return posix::ListDirectoryOfDescriptor(folderFd, entries); });
  return FolderEntriesOf(entries);
}

// Replaces the clock for the whole process. The function is kept until the destructor runs, so
// whatever it captures by reference must live at least as long as this object.
ScopedTimeOfDaySource::ScopedTimeOfDaySource(std::function<TimeOfDay()> source) {
  std::lock_guard lock(timeSourceMutex);
  TimeSource() = std::move(source);
}

ScopedTimeOfDaySource::~ScopedTimeOfDaySource() {
  std::lock_guard lock(timeSourceMutex);
  // Goes back to the system clock, not to a source that was set before this one.
  TimeSource() = nullptr;
}

}  // namespace kv
