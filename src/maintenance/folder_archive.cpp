#include "maintenance/folder_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

// --- Writing ---

// The whole file, read through the file layer with writers kept out, so the
// archive never holds a file half written by another user.
std::string ReadWholeFileKeepingWritersOut(const std::string& path) {
  FileVariable file(FileKind::Untyped);
  AssignFile(file, path);
  ScopedOpenMode mode(kOpenModeReadDenyWrite);
  ResetWithRetries(file, 1);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(FileSize(file)));
    if (!bytes.empty()) BlockReadWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } catch (...) {
    CloseFileIgnoringErrors(file);
    throw;
  }
  CloseFileWithRetries(file);
  return bytes;
}

struct WriterState {
  const ArchiveControl* control = nullptr;
  std::string firstError;  // what a file source could not do, for the message
};

// A zip source that reads its file only when the archive is written, one
// file in memory at a time.
struct FileSource {
  WriterState* writer = nullptr;
  std::string path;
  std::int64_t modificationTime = 0;
  std::string bytes;
  std::size_t position = 0;
  zip_error_t error;
};

zip_int64_t FileSourceCallback(void* userData, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<FileSource*>(userData);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      try {
        source->bytes = ReadWholeFileKeepingWritersOut(source->path);
        source->position = 0;
        return 0;
      } catch (const std::exception& e) {
        if (source->writer->firstError.empty()) source->writer->firstError = e.what();
        zip_error_set(&source->error, ZIP_ER_READ, EIO);
        return -1;
      }
    case ZIP_SOURCE_READ: {
      const std::size_t count = std::min<std::size_t>(length, source->bytes.size() - source->position);
      std::memcpy(data, source->bytes.data() + source->position, count);
      source->position += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      std::string().swap(source->bytes);
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->mtime = static_cast<time_t>(source->modificationTime);
      stat->valid |= ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

std::string ZipErrorText(zip_t* archive) { return zip_strerror(archive); }

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Job_0012.Lck: a job's lock file holds no data, and another user who has
// the job open holds it with nobody else allowed to read it.
bool IsJobLockFileName(const std::string& name) {
  return name.size() == 12 && name.compare(0, 4, "Job_") == 0 && name.compare(8, 4, ".Lck") == 0;
}

void AddFolderEntries(zip_t* archive, WriterState& writer, const std::string& folder,
                      const std::string& prefix, const std::string& skipName,
                      const ArchiveFileFilter& leaveOut) {
  std::vector<FolderEntry> entries = ListFolderEntries(folder);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    const std::string path = folder + "/" + entry.name;
    const std::string name = prefix + entry.name;
    if (entry.isLink)
      throw ArchiveError("The folder holds a link, which the backup does not follow: " + path);
    if (entry.isFolder) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_GUESS) < 0)
        throw ArchiveError("The folder " + path +
                           " could not be added to the archive: " + ZipErrorText(archive));
      AddFolderEntries(archive, writer, path, name + "/", {}, leaveOut);
      continue;
    }
    if (prefix.empty() && (entry.name == skipName || IsJobLockFileName(entry.name))) continue;
    if (leaveOut && leaveOut(entry.name)) continue;
    posix::FileStatus status;
    auto* state = new FileSource;
    state->writer = &writer;
    state->path = path;
    if (posix::Status(path, false, status).Ok()) state->modificationTime = status.modifiedSeconds;
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function(archive, FileSourceCallback, state);
    if (source == nullptr) {
      zip_error_fini(&state->error);
      delete state;
      throw ArchiveError("The file " + path + " could not be added to the archive: " + ZipErrorText(archive));
    }
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      throw ArchiveError("The file " + path + " could not be added to the archive: " + ZipErrorText(archive));
    }
    // Job files of blanks and zeros pack well; the default level is the
    // balance between size and the time a big folder takes.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    // The file's permission bits go with it, so programs stay runnable.
    if (status.mode != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | (status.mode & 0777)) << 16);
  }
}

void ProgressCallback(zip_t*, double progress, void* userData) {
  const auto* writer = static_cast<WriterState*>(userData);
  if (writer->control->Progress) writer->control->Progress(progress * 100.0);
}

int CancelCallback(zip_t*, void* userData) {
  const auto* writer = static_cast<WriterState*>(userData);
  return writer->control->Cancel != nullptr && writer->control->Cancel->load() ? 1 : 0;
}

bool Cancelled(const ArchiveControl& control) { return control.Cancel != nullptr && control.Cancel->load(); }

// The name the archive is written under until it is on the disk:
// <folder>/.<name>.~XXXXXXXX.tmp beside it, as the crash-safe saves name
// theirs, so that a crash leaves no file that looks like an archive.
std::string ArchiveTemporaryPath(const std::string& archivePath) {
  static thread_local std::mt19937 generator{std::random_device{}()};
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(generator()));
  const std::size_t slash = archivePath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
  return folder + "." + name + ".~" + tag + ".tmp";
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A folder with no entries makes libzip write no file at all; its archive
// is the end record alone, as other zip tools write it.
void WriteEmptyArchive(const std::string& path) {
  static const char kEndRecord[22] = {'P', 'K', 5, 6};
  SaveFileAtomically(path, std::string_view(kEndRecord, sizeof kEndRecord), FolderFlush::ByCaller);
}

// Flushes the archive written at writtenPath to the disk, gives it the name
// archivePath and flushes that folder, so that "backup done" means the
// archive survives a power cut. A failed flush fails the backup: before the
// rename the archive from before is still there; after it (the folder's
// entry) the new archive has its name but may not keep it.
void PutWrittenArchiveInPlace(const std::string& writtenPath, const std::string& archivePath) {
  posix::FileStatus missing;
  if (posix::Result r = posix::Status(writtenPath, false, missing); !r.Ok()) {
    if (r.error != ENOENT)
      throw ArchiveError("The archive " + archivePath +
                         " could not be written: " + posix::ErrorText(r.error));
    WriteEmptyArchive(writtenPath);
  }
  posix::FileStatus written;
  {
    const posix::Result opened = posix::Open(writtenPath, posix::kOpenRead);
    if (!opened.Ok())
      throw ArchiveError("The archive " + archivePath +
                         " could not be flushed to the disk: " + posix::ErrorText(opened.error));
    const int fd = static_cast<int>(opened.value);
    // libzip gives the file the umask's rights, whatever its folder passes on.
    ShareNewItemLikeItsFolder(fd, writtenPath);
    posix::Result flushed = posix::Sync(fd);
    if (flushed.Ok()) flushed = posix::StatusOfDescriptor(fd, written);
    posix::Close(fd);
    if (!flushed.Ok())
      throw ArchiveError("The archive " + archivePath +
                         " could not be flushed to the disk: " + posix::ErrorText(flushed.error));
  }
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The archive " + writtenPath + " could not be renamed to " + archivePath + "."; },
      [&] {
        // An earlier attempt whose check failed may have renamed it already.
        if (NameHoldsFile(archivePath, written)) return;
        if (posix::Result r = posix::RenameReplacing(writtenPath, archivePath); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        ConfirmRenamed(archivePath, written);
      });
  const posix::Result folder =
      posix::Open(FolderOfPath(archivePath), posix::kOpenRead | posix::kOpenDirectory);
  posix::Result flushed = folder;
  if (folder.Ok()) {
    flushed = posix::Sync(static_cast<int>(folder.value));
    posix::Close(static_cast<int>(folder.value));
  }
  // Some file systems cannot flush a folder at all; that is no failure.
  if (!flushed.Ok() && flushed.error != EINVAL && flushed.error != ENOTSUP)
    throw ArchiveError(
        "The archive " + archivePath +
        " was written, but its folder could not be flushed to the disk: " + posix::ErrorText(flushed.error));
}

// --- Reading ---

bool IsDriveLetterName(const std::string& component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

bool WriteFolderArchive(const std::string& folderDirectory, const std::string& archivePath,
                        const std::string& skipName, const ArchiveControl& control,
                        const ArchiveFileFilter& leaveOut) {
  // libzip writes the archive to a temporary file beside the path it is
  // given and renames it there in zip_close, without flushing it to the disk.
  // It is given a name of ours instead; the archive is flushed there before
  // it takes its real name, and the folder is flushed after.
  const std::string writtenPath = ArchiveTemporaryPath(archivePath);
  int errorCode = 0;
  zip_t* archive = zip_open(writtenPath.c_str(), ZIP_CREATE | ZIP_EXCL, &errorCode);
  if (archive == nullptr)
    throw ArchiveCreateError("The archive " + archivePath +
                             " could not be created: " + ZipErrorText(errorCode));
  WriterState writer;
  writer.control = &control;
  try {
    AddFolderEntries(archive, writer, folderDirectory, {}, skipName, leaveOut);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  zip_register_progress_callback_with_state(archive, 0.01, ProgressCallback, nullptr, &writer);
  zip_register_cancel_callback_with_state(archive, CancelCallback, nullptr, &writer);
  if (zip_close(archive) != 0) {
    const bool cancelled = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED;
    std::string text = writer.firstError.empty() ? ZipErrorText(archive) : writer.firstError;
    zip_discard(archive);
    posix::Unlink(writtenPath);
    if (cancelled) return false;
    throw ArchiveError("The archive " + archivePath + " could not be written: " + text);
  }
  try {
    PutWrittenArchiveInPlace(writtenPath, archivePath);
  } catch (...) {
    posix::Unlink(writtenPath);
    throw;
  }
  return true;
}

std::string SafeArchiveEntryPath(const std::string& storedName, std::string& problem) {
  problem.clear();
  std::string name = storedName;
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
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      problem = "a name that leads out of the folder: " + storedName;
      return {};
    }
    if (IsDriveLetterName(component) || component.find(':') != std::string::npos) {
      problem = "a name with a drive letter or a colon: " + storedName;
      return {};
    }
    if (std::any_of(component.begin(), component.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
      problem = "a name with control characters: " + storedName;
      return {};
    }
    if (!path.empty()) path += '/';
    path += component;
  }
  if (path.empty()) problem = "an entry without a name: " + storedName;
  return path;
}

FolderArchiveReader::FolderArchiveReader(const std::string& archivePath) : path_(archivePath) {
  int errorCode = 0;
  archive_ = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode);
  if (archive_ == nullptr) throw ArchiveError("The archive cannot be read: " + ZipErrorText(errorCode) + ".");
}

void FolderArchiveReader::CheckEntries(const ArchiveLimits& limits) {
  entries_.clear();
  totalBytes_ = 0;
  checked_ = false;
  {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || count > limits.MaxEntries)
      throw ArchiveError("The archive holds more entries (" + std::to_string(count) +
                         ") than a folder of jobs can have.");
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
          (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw ArchiveError("An entry of the archive cannot be read: " + ZipErrorText(archive_) + ".");
      const std::string storedName = stat.name;
      std::string problem;
      ArchiveEntry entry;
      entry.Index = i;
      entry.Path = SafeArchiveEntryPath(storedName, problem);
      if (entry.Path.empty()) throw ArchiveError("The archive holds " + problem + ".");
      entry.IsFolder = storedName.back() == '/' || storedName.back() == '\\';
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      if (zip_file_get_external_attributes(archive_, static_cast<zip_uint64_t>(i), 0, &system, &attributes) ==
              0 &&
          system == ZIP_OPSYS_UNIX) {
        const unsigned type = (attributes >> 16) & S_IFMT;
        if (type == S_IFDIR) entry.IsFolder = true;
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
          throw ArchiveError("The archive holds a link or another special file: " + storedName + ".");
        entry.UnixPermissions = (attributes >> 16) & 0777;
      }
      if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        throw ArchiveError("The archive holds an encrypted entry: " + storedName + ".");
      entry.Size = static_cast<std::int64_t>(stat.size);
      if (entry.Size > limits.MaxEntryBytes || entry.Size < 0)
        throw ArchiveError("The archive holds an entry larger than any file of a job folder: " + storedName +
                           ".");
      totalBytes_ += entry.Size;
      if (totalBytes_ > limits.MaxTotalBytes)
        throw ArchiveError("The archive unpacks to more data than a folder of jobs can hold.");
      if ((stat.valid & ZIP_STAT_MTIME) != 0) entry.ModificationTime = static_cast<std::int64_t>(stat.mtime);
      entries_.push_back(std::move(entry));
    }
  }
  checked_ = true;
}

FolderArchiveReader::~FolderArchiveReader() {
  if (archive_ != nullptr) zip_discard(archive_);
}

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
      if (control.Progress && totalBytes_ > 0)
        control.Progress(100.0 * static_cast<double>(bytesDone) / totalBytes_);
    }
    if (!cancelled && read != entry.Size)
      throw ArchiveError("The entry " + entry.Path + " is shorter than the archive says.");
  } catch (...) {
    zip_fclose(file);
    throw;
  }
  const int closed = zip_fclose(file);
  if (closed != 0 && !cancelled)
    throw ArchiveError("The entry " + entry.Path + " is damaged: " + ZipErrorText(closed) + ".");
}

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

namespace {

// Raises when any existing component of relativePath below folder is a link.
void RefuseLinksOnPath(const std::string& folder, const std::string& relativePath) {
  std::string path = folder;
  std::size_t start = 0;
  while (start < relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    path += "/" + relativePath.substr(start, end - start);
    start = end + 1;
    posix::FileStatus status;
    if (!posix::Status(path, false, status).Ok()) return;  // missing from here on
    if (status.type == posix::FileType::Link)
      throw ArchiveError("The folder holds a link where the archive writes, which is not followed: " + path);
  }
}

}  // namespace

bool FolderArchiveReader::ExtractInto(const std::string& targetFolder, const ArchiveControl& control,
                                      const ExtractOptions& options) {
  if (!checked_) CheckEntries();
  std::int64_t done = 0;
  for (const ArchiveEntry& entry : entries_) {
    if (options.include && !options.include(entry)) {
      done += entry.Size;
      continue;
    }
    const std::string path = targetFolder + "/" + entry.Path;
    if (options.refuseLinks) RefuseLinksOnPath(targetFolder, entry.Path);
    if (entry.IsFolder) {
      ForceDirectoriesWithRetries(path);
      continue;
    }
    std::string parent;
    bool noParent = false;
    SplitParentFolder(path, parent, noParent);
    if (!noParent && !FolderExists(parent)) ForceDirectoriesWithRetries(parent);
    if (options.replaceExisting && FileExists(path) && !options.replaceExisting(entry, path)) {
      done += entry.Size;
      continue;
    }
    FileVariable file(FileKind::Untyped);
    AssignFile(file, path);
    RewriteWithRetries(file, 1);
    bool cancelled = false;
    try {
      ReadEntry(
          entry, [&](const char* bytes, std::size_t count) { BlockWriteWithRetries(file, bytes, count); },
          control, done, cancelled);
    } catch (...) {
      CloseFileIgnoringErrors(file);
      throw;
    }
    CloseFileWithRetries(file);
    if (cancelled) return false;
    if (entry.ModificationTime > 0) posix::SetModificationTime(path, entry.ModificationTime);
    if (options.keepExecuteBits && (entry.UnixPermissions & 0111) != 0) {
      posix::FileStatus status;
      // Execute only where reading is allowed: the new file's read bits
      // already show what the umask lets others do.
      if (posix::Status(path, false, status).Ok())
        ::chmod(path.c_str(), (status.mode | ((status.mode & 0444) >> 2 & entry.UnixPermissions)) & 0777);
    }
  }
  return true;
}

}  // namespace kv
