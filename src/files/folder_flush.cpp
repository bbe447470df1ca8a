#include "files/folder_flush.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// Files held open at once while their write-back runs: far below the
// process's limit of descriptors.
constexpr std::size_t kFilesAtOnce = 256;

// Where the flush reaches the tree (a path through a descriptor of the
// folder the run opened), and the tree's path as the user knows it.
struct Tree {
  const std::string& reached;
  const std::string& shown;
  // path, below reached, as the user knows it.
  std::string Shown(const std::string& path) const {
    return path.compare(0, reached.size(), reached) == 0 ? shown + path.substr(reached.size()) : path;
  }
};

// what: "file" or "folder".
[[noreturn]] void RaiseNotFlushed(const char* what, const Tree& tree, const std::string& path, int error) {
  throw KvInOutError(std::string("The ") + what + " " + tree.Shown(path) +
                         " could not be flushed to the disk: " + posix::ErrorText(error),
                     error);
}

// Regular files and folders only: a link is not followed, and a special
// file holds no data of ours.
void ListTree(const Tree& tree, const std::string& folder, std::vector<std::string>& files,
              std::vector<std::string>& folders) {
  std::vector<posix::DirectoryEntry> entries;
  if (posix::Result r = posix::ListDirectory(folder, entries); !r.Ok())
    RaiseNotFlushed("folder", tree, folder, r.error);
  for (const posix::DirectoryEntry& entry : entries) {
    const std::string path = folder + "/" + entry.name;
    if (entry.type == posix::FileType::Directory)
      ListTree(tree, path, files, folders);
    else if (entry.type == posix::FileType::Regular)
      files.push_back(path);
  }
  folders.push_back(folder);
}

struct OpenFile {
  std::string path;
  int fd = -1;
};

void CloseAll(std::vector<OpenFile>& open) {
  for (const OpenFile& file : open) posix::Close(file.fd);
  open.clear();
}

// Starts the write-back of every file of the batch before waiting for the
// first, so that the disk takes them together instead of one after another.
void FlushBatch(const Tree& tree, std::vector<OpenFile>& open) {
  for (const OpenFile& file : open) posix::StartWriteBack(file.fd);
  for (const OpenFile& file : open) {
    if (posix::Result r = posix::Sync(file.fd); !r.Ok()) {
      const std::string path = file.path;
      CloseAll(open);
      RaiseNotFlushed("file", tree, path, r.error);
    }
  }
  CloseAll(open);
}

void FlushOneFolder(const Tree& tree, const std::string& folder) {
  const posix::Result opened = posix::Open(folder, posix::kOpenRead | posix::kOpenDirectory);
  if (!opened.Ok()) RaiseNotFlushed("folder", tree, folder, opened.error);
  const posix::Result flushed = posix::Sync(static_cast<int>(opened.value));
  posix::Close(static_cast<int>(opened.value));
  if (!flushed.Ok() && flushed.error != EINVAL && flushed.error != ENOTSUP)
    RaiseNotFlushed("folder", tree, folder, flushed.error);
}

}  // namespace

void FlushFolderToDisk(const std::string& folder) { FlushFolderToDisk(folder, folder); }

void FlushFolderToDisk(const std::string& folder, const std::string& shownFolder) {
  FlushOneFolder({folder, shownFolder}, folder);
}

void FlushFolderTreeToDisk(const std::string& folder) { FlushFolderTreeToDisk(folder, folder); }

void FlushFolderTreeToDisk(const std::string& folder, const std::string& shownFolder) {
  const Tree tree{folder, shownFolder};
  std::vector<std::string> files;
  std::vector<std::string> folders;
  ListTree(tree, folder, files, folders);
  std::vector<OpenFile> open;
  for (const std::string& path : files) {
    const posix::Result opened = posix::Open(path, posix::kOpenRead | posix::kOpenNoFollow);
    if (!opened.Ok()) {
      CloseAll(open);
      RaiseNotFlushed("file", tree, path, opened.error);
    }
    open.push_back({path, static_cast<int>(opened.value)});
    if (open.size() == kFilesAtOnce) FlushBatch(tree, open);
  }
  FlushBatch(tree, open);
  for (const std::string& path : folders) FlushOneFolder(tree, path);
}

}  // namespace kv
