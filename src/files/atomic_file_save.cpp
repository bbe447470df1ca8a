#include "files/atomic_file_save.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "files/file_polling.h"
#include "files/let_go_file_delete.h"
#include "files/replacing_rename.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

constexpr int kTemporaryNameTries = 100;

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : name.substr(0, slash);
}

constexpr std::string_view kTemporaryMark = ".~";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTagLength = 8;

std::string RandomTag() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  char tag[kTagLength + 1];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(generator()));
  return tag;
}

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The folder entry of the rename reaches the disk too; a folder that cannot be
// flushed (some network file systems) is not an error.
void SyncFolder(const std::string& folder) {
  posix::Result opened = posix::Open(folder, posix::kOpenRead | posix::kOpenDirectory);
  if (!opened.Ok()) return;
  posix::Sync(static_cast<int>(opened.value));
  posix::Close(static_cast<int>(opened.value));
}

}  // namespace

std::string TemporaryFileNameFor(const std::string& name) {
  const std::string folder = FolderOf(name);
  return (folder == "/" ? "/" : folder + "/") + "." + FileNameOfPath(name) + std::string(kTemporaryMark) +
         RandomTag() + std::string(kTemporaryEnd);
}

bool NameHoldsFile(const std::string& name, const posix::FileStatus& file) {
  const NameLook look = LookUpNameOnce(name, false);
  const posix::FileStatus& there = look.Status();
  return there.type == posix::FileType::Regular && there.device == file.device && there.inode == file.inode &&
         there.size == file.size;
}

void ConfirmRenamed(const std::string& name, const posix::FileStatus& file) {
  if (!NameHoldsFile(name, file)) throw KvInOutError("The rename was acknowledged but not carried out", EIO);
}

std::optional<std::string> SavedNameOfTemporaryFile(std::string_view entry) {
  const std::size_t fixed = 1 + kTemporaryMark.size() + kTagLength + kTemporaryEnd.size();
  if (entry.size() <= fixed || entry.front() != '.' || !entry.ends_with(kTemporaryEnd)) return std::nullopt;
  const std::size_t tag = entry.size() - kTemporaryEnd.size() - kTagLength;
  if (entry.substr(tag - kTemporaryMark.size(), kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
  for (std::size_t i = tag; i < tag + kTagLength; ++i)
    if (!IsLowerHexDigit(entry[i])) return std::nullopt;
  return std::string(entry.substr(1, tag - kTemporaryMark.size() - 1));
}

AtomicFileReplacement::AtomicFileReplacement(std::string name, FileKind kind, std::uint32_t recordSize)
    : name_(std::move(name)), file_(kind) {
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The following file could not be opened with Rewrite: \r\n" + name_; },
      [&] {
        for (int tries = 1;; ++tries) {
          temporaryName_ = TemporaryFileNameFor(name_);
          AssignFile(file_, temporaryName_);
          try {
            CreateNewFileWithSharing(file_, FileAccess::ReadWrite, FileSharing::DenyBoth, recordSize);
            return;
          } catch (const KvError& e) {
            if (e.ErrorCode() != EEXIST || tries >= kTemporaryNameTries) throw;
          }
        }
      });
}

AtomicFileReplacement::~AtomicFileReplacement() {
  if (committed_) return;
  AbandonFile(file_);
  if (!temporaryName_.empty()) posix::Unlink(temporaryName_);
}

void AtomicFileReplacement::FlushToDisk() {
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "A BlockWrite to the following file failed: \r\n" + name_; },
      [&] {
        if (file_.Kind() == FileKind::Text) FlushText(file_);
        if (posix::Result r = posix::Sync(file_.Handle()); !r.Ok()) RaiseErrno(r.error);
        // What the new name must hold once the rename is done.
        if (posix::Result r = posix::StatusOfDescriptor(file_.Handle(), written_); !r.Ok())
          RaiseErrno(r.error);
      });
  // The old file's permissions carry over, with the group's rights where the
  // folder passes them on (an old file may predate them). Only "no such
  // file" means there is none to keep: a failure to look is not taken as that.
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The permissions of the following file could not be read: \r\n" + name_; },
      [&] {
        const NameLook look = LookUpNameOnce(name_, true);
        const posix::FileStatus& old = look.Status();
        if (old.type != posix::FileType::Regular) return;
        posix::ChangeModeOfDescriptor(file_.Handle(), old.mode);
        ShareNewItemLikeItsFolder(file_.Handle(), temporaryName_);
      });
}

std::string AtomicFileReplacement::RenameFailureText() const {
  return "The file " + temporaryName_ + " could not be renamed to " + name_ + ".";
}

bool AtomicFileReplacement::RenameClosedTemporary() {
  posix::Result r = posix::RenameReplacing(temporaryName_, name_);
  // Closed, the temporary file is a clean-up's to take: the save then fails
  // and the old file stays as it was.
  if (r.error == ENOENT && !NameHoldsFile(name_, written_)) return false;
  if (!r.Ok()) RaiseReplacingRenameFailure(r.error, name_);
  ConfirmRenamed(name_, written_);
  return true;
}

void AtomicFileReplacement::RaiseTemporaryTaken() const {
  try {
    throw KvInOutError("The temporary file was removed before it could take the name", ENOENT);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(RenameFailureText()));
    throw;
  }
}

void AtomicFileReplacement::Commit(FolderFlush flush) {
  if (committed_) return;
  FlushToDisk();
  // The temporary file stays held until it has its name, so that one nobody
  // holds is known to be abandoned (RemoveAbandonedTemporaryFiles). Written
  // whole, it keeps nobody out: a reader of the new name is not turned away.
  KeepOnlyReadAccessLock(file_.Handle());
  bool taken = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return RenameFailureText(); },
      [&] {
        // An earlier attempt whose check failed may have renamed it already.
        if (NameHoldsFile(name_, written_)) return;
        // A file another user has open is not replaced under them; a probe
        // that fails raises, naming the file, and nothing is replaced.
        if (OtherOpensHoldFile(name_).Held())
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        if (file_.IsOpen()) {
          posix::Result r = posix::RenameReplacing(temporaryName_, name_);
          // Some shares refuse to rename a file that is open (a userspace SMB
          // client, as a Windows server does for an open that does not share
          // deletion); closed, its data already on the disk, it is renamed.
          if (r.error != EBUSY) {
            // Held by another computer, the old file is waited for.
            if (!r.Ok()) RaiseReplacingRenameFailure(r.error, name_);
            // A network drive may acknowledge a rename it never carries out:
            // the save is done only when the name is seen to hold the new file.
            ConfirmRenamed(name_, written_);
            return;
          }
          AbandonFile(file_);
        }
        taken = !RenameClosedTemporary();
      });
  if (taken) RaiseTemporaryTaken();
  committed_ = true;
  // Its data reached the disk before the rename; a failing close loses nothing.
  AbandonFile(file_);
  if (flush == FolderFlush::Now) SyncFolder(FolderOf(name_));
}

void AtomicFileReplacement::CommitKeepingHold(FileVariable& held) {
  if (committed_) return;
  FlushToDisk();
  bool taken = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return RenameFailureText(); },
      [&] {
        // After an earlier try renamed it, the share locks on the name are
        // this replacement's own.
        if (!held.IsOpen() && !NameNamesOpenFile(name_, file_)) {
          if (OtherOpensHoldFile(name_).Held())
            throw KvInOutError(SharingViolationText(), SharingViolationError());
        }
        if (file_.IsOpen()) {
          try {
            RenameOpenFile(file_, name_);
            return;
          } catch (const KvError& e) {
            if (e.ErrorCode() != EBUSY) throw;
          }
          // A share that refuses to rename an open file refuses to rename
          // over one too: both go, and the name is held again right after
          // the rename. Meanwhile the hold lapses for a moment.
          AbandonFile(file_);
          if (held.IsOpen()) CloseFileIgnoringErrors(held);
        }
        if (!NameHoldsFile(name_, written_) && !RenameClosedTemporary()) taken = true;
      });
  if (taken) RaiseTemporaryTaken();
  committed_ = true;
  if (!file_.IsOpen()) {
    const std::uint32_t recordSize = file_.RecordSize();
    AssignFile(file_, name_);
    OpenFileWithSharing(file_, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, recordSize);
    Seek(file_, FileSize(file_));
  }
  // The old file is let go only now that the new one, held, has its name.
  held = std::move(file_);
  SyncFolder(FolderOf(name_));
}

void SaveFileAtomically(const std::string& name, std::string_view bytes, FolderFlush flush,
                        const HoldFence& fence) {
  PassHoldFence(fence, FencedStep::Write);
  AtomicFileReplacement replacement(name, FileKind::Untyped, 1);
  BlockWriteWithRetries(replacement.File(), bytes.data(), static_cast<std::int64_t>(bytes.size()));
  PassHoldFence(fence, FencedStep::Rename);
  replacement.Commit(flush);
}

void SaveFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files,
                         const HoldFence& fence) {
  std::vector<std::unique_ptr<AtomicFileReplacement>> replacements;
  replacements.reserve(files.size());
  for (const auto& [name, bytes] : files) {
    PassHoldFence(fence, FencedStep::Write);
    replacements.push_back(std::make_unique<AtomicFileReplacement>(name, FileKind::Untyped, 1));
    FileVariable& file = replacements.back()->File();
    BlockWriteWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    posix::StartWriteBack(file.Handle());
  }
  for (const auto& replacement : replacements) {
    PassHoldFence(fence, FencedStep::Write);
    replacement->Commit(FolderFlush::ByCaller);
  }
}

void FlushFolderOf(const std::string& name) { SyncFolder(FolderOf(name)); }

bool RemoveFileNobodyHolds(const std::string& path) {
  FileVariable file(FileKind::Untyped);
  AssignFile(file, path);
  try {
    // Taken with nobody else allowed: an open that holds it turns this one
    // away, and one that created it but has not placed its locks yet is
    // turned away itself once it does, or finds the name gone.
    OpenFileWithSharing(file, FileAccess::Read, FileSharing::DenyBoth, false, false, 1);
  } catch (const KvError&) {
    return false;
  }
  // Removed while held where the file system allows it: the open made sure
  // the name names this very file.
  const posix::Result r = posix::Unlink(path);
  AbandonFile(file);
  if (r.error != EBUSY) return r.Ok();
  // A share that refuses to delete an open file (a userspace SMB client)
  // refuses it for our own hold too: let go, then delete. Nobody makes a
  // file of that name meanwhile (a new one is made only where no name is),
  // and the share itself refuses the delete while another client has it open.
  try {
    return DeleteFileLetGo(path, "Could not delete the file " + path + ".") == LetGoDelete::Deleted;
  } catch (const KvError&) {
    // Left for the next removal.
    return false;
  }
}

bool RemoveAbandonedTemporaryFiles(const std::string& folder,
                                   const std::function<bool(const std::string& savedName)>& belongs) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectory(folder, entries).Ok()) return false;
  bool noneLeft = true;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.type != posix::FileType::Regular) continue;
    const std::optional<std::string> savedName = SavedNameOfTemporaryFile(entry.name);
    if (!savedName || (belongs && !belongs(*savedName))) continue;
    if (!RemoveFileNobodyHolds((folder == "/" ? "" : folder) + "/" + entry.name)) noneLeft = false;
  }
  return noneLeft;
}

}  // namespace kv
