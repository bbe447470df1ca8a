/*
 * Copies plain files, and whole trees of them, between folders reached through their open
 * descriptors. The single-file copies check the target folder, open the source without following a
 * link, and pass its descriptor to a shared step that fills a temporary file through
 * PlaceFileInOpenedFolder. That function gives the filled file its mode and leaves the renaming to
 * ReplaceFileInFolderAt, with a check of the folder's place before each step. The tree copy lists
 * one folder, copies its files with retries, and calls itself for each subfolder. Single-file
 * failures are thrown, while the tree copy hands most of them to its caller's NotCopied and goes
 * on.
 */
#include "files/copy_into_opened_folder.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/save_in_opened_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

constexpr std::size_t kCopyBuffer = 1 << 16;

[[noreturn]] void Raise(const std::string& shown, int error) {
  throw KvInOutError(shown + ": " + posix::ErrorText(error), error);
}

void StopUnlessInPlace(const OpenedFolder& folder) {
  if (!folder.IsAtItsName())
    throw KvFolderMovedError("The folder " + folder.Path() +
                             " is no longer the one the copy opened: another user has moved it away or put "
                             "something else at its name.  Nothing was copied into it.");
}

// Every byte of in to out. A file that ends before the size it had when it
// was opened was cut short in the reading (or by a writer meanwhile): that
// can pass, and the copy is made again.
void CopyBytes(int in, std::int64_t size, int out, const std::string& source, const std::string& staged) {
  std::vector<char> buffer(kCopyBuffer);
  // Runs until a read gives 0 bytes, not until size is reached, so a source that grew meanwhile is
  // copied with its extra bytes. A source of 70000 bytes gives reads of at most 65536 bytes, then
  // a final 0 with copied at 70000, which is not below size.
  for (std::int64_t copied = 0;;) {
    const posix::Result got = posix::Read(in, buffer.data(), buffer.size());
    if (!got.Ok()) Raise(source, got.error);
    if (got.value == 0) {
      if (copied < size)
        throw KvInOutError(source + " ended before all of it was read: read beyond end of file.", EIO);
      return;
    }
    copied += got.value;
    // A write may take only part of what it is given, so the rest is offered again from done
    // onward.
    for (std::size_t done = 0; done < static_cast<std::size_t>(got.value);) {
      const posix::Result put =
          posix::Write(out, buffer.data() + done, static_cast<std::size_t>(got.value) - done);
      if (!put.Ok()) Raise(staged, put.error);
      // A write that takes nothing and reports no error would repeat forever; it is raised as a
      // full disk, which ClassifyCallFailure counts as passing.
      if (put.value == 0) Raise(staged, ENOSPC);
      done += static_cast<std::size_t>(put.value);
    }
  }
}

}  // namespace

namespace {

// The source, opened with no link followed; it must be a plain file.
int OpenPlainSource(const posix::Result& in, const std::string& source, posix::FileStatus& status) {
  if (!in.Ok()) Raise(source, in.error);
  const int fd = static_cast<int>(in.value);
  if (const posix::Result r = posix::StatusOfDescriptor(fd, status); !r.Ok()) {
    posix::Close(fd);
    Raise(source, r.error);
  }
  // A link is refused by the open; anything else but a plain file is no
  // program to copy.
  if (status.type != posix::FileType::Regular) {
    // Closed by hand on both failure paths here, because the caller gets the descriptor, and with
    // it the duty to close it, only on return.
    posix::Close(fd);
    // ELOOP is classed as CannotExist, so the retrying layer does not try such a source again.
    throw KvInOutError(source + " is not a plain file, which is all that is copied.", ELOOP);
  }
  return fd;
}

// Takes over the descriptor in and closes it however the copy ends, so callers must not close it
// themselves.
void CopyOpenedSource(int in, const posix::FileStatus& status, const std::string& source,
                      const OpenedFolder& folder, const std::string& name, unsigned mode) {
  const ScopeExit closeIn([&] { posix::Close(in); });
  PlaceFileInOpenedFolder(folder, name, mode, [&](int out, const std::string& staged) {
    CopyBytes(in, status.size, out, source, staged);
    // Set after the last byte, since each write would move the modification time to the present.
    if (const posix::Result r =
            posix::SetModificationTimeOfDescriptor(out, status.modifiedSeconds, status.modifiedNanoseconds);
        !r.Ok())
      Raise(staged, r.error);
  });
}

}  // namespace

void PlaceFileInOpenedFolder(const OpenedFolder& folder, const std::string& name, unsigned mode,
                             const std::function<void(int fd, const std::string& shownPath)>& fill,
                             bool modeMayBeRefused) {
  // Either errno is one that RetryLayerRetries accepts: ENOENT counts as Missing and EIO as
  // Passing.
  if (!folder.Opened()) Raise(folder.Path(), folder.OpenFailedForMove() ? ENOENT : EIO);
  // Made 0600 and given its mode once written: nobody runs a half copy.
  ReplacementRules rules;
  rules.beforeEachStep = [&] { StopUnlessInPlace(folder); };
  ReplaceFileInFolderAt(
      folder.Descriptor(), folder.Path(), name, 0600,
      [&](int fd, const std::string& staged) {
        fill(fd, staged);
        // The open descriptor keeps its write access whatever mode is set. With modeMayBeRefused
        // no error of this call is raised, and the file goes on with the mode it has.
        if (const posix::Result r = posix::ChangeModeOfDescriptor(fd, mode); !r.Ok() && !modeMayBeRefused)
          Raise(staged, r.error);
      },
      rules);
}

void SaveFileIntoOpenedFolder(const OpenedFolder& folder, const std::string& name, std::string_view bytes) {
  const auto stopUnlessInPlace = [&folder] { folder.StopUnlessAtItsName(); };
  stopUnlessInPlace();
  SaveFileInFolderAt(folder.Descriptor(), folder.Path(), name, bytes, stopUnlessInPlace);
}

void CopyFileIntoOpenedFolder(const std::string& source, const OpenedFolder& folder, const std::string& name,
                              unsigned mode) {
  if (!folder.Opened()) Raise(folder.Path(), folder.OpenFailedForMove() ? ENOENT : EIO);
  StopUnlessInPlace(folder);
  posix::FileStatus status;
  const int in =
      OpenPlainSource(posix::Open(source, posix::kOpenRead | posix::kOpenNoFollow), source, status);
  CopyOpenedSource(in, status, source, folder, name, mode);
}

void CopyFileBetweenOpenedFolders(const OpenedFolder& from, const std::string& sourceName,
                                  const OpenedFolder& folder, const std::string& name, unsigned mode) {
  if (!folder.Opened()) Raise(folder.Path(), folder.OpenFailedForMove() ? ENOENT : EIO);
  StopUnlessInPlace(folder);
  const std::string source = from.Path() + "/" + sourceName;
  if (!from.Opened()) Raise(from.Path(), from.OpenFailedForMove() ? ENOENT : EIO);
  StopUnlessInPlace(from);
  posix::FileStatus status;
  const int in = OpenPlainSource(
      posix::OpenAt(from.Descriptor(), sourceName, posix::kOpenRead | posix::kOpenNoFollow), source, status);
  CopyOpenedSource(in, status, source, folder, name, mode);
}

namespace {

// Returns false when something at this level or below was not copied, yet carries on with the
// remaining entries. Entries that Copies or CopiesFolder turns down do not make the result false.
// top is true only for the folder the copy started from.
bool CopyTreeBelow(const OpenedFolder& from, const OpenedFolder& to, const FolderTreeCopy& how, bool top) {
  using What = FolderTreeCopy::What;
  std::vector<FolderEntry> entries;
  try {
    from.StopUnlessAtItsName();
    entries = ListFolderEntriesAt(from.Descriptor(), from.Path());
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError& e) {
    // NotCopied is called without a test for empty, unlike the two filters, so the caller must set
    // it: calling an empty std::function throws std::bad_function_call.
    how.NotCopied(What::Listing, from.Path(), to.Path(), {}, &e);
    return false;
  }
  bool whole = true;
  for (const FolderEntry& entry : entries) {
    // Tested before isFolder and before the filters: a link is never descended into, and is
    // reported even if its name would have been filtered out.
    if (entry.isLink) {
      whole = false;
      how.NotCopied(What::Link, from.Path(), to.Path(), entry.name, nullptr);
      continue;
    }
    if (!entry.isFolder) {
      if (how.Copies && !how.Copies(entry.name, top)) continue;
      const auto copy = [&] {
        // Looked up inside the retried step, so a file that appeared at the name since the last
        // attempt is kept too.
        if (how.KeepsWhatStands &&
            LookUpNameAt(to.Descriptor(), entry.name, to.Path() + "/" + entry.name).Present())
          return;
        CopyFileBetweenOpenedFolders(from, entry.name, to, entry.name, how.Mode);
      };
      try {
        if (how.Attempts > 0)
          RetryWhileFailureCanPassAtMost(how.Attempts, CurrentRetryPolicy().longPauseMs, copy);
        else
          RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, copy);
      } catch (const KvFolderMovedError&) {
        throw;
      } catch (const KvError& e) {
        whole = false;
        how.NotCopied(What::File, from.Path(), to.Path(), entry.name, &e);
      }
      continue;
    }
    if (how.CopiesFolder && !how.CopiesFolder(entry.name, top)) continue;
    // Making the folder is tried once, without the retries files get; when it fails, everything
    // below it is left out and reported as this one entry.
    try {
      to.StopUnlessAtItsName();
      to.MakeFolderIfMissing(entry.name);
    } catch (const KvFolderMovedError&) {
      throw;
    } catch (const KvError& e) {
      whole = false;
      how.NotCopied(What::Folder, from.Path(), to.Path(), entry.name, &e);
      continue;
    }
    // Both are opened through their parents rather than by full path, and live until all below is
    // copied, so each level of depth keeps two more folders in use.
    const OpenedFolder fromBelow(from, entry.name);
    const OpenedFolder toBelow(to, entry.name);
    if (!CopyTreeBelow(fromBelow, toBelow, how, false)) whole = false;
  }
  return whole;
}

}  // namespace

bool CopyFolderTreeBetweenOpenedFolders(const OpenedFolder& from, const OpenedFolder& to,
                                        const FolderTreeCopy& how) {
  return CopyTreeBelow(from, to, how, true);
}

}  // namespace kv
