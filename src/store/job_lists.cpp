#include "store/job_lists.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "files/atomic_file_save.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_list_name.h"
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
// are deleted only where the list at its name in the folder is the very file
// held. Nothing is raised: what is not cleared stays for later.
void RemoveAbandonedListTemporaries(const FileVariable& held, const OpenedFolder& folder,
                                    const std::string& leaf) {
  posix::FileStatus list;
  posix::FileStatus atName;
  if (!posix::StatusOfDescriptor(held.Handle(), list).Ok() ||
      !posix::StatusAt(folder.Descriptor(), leaf, false, atName).Ok() || atName.device != list.device ||
      atName.inode != list.inode)
    return;
  RemoveAbandonedSavesInFolderAt(folder.Descriptor(), folder.Path(), leaf);
}

// Whether the list at leaf in the folder is the file held; a look that
// fails raises.
bool FolderHoldsList(const OpenedFolder& folder, const std::string& leaf, const FileVariable& held) {
  posix::FileStatus list;
  if (const posix::Result r = posix::StatusOfDescriptor(held.Handle(), list); !r.Ok())
    throw KvInOutError("Could not look at " + held.Name() + ": " + posix::ErrorText(r.error), r.error);
  const NameLook look = FreshLookUpNameAt(folder.Descriptor(), leaf, folder.Path() + "/" + leaf);
  return look.Present() && look.Status().type == posix::FileType::Regular &&
         look.Status().device == list.device && look.Status().inode == list.inode;
}

// Runs the list's read or write through the folder's descriptor, naming the
// folder by its path, not by the descriptor's, in what it raises.
template <typename Call>
int NamingTheFolder(const OpenedFolder& folder, const Call& call) {
  try {
    return call();
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

int ReadListIn(FileVariable& file, const OpenedFolder& folder, const std::string& leaf, bool keepOpen,
               std::vector<std::string>& names, int& usedCount, int& freeCount) {
  const std::string through = folder.PathThroughIt() + "/" + leaf;
  const std::string shown = folder.Path() + "/" + leaf;
  const int code = NamingTheFolder(folder, [&] {
    const int opened = keepOpen ? OpenFileExclusivelyShown(through, shown, 1, file)
                                : OpenFileForSharedReadingShown(through, shown, 1, file);
    if (opened != kFileOpenDone) return opened;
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
    return kFileOpenDone;
  });
  if (code == kFileOpenDone && keepOpen) RemoveAbandonedListTemporaries(file, folder, leaf);
  return code;
}

// The new list goes to a temporary file that takes the list's name whole,
// so a failure or a crash part way leaves the old list, never a torn one in
// which names have slid into other slots. The list stays held throughout:
// the writer lets the old file go only once the new one, held, has its name.
int WriteListIn(FileVariable& file, const OpenedFolder& folder, const std::string& leaf,
                const std::vector<std::string>& names, bool alreadyOpen, bool closeAfter) {
  const std::string through = folder.PathThroughIt() + "/" + leaf;
  const std::string shown = folder.Path() + "/" + leaf;
  std::string bytes;
  std::unique_ptr<AtomicFileReplacement> replacement;
  try {
    bytes = EncodeListSlotNames(names);
    const int code = NamingTheFolder(folder, [&] {
      // The folder opened now must be the one the list was read and held
      // in: another member may have put a folder of theirs at its name.
      if (alreadyOpen && !FolderHoldsList(folder, leaf, file))
        throw KvFolderMovedError("The list " + shown +
                                 " is no longer the one this run read and holds: another user has moved its "
                                 "folder away or put something else at the folder's name.  Nothing was "
                                 "written.");
      // Without a hold, the write is an exclusive create: nobody else may
      // have the list open.
      if (!alreadyOpen && !WaitUntilNobodyHasFileOpenShown(through, shown)) return kFileOpenInUse;
      try {
        replacement = std::make_unique<AtomicFileReplacement>(through, FileKind::Untyped, 1);
      } catch (const KvError&) {
        if (!alreadyOpen) return kFileOpenError;
        throw;
      }
      BlockWriteWithRetries(replacement->File(), bytes.data(), static_cast<std::int64_t>(bytes.size()));
      // A list that left its folder's name is nobody's list any more: the
      // new one is not put in place where nobody would find it.
      folder.StopUnlessAtItsName();
      replacement->CommitKeepingHold(file);
      return kFileOpenDone;
    });
    if (code != kFileOpenDone) return code;
    ShowOpenFileAs(file, shown);
    if (closeAfter) CloseFileWithRetries(file);
  } catch (...) {
    if (closeAfter) CloseFileIgnoringErrors(file);
    ShowOpenFileAs(file, shown);
    throw;
  }
  return kFileOpenDone;
}

// The data root opened with no link followed at its last name; the folders
// above are the user's choice. Not there: Folder() is not opened and
// Missing() says so. A link or a file at its name raises KvFolderMovedError,
// another failure KvInOutError.
class DataRootOpened {
 public:
  explicit DataRootOpened(const std::string& dataRoot) : root_(dataRoot) {
    if (root_.Opened() || Missing()) return;
    RaiseUnlessOpenedBelowData(root_);
  }
  bool Missing() const { return !root_.Opened() && root_.OpenError() == ENOENT; }
  const OpenedFolder& Folder() const { return root_; }

 private:
  const OpenedFolder root_;
};

// A data folder opened from the data root with no link followed at any
// name on the way. Not there: Folder() is not opened and Missing() says so.
class DataFolderOpened {
 public:
  DataFolderOpened(const std::string& dataRoot, int folderNumber)
      : above_(dataRoot),
        folder_(above_.folders,
                PathBelowFolders(above_.folders, GetFolderDirectory(dataRoot, folderNumber))) {
    if (folder_.Opened() || Missing()) return;
    RaiseUnlessOpenedBelowData(above_.folders);
    RaiseUnlessOpenedBelowData(folder_);
  }
  bool Missing() const { return !folder_.Opened() && folder_.OpenError() == ENOENT; }
  const OpenedFolder& Folder() const { return folder_; }

 private:
  const OpenedFoldersFolder above_;
  const OpenedFolder folder_;
};

std::string FolderListLeaf(const OpenedFolder& dataRoot) {
  return FileNameOfPath(GetFolderListPath(dataRoot.Path()));
}

std::vector<std::string> NamesOf(const auto& records) {
  std::vector<std::string> names;
  names.reserve(records.size());
  for (const auto& record : records) names.push_back(record.Name);
  return names;
}

void FillJobList(std::vector<std::string>& names, TJobList& jobs) {
  jobs.assign(kListSlotCount, TJob{});
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    TJob& job = jobs[static_cast<std::size_t>(slot - 1)];
    job.Name = std::move(names[static_cast<std::size_t>(slot - 1)]);
    job.Index = slot;
    job.FilenameSuffix = GetJobFileSuffix(slot);
  }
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

int ReadFolderListIn(FileVariable& file, const OpenedFolder& dataRoot, TFolderList& folders, int& usedCount,
                     int& freeCount, bool keepOpen) {
  std::vector<std::string> names;
  const int code =
      ReadListIn(file, dataRoot, FolderListLeaf(dataRoot), keepOpen, names, usedCount, freeCount);
  if (code != kFileOpenDone) return code;
  folders.assign(kListSlotCount, TFolder{});
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    TFolder& folder = folders[static_cast<std::size_t>(slot - 1)];
    folder.Name = std::move(names[static_cast<std::size_t>(slot - 1)]);
    folder.Index = slot;
    // Each folder's directory as its name shows it, not through the descriptor.
    folder.WorkingDirectory = GetFolderDirectory(dataRoot.Path(), slot);
  }
  return kFileOpenDone;
}

int ReadFolderList(FileVariable& file, const std::string& dataRoot, TFolderList& folders, int& usedCount,
                   int& freeCount, bool keepOpen) {
  const DataRootOpened root(dataRoot);
  if (root.Missing()) return kFileOpenNotFound;
  return ReadFolderListIn(file, root.Folder(), folders, usedCount, freeCount, keepOpen);
}

int ReadJobListIn(FileVariable& file, const OpenedFolder& dataFolder, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen) {
  std::vector<std::string> names;
  const int code = ReadListIn(file, dataFolder, kJobListName, keepOpen, names, usedCount, freeCount);
  if (code == kFileOpenDone) FillJobList(names, jobs);
  return code;
}

int ReadJobDirectory(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                     int& usedCount, int& freeCount, bool keepOpen) {
  const DataFolderOpened opened(dataRoot, folderNumber);
  if (opened.Missing()) return kFileOpenNotFound;
  return ReadJobListIn(file, opened.Folder(), jobs, usedCount, freeCount, keepOpen);
}

int WriteFolderListIn(FileVariable& file, const TFolderList& folders, const OpenedFolder& dataRoot,
                      bool alreadyOpen, bool closeAfter) {
  return WriteListIn(file, dataRoot, FolderListLeaf(dataRoot), NamesOf(folders), alreadyOpen, closeAfter);
}

int WriteFolderList(FileVariable& file, const TFolderList& folders, const std::string& dataRoot,
                    bool alreadyOpen, bool closeAfter) {
  const DataRootOpened root(dataRoot);
  if (root.Missing()) {
    if (!alreadyOpen) return kFileOpenError;
    RaiseUnlessOpenedBelowData(root.Folder());
  }
  return WriteFolderListIn(file, folders, root.Folder(), alreadyOpen, closeAfter);
}

int WriteJobListIn(FileVariable& file, const TJobList& jobs, const OpenedFolder& dataFolder, bool alreadyOpen,
                   bool closeAfter) {
  return WriteListIn(file, dataFolder, kJobListName, NamesOf(jobs), alreadyOpen, closeAfter);
}

int WriteJobDirectory(FileVariable& file, const TJobList& jobs, const std::string& dataRoot, int folderNumber,
                      bool alreadyOpen, bool closeAfter) {
  const DataFolderOpened opened(dataRoot, folderNumber);
  if (opened.Missing()) {
    if (!alreadyOpen) return kFileOpenError;
    RaiseUnlessOpenedBelowData(opened.Folder());
  }
  return WriteJobListIn(file, jobs, opened.Folder(), alreadyOpen, closeAfter);
}

void SortFoldersByName(TFolderList& folders) { SortByName(folders); }

void SortJobsByName(TJobList& jobs) { SortByName(jobs); }

}  // namespace kv
