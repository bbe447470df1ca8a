#include "store/job_lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/posix_io.h"
#include "shared/atomic_file_save.h"
#include "shared/kv_error.h"
#include "shared/opened_folder.h"
#include "shared/retrying_file_ops.h"
#include "shared/save_in_opened_folder.h"
#include "shared/share_locks.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// A list of 9999 names of a few dozen bytes is well under a megabyte; a
// file far larger than any list can be is damaged, and is not read into memory.
constexpr std::int64_t kLargestReadableList = 64 * 1024 * 1024;

// Writes of the list that a crash or a failure cut short left their
// temporary files beside it. Whoever holds the list may clear them: no
// writer of the list is at work meanwhile, and one that is (a writer that
// never held the list holds its own temporary file) keeps its file. They
// are deleted through the list's folder as opened (opened says how; none:
// it could not be opened so), and only where the list at its name there is
// the very file held: another member may have renamed the folder away and
// put a link, or a folder of theirs, at its name, and nothing is deleted
// where that leads. Nothing is raised: what is not cleared stays for later.
using FolderOpener = std::function<std::shared_ptr<const OpenedFolder>()>;

void RemoveAbandonedListTemporaries(const FileVariable& held, const std::string& path,
                                    const FolderOpener& opened) {
  const std::size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::shared_ptr<const OpenedFolder> folder;
  try {
    folder = opened();
  } catch (const KvError&) {
    return;
  }
  if (!folder || !folder->Opened()) return;
  posix::FileStatus list;
  posix::FileStatus atName;
  if (!posix::StatusOfDescriptor(held.Handle(), list).Ok() ||
      !posix::StatusAt(folder->Descriptor(), leaf, false, atName).Ok() || atName.device != list.device ||
      atName.inode != list.inode)
    return;
  RemoveAbandonedSavesInFolderAt(folder->Descriptor(), folder->Path(), leaf);
}

// The folder at path (a path through a folder's descriptor, or one the user
// chose: the data root), opened with no link followed at its name.
FolderOpener FolderAt(const std::string& path) {
  return [path] { return std::make_shared<const OpenedFolder>(path); };
}

// The list's folder of path by its own name: the folder above opened so.
std::string FolderOfList(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int ReadListFile(FileVariable& file, const std::string& path, bool keepOpen, std::vector<std::string>& names,
                 int& usedCount, int& freeCount, const FolderOpener& folderOfList) {
  const int code =
      keepOpen ? OpenFileExclusively(path, 1, false, false, file) : OpenFileForSharedReading(path, 1, file);
  if (code != kFileOpenDone) return code;
  std::string bytes;
  try {
    // Another user's save of the list may shorten it while we read (where
    // our hold does not reach them): the read is then made again.
    if (!ReadWholeOpenFile(file, bytes, kLargestReadableList)) {
      CloseFileIgnoringErrors(file);
      return kFileOpenError;
    }
    if (!keepOpen) CloseFileWithRetries(file);
  } catch (...) {
    // Nothing stays held after a failure, not even for a keepOpen caller.
    CloseFileIgnoringErrors(file);
    throw;
  }
  names = DecodeListSlotNames(bytes, usedCount, freeCount);
  if (keepOpen) RemoveAbandonedListTemporaries(file, path, folderOfList);
  return kFileOpenDone;
}

// The new list goes to a temporary file that takes the list's name whole,
// so a failure or a crash part way leaves the old list, never a torn one in
// which names have slid into other slots. The list stays held throughout:
// the writer lets the old file go only once the new one, held, has its name.
int WriteListFile(FileVariable& file, const std::string& path, const std::vector<std::string>& names,
                  bool alreadyOpen, bool closeAfter) {
  std::string bytes;
  std::unique_ptr<AtomicFileReplacement> replacement;
  try {
    bytes = EncodeListSlotNames(names);
    // Without a hold, the write is an exclusive create: nobody else may have
    // the list open.
    if (!alreadyOpen && !WaitUntilNobodyHasFileOpen(path)) return kFileOpenInUse;
    try {
      replacement = std::make_unique<AtomicFileReplacement>(path, FileKind::Untyped, 1);
    } catch (const KvError&) {
      if (!alreadyOpen) return kFileOpenError;
      throw;
    }
    BlockWriteWithRetries(replacement->File(), bytes.data(), static_cast<std::int64_t>(bytes.size()));
    replacement->CommitKeepingHold(file);
    if (closeAfter) CloseFileWithRetries(file);
  } catch (...) {
    if (closeAfter) CloseFileIgnoringErrors(file);
    throw;
  }
  return kFileOpenDone;
}

// Shell sort over every element, free slots included, as the lists have
// always been ordered for display.
template <typename Record>
void SortByName(std::vector<Record>& records) {
  const int count = static_cast<int>(records.size());
  for (int gap = count - 1; gap >= 1; gap /= 2) {
    for (int i = 1; i <= count - gap; ++i) {
      for (int j = i; j >= 1; j -= gap) {
        Record& first = records[static_cast<std::size_t>(j - 1)];
        Record& second = records[static_cast<std::size_t>(j - 1 + gap)];
        if (CompareStringsNaturally(first.Name, second.Name, false) <= 0) break;
        std::swap(first, second);
      }
    }
  }
}

int ReadJobList(FileVariable& file, const std::string& listPath, TJobList& jobs, int& usedCount,
                int& freeCount, bool keepOpen, const FolderOpener& folderOfList) {
  std::vector<std::string> names;
  const int code = ReadListFile(file, listPath, keepOpen, names, usedCount, freeCount, folderOfList);
  if (code != kFileOpenDone) return code;
  jobs.assign(kListSlotCount, TJob{});
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    TJob& job = jobs[static_cast<std::size_t>(slot - 1)];
    job.Name = std::move(names[static_cast<std::size_t>(slot - 1)]);
    job.Index = slot;
    job.FilenameSuffix = GetJobFileSuffix(slot);
  }
  return kFileOpenDone;
}

}  // namespace

std::vector<std::string> DecodeListSlotNames(std::string_view bytes, int& usedCount, int& freeCount) {
  std::vector<std::string> names(kListSlotCount);
  usedCount = 0;
  freeCount = 0;
  std::size_t pos = 0;
  for (int slot = 0; slot < kListSlotCount; ++slot) {
    const std::size_t end = bytes.find(static_cast<char>(kListEntryEnd), pos);
    if (end == std::string_view::npos || end == pos) {
      ++freeCount;
    } else {
      names[static_cast<std::size_t>(slot)] = std::string(bytes.substr(pos, end - pos));
      ++usedCount;
    }
    if (end != std::string_view::npos) pos = end + 1;
  }
  return names;
}

bool ListNameIsStorable(std::string_view name) {
  return name.find(static_cast<char>(kListEntryEnd)) == std::string_view::npos;
}

std::string EncodeListSlotNames(const std::vector<std::string>& names) {
  std::string bytes;
  std::size_t total = kListSlotCount;
  for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(kListSlotCount); ++i)
    total += names[i].size();
  bytes.reserve(total);
  for (int slot = 0; slot < kListSlotCount; ++slot) {
    if (static_cast<std::size_t>(slot) < names.size()) {
      const std::string& name = names[static_cast<std::size_t>(slot)];
      if (!ListNameIsStorable(name))
        throw KvError("The name in slot " + std::to_string(slot + 1) +
                      " holds a character that a folder or job list cannot store.");
      bytes += name;
    }
    bytes += static_cast<char>(kListEntryEnd);
  }
  return bytes;
}

int ReadFolderList(FileVariable& file, const std::string& dataRoot, TFolderList& folders, int& usedCount,
                   int& freeCount, bool keepOpen) {
  std::vector<std::string> names;
  const int code = ReadListFile(file, GetFolderListPath(dataRoot), keepOpen, names, usedCount, freeCount,
                                FolderAt(dataRoot));
  if (code != kFileOpenDone) return code;
  folders.assign(kListSlotCount, TFolder{});
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    TFolder& folder = folders[static_cast<std::size_t>(slot - 1)];
    folder.Name = std::move(names[static_cast<std::size_t>(slot - 1)]);
    folder.Index = slot;
    folder.WorkingDirectory = GetFolderDirectory(dataRoot, slot);
  }
  return kFileOpenDone;
}

int ReadJobDirectory(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                     int& usedCount, int& freeCount, bool keepOpen, const std::string& folderReachedThrough) {
  // By its name, the folder is opened from the data root with no link
  // followed at any name on the way (the folder of folders' or its own).
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  const FolderOpener opened =
      !folderReachedThrough.empty() ? FolderAt(folderReachedThrough) : [dataRoot, folder] {
        const auto below = std::make_shared<const OpenedFolderBelowData>(dataRoot, folder);
        return std::shared_ptr<const OpenedFolder>(below, &below->Folder());
      };
  return ReadJobList(file, GetJobDirectoryPath(dataRoot, folderNumber), jobs, usedCount, freeCount, keepOpen,
                     opened);
}

int ReadJobListAt(FileVariable& file, const std::string& listPath, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen, const std::string& folderReachedThrough) {
  return ReadJobList(file, listPath, jobs, usedCount, freeCount, keepOpen,
                     FolderAt(folderReachedThrough.empty() ? FolderOfList(listPath) : folderReachedThrough));
}

int WriteFolderList(FileVariable& file, const TFolderList& folders, const std::string& dataRoot,
                    bool alreadyOpen, bool closeAfter) {
  std::vector<std::string> names;
  names.reserve(folders.size());
  for (const TFolder& folder : folders) names.push_back(folder.Name);
  return WriteListFile(file, GetFolderListPath(dataRoot), names, alreadyOpen, closeAfter);
}

int WriteJobDirectory(FileVariable& file, const TJobList& jobs, const std::string& dataRoot, int folderNumber,
                      bool alreadyOpen, bool closeAfter) {
  return WriteJobListAt(file, jobs, GetJobDirectoryPath(dataRoot, folderNumber), alreadyOpen, closeAfter);
}

int WriteJobListAt(FileVariable& file, const TJobList& jobs, const std::string& listPath, bool alreadyOpen,
                   bool closeAfter) {
  std::vector<std::string> names;
  names.reserve(jobs.size());
  for (const TJob& job : jobs) names.push_back(job.Name);
  return WriteListFile(file, listPath, names, alreadyOpen, closeAfter);
}

void SortFoldersByName(TFolderList& folders) { SortByName(folders); }

void SortJobsByName(TJobList& jobs) { SortByName(jobs); }

}  // namespace kv
