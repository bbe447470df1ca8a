#include "files/save_in_opened_folder.h"

#include <cerrno>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/let_go_file_delete.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

constexpr int kTemporaryNameTries = 100;

std::string Shown(const std::string& folder, const std::string& name) { return folder + "/" + name; }

[[noreturn]] void Raise(const std::string& shown, int error) {
  throw KvInOutError(shown + ": " + posix::ErrorText(error), error);
}

bool SameFile(const posix::FileStatus& a, const posix::FileStatus& b) {
  return a.type == posix::FileType::Regular && b.type == posix::FileType::Regular && a.device == b.device &&
         a.inode == b.inode;
}

// Whether name in the folder is, now, the very file written (its size too:
// a rename that a share acknowledged but did not carry out leaves the old
// file there).
bool NameHoldsWritten(int folderFd, const std::string& name, const std::string& shown,
                      const posix::FileStatus& written) {
  const NameLook look = LookUpNameOnceAt(folderFd, name, shown);
  return SameFile(look.Status(), written) && look.Status().size == written.size;
}

// Deletes this save's own temporary file once let go of. A share that
// refuses to delete an open file (a userspace SMB client) may still meet
// our close on its way: a single delete at once would then leave the file
// for good, in whatever folder the name led to by then.
void DeleteOwnTemporary(int folderFd, const std::string& staged, const std::string& shown) {
  if (posix::UnlinkAt(folderFd, staged, false).error != EBUSY) return;
  try {
    DeleteFileLetGoAt(folderFd, staged, "Could not erase the following file: \r\n" + shown);
  } catch (const KvError&) {
    // Left for the next save's clean-up, which deletes it once nobody holds it.
  }
}

// A temporary file of our own, held from the moment it exists: made with an
// exclusive create that follows no link, its share locks placed, and then
// seen to be what its name names, since a clean-up may have taken and
// deleted it between the create and the locks. Its name in staged.
int MakeHeldTemporary(int folderFd, const std::string& shownFolder, const std::string& name, unsigned mode,
                      std::string& staged) {
  for (int tries = 1;; ++tries) {
    staged = FileNameOfPath(TemporaryFileNameFor(name));
    const posix::Result made = posix::OpenAt(folderFd, staged,
                                             posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate |
                                                 posix::kOpenExclusive | posix::kOpenNoFollow,
                                             mode);
    if (!made.Ok()) {
      if (made.error == EEXIST && tries < kTemporaryNameTries) continue;
      Raise(Shown(shownFolder, staged), made.error);
    }
    const int fd = static_cast<int>(made.value);
    posix::FileStatus own;
    if (const posix::Result r = posix::StatusOfDescriptor(fd, own); !r.Ok()) {
      // Not known to be ours: left for the next save's clean-up.
      posix::Close(fd);
      Raise(Shown(shownFolder, staged), r.error);
    }
    const int locked = PlaceShareLocks(fd, FileAccess::ReadWrite, FileSharing::DenyBoth);
    if (locked != 0) {
      posix::Close(fd);
      // A clean-up holds it and deletes it; the save takes another name.
      if (locked == SharingViolationError() && tries < kTemporaryNameTries) continue;
      Raise(Shown(shownFolder, staged), locked);
    }
    bool named = false;
    try {
      named = SameFile(LookUpNameOnceAt(folderFd, staged, Shown(shownFolder, staged)).Status(), own);
    } catch (const KvError&) {
      // Held by this save alone, it goes with the save.
      posix::Close(fd);
      DeleteOwnTemporary(folderFd, staged, Shown(shownFolder, staged));
      throw;
    }
    if (named) return fd;
    // Taken and deleted by a clean-up before the locks were placed.
    posix::Close(fd);
    if (tries >= kTemporaryNameTries) Raise(Shown(shownFolder, staged), SharingViolationError());
  }
}

}  // namespace

void FlushFolderAt(int folderFd) {
  const posix::Result opened = posix::OpenAt(folderFd, ".", posix::kOpenRead | posix::kOpenDirectory);
  if (!opened.Ok()) return;
  posix::Sync(static_cast<int>(opened.value));
  posix::Close(static_cast<int>(opened.value));
}

void ReplaceFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                           unsigned mode, const ContentWriter& write, const ReplacementRules& rules) {
  const auto check = [&] {
    if (rules.beforeEachStep) rules.beforeEachStep();
  };
  check();
  RemoveAbandonedSavesInFolderAt(folderFd, shownFolder, name);
  check();
  std::string staged;
  int fd = MakeHeldTemporary(folderFd, shownFolder, name, mode, staged);
  const std::string shownStaged = Shown(shownFolder, staged);
  const std::string shownName = Shown(shownFolder, name);
  bool renamed = false;
  // Closed first: a share that refuses to delete an open file (a userspace
  // SMB client) would keep it.
  const ScopeExit cleanUp([&] {
    if (fd >= 0) posix::Close(fd);
    if (!renamed) DeleteOwnTemporary(folderFd, staged, shownStaged);
  });
  write(fd, shownStaged);
  if (const posix::Result r = posix::Sync(fd); !r.Ok()) Raise(shownStaged, r.error);
  posix::FileStatus written;
  if (const posix::Result r = posix::StatusOfDescriptor(fd, written); !r.Ok()) Raise(shownStaged, r.error);
  // Written whole, it keeps no reader of the new name out, and still counts
  // as held until it has its name.
  KeepOnlyReadAccessLock(fd);
  check();
  if (rules.waitForHolders && OtherOpensHoldFileAt(folderFd, name, shownName).Held())
    throw KvInOutError(SharingViolationText(), SharingViolationError());
  if (const posix::Result r = posix::RenameReplacingAt(folderFd, staged, name); r.error == EBUSY) {
    // A share that refuses to rename an open file (a userspace SMB client):
    // closed, its data already on the disk, it is renamed. Such a client
    // renames over a name by deleting the name first, so the name may be
    // gone already: this file is renamed again, by the file layer's retry
    // rule, until our close, which may reach the server a moment after it
    // returned, lets it; a new save would only find the name empty. A
    // clean-up that takes it meanwhile fails the save.
    posix::Close(fd);
    fd = -1;
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      if (const posix::Result again = posix::RenameReplacingAt(folderFd, staged, name); !again.Ok())
        Raise(shownName, again.error);
    });
  } else if (!r.Ok()) {
    Raise(shownName, r.error);
  }
  renamed = true;
  // A network drive may acknowledge a rename it never carries out.
  if (!NameHoldsWritten(folderFd, name, shownName, written))
    throw KvInOutError(shownName + ": the rename was acknowledged but not carried out", EIO);
  if (rules.flushFolder) FlushFolderAt(folderFd);
}

void SaveFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                        std::string_view bytes, const std::function<void()>& beforeEachStep) {
  ReplacementRules rules;
  rules.beforeEachStep = beforeEachStep;
  rules.waitForHolders = true;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The file " + Shown(shownFolder, name) + " could not be saved."; },
      [&] {
        ReplaceFileInFolderAt(
            folderFd, shownFolder, name, 0666,
            [&](int fd, const std::string& shown) {
              for (std::size_t done = 0; done < bytes.size();) {
                const posix::Result put = posix::Write(fd, bytes.data() + done, bytes.size() - done);
                if (!put.Ok()) Raise(shown, put.error);
                if (put.value == 0) Raise(shown, ENOSPC);
                done += static_cast<std::size_t>(put.value);
              }
            },
            rules);
      });
}

std::optional<std::string> ReadFileStartInFolderAt(int folderFd, const std::string& shownFolder,
                                                   const std::string& name, std::int64_t limit) {
  const std::string shown = Shown(shownFolder, name);
  std::optional<std::string> text;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return "The file " + shown + " could not be read."; },
      [&] {
        text.reset();
        const posix::Result opened =
            posix::OpenAt(folderFd, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
        if (opened.error == ENOENT) return;
        if (!opened.Ok()) Raise(shown, opened.error);
        const int fd = static_cast<int>(opened.value);
        const ScopeExit close([fd] { posix::Close(fd); });
        posix::FileStatus status;
        if (const posix::Result r = posix::StatusOfDescriptor(fd, status); !r.Ok()) Raise(shown, r.error);
        if (status.type != posix::FileType::Regular)
          throw KvInOutError(shown + " is not a plain file.", ELOOP);
        std::string read(static_cast<std::size_t>(limit), '\0');
        std::size_t got = 0;
        while (got < read.size()) {
          const posix::Result r = posix::Read(fd, read.data() + got, read.size() - got);
          if (!r.Ok()) Raise(shown, r.error);
          if (r.value == 0) break;
          got += static_cast<std::size_t>(r.value);
        }
        read.resize(got);
        text = std::move(read);
      });
  return text;
}

void DeleteFileInFolderAt(int folderFd, const std::string& shownFolder, const std::string& name,
                          const std::function<void()>& beforeDelete) {
  const std::string shown = Shown(shownFolder, name);
  if (LookUpNameAt(folderFd, name, shown).Absent()) return;
  DeleteFileVerifiedAt(folderFd, name, shown, beforeDelete);
}

bool RemoveFileNobodyHoldsAt(int folderFd, const std::string& shownFolder, const std::string& name) {
  const posix::Result opened =
      posix::OpenAt(folderFd, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (!opened.Ok()) return opened.error == ENOENT;
  int fd = static_cast<int>(opened.value);
  const ScopeExit close([&fd] {
    if (fd >= 0) posix::Close(fd);
  });
  posix::FileStatus status;
  // Taken with nobody else allowed: an open that holds it turns this one
  // away, and a save that made it but has not placed its locks yet finds,
  // once it has, that its name is gone and takes another.
  if (!posix::StatusOfDescriptor(fd, status).Ok() || status.type != posix::FileType::Regular ||
      PlaceShareLocks(fd, FileAccess::Read, FileSharing::DenyBoth) != 0)
    return false;
  try {
    if (!SameFile(LookUpNameOnceAt(folderFd, name, Shown(shownFolder, name)).Status(), status)) return false;
  } catch (const KvError&) {
    return false;
  }
  const posix::Result r = posix::UnlinkAt(folderFd, name, false);
  if (r.error != EBUSY) return r.Ok() || r.error == ENOENT;
  // A share that refuses to delete an open file refuses it for our own open
  // too: let go, then delete it once our close has reached the server (a
  // single delete at once may still meet our own open, and the file would
  // stay for good: its opener, refused too, has let go of it). The server
  // refuses it while another client has the file open, and it then stays.
  posix::Close(fd);
  fd = -1;
  try {
    return DeleteFileLetGoAt(folderFd, name,
                             "Could not erase the following file: \r\n" + Shown(shownFolder, name)) !=
           LetGoDelete::KeptByHolder;
  } catch (const KvError&) {
    return false;
  }
}

bool RemoveAbandonedSavesInFolderAt(int folderFd, const std::string& shownFolder,
                                    const std::string& savedName) {
  return RemoveAbandonedSavesInFolderAt(folderFd, shownFolder, [&savedName](const std::string& saved) {
    return savedName.empty() || saved == savedName;
  });
}

bool RemoveAbandonedSavesInFolderAt(int folderFd, const std::string& shownFolder,
                                    const std::function<bool(const std::string& savedName)>& belongs) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectoryOfDescriptor(folderFd, entries).Ok()) return false;
  bool noneLeft = true;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.type != posix::FileType::Regular) continue;
    const std::optional<std::string> saved = SavedNameOfTemporaryFile(entry.name);
    if (!saved || !belongs(*saved)) continue;
    if (!RemoveFileNobodyHoldsAt(folderFd, shownFolder, entry.name)) noneLeft = false;
  }
  return noneLeft;
}

}  // namespace kv
