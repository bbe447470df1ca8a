/*
 * Reads a zip archive, checks its entries and unpacks them beneath a folder. CheckEntries goes
 * through the directory first and refuses the whole archive for one bad name, type or size; Test
 * and ExtractInto run it themselves if it has not succeeded yet. Both then stream entries through
 * ReadEntry, which compares the real length with the stated one and reports progress. Extraction
 * reaches each folder by descriptor, one path component at a time without following links, and
 * PlaceEntry writes the file. Cancelling yields false, while failures are thrown.
 */
#include "maintenance/folder_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

std::string ZipErrorText(zip_t* archive) { return zip_strerror(archive); }

// For a code that has no archive to ask, as when opening fails. The text is copied before
// zip_error_fini releases the error it belongs to.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// A null Cancel means that the caller offers no way to stop.
bool Cancelled(const ArchiveControl& control) { return control.Cancel != nullptr && control.Cancel->load(); }

// Matches "C:" as well as "c:name"; one letter without a colon is an ordinary name.
bool IsDriveLetterName(const std::string& component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

// Turns a stored name into a relative path with single forward slashes, or returns an empty string
// and says why in problem. "jobs\A//./b.txt" becomes "jobs/A/b.txt". A trailing slash is lost
// here, so CheckEntries looks for it in the stored name.
std::string SafeArchiveEntryPath(const std::string& storedName, std::string& problem) {
  problem.clear();
  std::string name = storedName;
  // Done before any test, so that "..\x" is split and refused just like "../x", and a leading
  // backslash counts as an absolute name.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) {
    problem = "an entry without a name";
    return {};
  }
  if (name.front() == '/') {
    problem = "an absolute name: " + storedName;
    return {};
  }
  std::string path;
  std::size_t start = 0;
  // The bound includes the size itself: for "a/" the second round starts at 2, finds an empty
  // component and skips it, and the next start of 3 ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
    if (component == "..") {
      problem = "a name that leads out of the folder: " + storedName;
      return {};
    }
    if (IsDriveLetterName(component) || component.find(':') != std::string::npos) {
      problem = "a name with a drive letter or a colon: " + storedName;
      return {};
    }
    // The cast keeps bytes of 128 and above, as in UTF-8 names, from counting as negative where
    // char is signed.
    if (std::any_of(component.begin(), component.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
      problem = "a name with control characters: " + storedName;
      return {};
    }
    if (!path.empty()) path += '/';
    path += component;
  }
  // Reached by names such as "." or "./", whose components were all skipped.
  if (path.empty()) problem = "an entry without a name: " + storedName;
  return path;
}

// ZIP_CHECKCONS makes libzip apply stricter consistency checks when opening. A failed open leaves
// no handle, so throwing from here leaks nothing.
FolderArchiveReader::FolderArchiveReader(const std::string& archivePath) : path_(archivePath) {
  int errorCode = 0;
  archive_ = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode);
  if (archive_ == nullptr) throw ArchiveError("The archive cannot be read: " + ZipErrorText(errorCode) + ".");
}

// Fills entries_ and totalBytes_ from the directory alone, before any content is unpacked. It can
// be called again, for example with other limits, and then starts afresh.
void FolderArchiveReader::CheckEntries(const ArchiveLimits& limits) {
  entries_.clear();
  totalBytes_ = 0;
  // Stays false if a check throws, so the half-filled list is not used: the next Test or
  // ExtractInto checks again.
  checked_ = false;
  {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || count > limits.MaxEntries)
      throw ArchiveError("The archive holds more entries (" + std::to_string(count) +
                         ") than a folder of jobs can have.");
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      // ZIP_FL_ENC_RAW gives the name as the bytes stored, without conversion. Name and size must
      // both be present, because the later checks rest on them.
      if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
          (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw ArchiveError("An entry of the archive cannot be read: " + ZipErrorText(archive_) + ".");
      const std::string storedName = stat.name;
      std::string problem;
      ArchiveEntry entry;
      entry.Index = i;
      entry.Path = SafeArchiveEntryPath(storedName, problem);
      if (entry.Path.empty()) throw ArchiveError("The archive holds " + problem + ".");
      // The stored name cannot be empty here, since SafeArchiveEntryPath has refused that, so
      // back() is valid.
      entry.IsFolder = storedName.back() == '/' || storedName.back() == '\\';
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      if (zip_file_get_external_attributes(archive_, static_cast<zip_uint64_t>(i), 0, &system, &attributes) ==
              0 &&
          system == ZIP_OPSYS_UNIX) {
        // For entries made on Unix the upper 16 bits hold the file mode: 0x81ED0000 gives 0100755,
        // a regular file with permissions 0755. A type of 0 means that none was recorded, and the
        // entry is accepted.
        const unsigned type = (attributes >> 16) & S_IFMT;
        if (type == S_IFDIR) entry.IsFolder = true;
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
          throw ArchiveError("The archive holds a link or another special file: " + storedName + ".");
        entry.UnixPermissions = (attributes >> 16) & 0777;
      }
      if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        throw ArchiveError("The archive holds an encrypted entry: " + storedName + ".");
      entry.Size = static_cast<std::int64_t>(stat.size);
      // A size too large for a signed 64-bit number turns negative in the cast, which the second
      // test catches.
      if (entry.Size > limits.MaxEntryBytes || entry.Size < 0)
        throw ArchiveError("The archive holds an entry larger than any file of a job folder: " + storedName +
                           ".");
      totalBytes_ += entry.Size;
      // Tested after every entry, so the sum passes the limit by one entry at most before the loop
      // stops.
      if (totalBytes_ > limits.MaxTotalBytes)
        throw ArchiveError("The archive unpacks to more data than a folder of jobs can hold.");
      if ((stat.valid & ZIP_STAT_MTIME) != 0) entry.ModificationTime = static_cast<std::int64_t>(stat.mtime);
      entries_.push_back(std::move(entry));
    }
  }
  checked_ = true;
}

FolderArchiveReader::~FolderArchiveReader() {
  // Closes the archive without writing anything back.
  if (archive_ != nullptr) zip_discard(archive_);
}

// Streams one entry to sink in blocks. bytesDone runs on across entries, which makes the
// percentage one of the whole archive. Cancelling sets the flag and returns normally; a damaged
// entry or an exception from sink is thrown.
void FolderArchiveReader::ReadEntry(const ArchiveEntry& entry,
                                    const std::function<void(const char*, std::size_t)>& sink,
                                    const ArchiveControl& control, std::int64_t& bytesDone, bool& cancelled) {
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(entry.Index), 0);
  if (file == nullptr)
    throw ArchiveError("The entry " + entry.Path + " cannot be read: " + ZipErrorText(archive_) + ".");
  std::int64_t read = 0;
  try {
    char buffer[64 * 1024];
    for (;;) {
      // Looked at before each block, so a request to stop takes effect within 64 KiB of data.
      if (Cancelled(control)) {
        cancelled = true;
        break;
      }
      const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n < 0)
        throw ArchiveError("The entry " + entry.Path + " is damaged: " + zip_file_strerror(file) + ".");
      if (n == 0) break;
      read += n;
      // libzip stops at the size the directory gives; more data than that
      // would mean the entry lies about its size.
      if (read > entry.Size)
        throw ArchiveError("The entry " + entry.Path + " is longer than the archive says.");
      sink(buffer, static_cast<std::size_t>(n));
      bytesDone += n;
      // The test for a total above 0 guards the division. With 50 of 200 bytes done the report is
      // 25.
      if (control.Progress && totalBytes_ > 0)
        control.Progress(100.0 * static_cast<double>(bytesDone) / totalBytes_);
    }
    // After cancelling, a short count is expected and no sign of damage.
    if (!cancelled && read != entry.Size)
      throw ArchiveError("The entry " + entry.Path + " is shorter than the archive says.");
  } catch (...) {
    // Closes the entry before the error travels on; its closing result no longer matters.
    zip_fclose(file);
    throw;
  }
  // Closing can itself report an error of the entry, so its result counts unless the reading was
  // broken off.
  const int closed = zip_fclose(file);
  if (closed != 0 && !cancelled)
    throw ArchiveError("The entry " + entry.Path + " is damaged: " + ZipErrorText(closed) + ".");
}

// Reads every file entry to its end and drops the bytes, which makes libzip unpack and verify
// them. False means cancelled; damage is thrown.
bool FolderArchiveReader::Test(const ArchiveControl& control) {
  if (!checked_) CheckEntries();
  std::int64_t done = 0;
  for (const ArchiveEntry& entry : entries_) {
    if (entry.IsFolder) continue;
    bool cancelled = false;
    ReadEntry(
        entry, [](const char*, std::size_t) {}, control, done, cancelled);
    if (cancelled) return false;
  }
  return true;
}

bool FolderArchiveReader::ExtractInto(const std::string& targetFolder, const ArchiveControl& control) {
  return ExtractInto(targetFolder, control, ExtractOptions{});
}

bool FolderArchiveReader::ExtractInto(const std::string& targetFolder, const ArchiveControl& control,
                                      const ExtractOptions& options) {
  // Opened once and handed on, so the extraction works on this folder itself and not on whatever
  // its path names later.
  const OpenedFolder target(targetFolder);
  if (!target.Opened())
    throw ArchiveError(
        "The folder " + targetFolder +
        " cannot be opened to extract into: it is missing, or is a link, which is not followed.");
  return ExtractInto(target, control, options);
}

namespace {

// Pairs the path shown to the user with the system's text for the error, and keeps the error
// number in the exception.
[[noreturn]] void RaiseCall(const std::string& shown, int error) {
  throw KvInOutError(shown + ": " + posix::ErrorText(error), error);
}

// What stands at a name where the archive needs a folder: a link (which an
// open with no-follow answers like a file) is told as such.
[[noreturn]] void RaiseNoFolderAt(int at, const std::string& part, const std::string& shown) {
  // The failed open does not tell a link from a file, so the name is looked at again to choose the
  // message.
  const NameLook look = LookUpNameAt(at, part, shown);
  if (look.Present() && look.Status().type == posix::FileType::Link)
    throw ArchiveError("The folder holds a link where the archive writes, which is not followed: " + shown);
  throw ArchiveError("The folder holds a file where the archive makes a folder: " + shown);
}

// The folders of one entry's path beneath the target, each reached from the
// one before with no link followed and made where it is missing; the last
// one reached stays open for the entries that follow in it.
class FoldersBeneath {
 public:
  explicit FoldersBeneath(const OpenedFolder& target) : target_(target) {}
  ~FoldersBeneath() { Forget(); }
  FoldersBeneath(const FoldersBeneath&) = delete;
  FoldersBeneath& operator=(const FoldersBeneath&) = delete;

  // The folder at relativePath (empty: the target itself), made when
  // missing, to reach names from. Raises for a link or a file on the way.
  int Reach(const std::string& relativePath) {
    // This descriptor belongs to target and is never closed here. Any other one returned belongs
    // to this object and is valid until Reach is called for a different folder.
    if (relativePath.empty()) return target_.Descriptor();
    // Entries that follow one another in the same folder reuse the open descriptor.
    if (fd_ >= 0 && relativePath == reached_) return fd_;
    // Dropped before the walk, so a failure on the way leaves no descriptor filed under the wrong
    // path.
    Forget();
    int at = target_.Descriptor();
    std::string shown = target_.Path();
    std::size_t start = 0;
    while (start < relativePath.size()) {
      std::size_t end = relativePath.find('/', start);
      if (end == std::string::npos) end = relativePath.size();
      const std::string part = relativePath.substr(start, end - start);
      start = end + 1;
      shown += "/" + part;
      int next = -1;
      try {
        next = OpenOrMake(at, part, shown);
      } catch (...) {
        // Each folder on the way is closed once the next is open or has failed, except the
        // target's own.
        if (at != target_.Descriptor()) posix::Close(at);
        throw;
      }
      if (at != target_.Descriptor()) posix::Close(at);
      at = next;
    }
    fd_ = at;
    reached_ = relativePath;
    return fd_;
  }

 private:
  void Forget() {
    if (fd_ >= 0) posix::Close(fd_);
    fd_ = -1;
    reached_.clear();
  }

  // Tries to open, makes the folder if the name is missing, and opens again. A failure that can
  // pass repeats the whole sequence.
  static int OpenOrMake(int at, const std::string& part, const std::string& shown) {
    int fd = -1;
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      for (int made = 0;; ++made) {
        const posix::Result opened =
            posix::OpenAt(at, part, posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
        if (opened.Ok()) {
          fd = static_cast<int>(opened.value);
          return;
        }
        // With no-follow a link at the name is no folder: it is refused,
        // and so is a file.
        if (opened.error == ELOOP || opened.error == ENOTDIR) RaiseNoFolderAt(at, part, shown);
        // One creation is allowed per try: if the name is missing again after that, the error is
        // raised instead of looping.
        if (opened.error != ENOENT || made > 0) RaiseCall("Could not open directory " + shown, opened.error);
        const posix::Result r = posix::MakeDirectoryAt(at, part);
        // EEXIST means that another process made something at the name in the meantime; the next
        // round opens it, or refuses it if it is no folder.
        if (!r.Ok() && r.error != EEXIST) RaiseCall("Could not create directory " + shown, r.error);
      }
    });
    return fd;
  }

  const OpenedFolder& target_;
  std::string reached_;
  int fd_ = -1;
};

}  // namespace

// Unpacks in the archive's order and returns false when cancelled. Files placed before that stay
// in the folder.
bool FolderArchiveReader::ExtractInto(const OpenedFolder& target, const ArchiveControl& control,
                                      const ExtractOptions& options) {
  if (!checked_) CheckEntries();
  FoldersBeneath folders(target);
  std::int64_t done = 0;
  for (const ArchiveEntry& entry : entries_) {
    if (options.include && !options.include(entry)) {
      // Entries left out still count as done, so that the progress can reach its end.
      done += entry.Size;
      continue;
    }
    // Each entry goes into the folder as it was opened; once another user
    // has moved it away or put something else at its name, nothing more. A
    // look that failed in a way that can pass is tried again.
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] { target.StopUnlessAtItsName(); });
    const std::string shown = target.Path() + "/" + entry.Path;
    if (entry.IsFolder) {
      // Makes the folder even if no file follows in it, so empty folders are kept.
      folders.Reach(entry.Path);
      continue;
    }
    const std::size_t slash = entry.Path.rfind('/');
    // "a/b/c.txt" gives the name c.txt in folder a/b; a name without a slash goes into the target
    // itself.
    const std::string name = slash == std::string::npos ? entry.Path : entry.Path.substr(slash + 1);
    const int folder =
        folders.Reach(slash == std::string::npos ? std::string() : entry.Path.substr(0, slash));
    if (options.replaceExisting) {
      // The callback is asked only where something other than a folder stands at the name. Without
      // a callback an existing file is replaced unasked.
      const NameLook look = LookUpNameAt(folder, name, shown);
      if (look.Present() && !look.IsFolder() && !options.replaceExisting(entry, shown)) {
        done += entry.Size;
        continue;
      }
    }
    bool cancelled = false;
    const std::int64_t doneBefore = done;
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      // A repeated try starts from the count before the entry, so bytes of the failed try are not
      // counted twice.
      done = doneBefore;
      cancelled = !PlaceEntry(entry, folder, name, shown, target, control, options, done);
    });
    if (cancelled) return false;
  }
  return true;
}

// Writes one file entry into the open folder and returns false when cancelled, with done advanced
// by the bytes read. An entry written under its own name is finished after its attributes are set;
// a staged one needs the rename as well.
bool FolderArchiveReader::PlaceEntry(const ArchiveEntry& entry, int folder, const std::string& name,
                                     const std::string& shown, const OpenedFolder& target,
                                     const ArchiveControl& control, const ExtractOptions& options,
                                     std::int64_t& done) {
  // A name nothing stands at is made with an exclusive create that follows
  // no link. Where something stands, the entry is written under a new name
  // of its own, made the same way, and renamed over the name once whole: a
  // link or a file another member put there is replaced, never written
  // through.
  constexpr unsigned kNewFile =
      posix::kOpenWrite | posix::kOpenCreate | posix::kOpenExclusive | posix::kOpenNoFollow;
  std::string staged;
  posix::Result out = LookUpNameAt(folder, name, shown).Absent() ? posix::OpenAt(folder, name, kNewFile, 0666)
                                                                 : posix::Result{-1, EEXIST};
  // EEXIST comes either from the look above or from the exclusive create, when something appeared
  // at the name between the two.
  if (!out.Ok() && out.error == EEXIST) {
    // The new name lies in the same folder, so the rename needs only this one descriptor and stays
    // within one file system.
    staged = FileNameOfPath(TemporaryFileNameFor(name));
    out = posix::OpenAt(folder, staged, kNewFile, 0666);
  }
  // Errors name the file really being written: the folder part of shown, followed by the staged
  // name if there is one.
  const std::string shownWritten = shown.substr(0, shown.rfind('/') + 1) + (staged.empty() ? name : staged);
  if (!out.Ok()) RaiseCall(shownWritten, out.error);
  bool renamed = false;
  // Declared before closeOut, so it runs after it: the file is closed first and then removed. This
  // covers cancelling and every exception up to the rename.
  const ScopeExit dropStaged([&] {
    if (!staged.empty() && !renamed) posix::UnlinkAt(folder, staged, false);
  });
  const int fd = static_cast<int>(out.value);
  const ScopeExit closeOut([&] { posix::Close(fd); });
  bool cancelled = false;
  ReadEntry(
      entry,
      [&](const char* bytes, std::size_t count) {
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        for (std::size_t written = 0; written < count;) {
          const posix::Result put = posix::Write(fd, bytes + written, count - written);
          if (!put.Ok()) RaiseCall(shownWritten, put.error);
          // A write that takes nothing is reported as a full disk, since repeating it could go on
          // without end.
          if (put.value == 0) RaiseCall(shownWritten, ENOSPC);
          written += static_cast<std::size_t>(put.value);
        }
      },
      control, done, cancelled);
  if (cancelled) return false;
  if (options.keepExecuteBits && (entry.UnixPermissions & 0111) != 0) {
    // Execute only where reading is allowed: the new file's read bits
    // already show what the umask lets others do.
    posix::FileStatus status;
    // Shifting the read bits right by two puts them on the execute bits. A file of 0644 and an
    // entry of 0755 give 0755; under a stricter umask 0600 gives 0700. If the status cannot be
    // read, the mode stays as it is.
    if (posix::StatusOfDescriptor(fd, status).Ok())
      posix::ChangeModeOfDescriptor(
          fd, (status.mode | ((status.mode & 0444) >> 2 & entry.UnixPermissions)) & 0777);
  }
  // Set after the last write, because writing would move the time on. A time of 0 or less is not
  // applied, and the file keeps the time of its writing.
  if (entry.ModificationTime > 0) posix::SetModificationTimeOfDescriptor(fd, entry.ModificationTime, 0);
  if (staged.empty()) return true;
  // Reading a large entry can take long, so the target is looked at once more just before the name
  // is replaced.
  target.StopUnlessAtItsName();
  if (const posix::Result r = posix::RenameReplacingAt(folder, staged, name); !r.Ok())
    RaiseCall(shown, r.error);
  // From here the staged name no longer exists, and dropStaged must leave it alone.
  renamed = true;
  return true;
}

}  // namespace kv
