/*
 * Places, trims and tests locks on a four-byte range beginning at offset 2^62, and turns the
 * outcome into an errno or a HolderLook. PlaceShareLocks marks what an open does and denies, and
 * KeepOnlyReadAccessLock may later give most of that up; the other routines only test and leave no
 * lock behind. No state is kept here: the marks belong to the open descriptor. The holder looks by
 * name go through a short-lived open and end in the same range test as the look by descriptor.
 */
#include "files/share_mode.h"

#include <cerrno>
#include <cstdint>

#include "files/call_failure.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

// The four bytes lie side by side with read access first, so one call can test or drop them all,
// or drop the last three. The highest offset, 2^62 + 3, still fits a signed 64-bit value.
constexpr std::int64_t kShareBase = std::int64_t{1} << 62;
constexpr std::int64_t kAccessReadByte = kShareBase;
constexpr std::int64_t kAccessWriteByte = kShareBase + 1;
constexpr std::int64_t kDenyReadByte = kShareBase + 2;
constexpr std::int64_t kDenyWriteByte = kShareBase + 3;
constexpr std::int64_t kShareBytes = 4;

void DropShareLocks(int fd) { posix::SetLock(fd, posix::LockType::Unlock, kShareBase, kShareBytes); }

// Another open holds a lock on the byte.
int Taken(int fd, std::int64_t byte, bool& taken) {
  // Asks about an exclusive lock because even a shared lock of another open conflicts with it; a
  // shared test would miss those marks.
  return posix::TestLock(fd, posix::LockType::Exclusive, byte, 1, taken).error;
}

}  // namespace

int SharingViolationError() { return EBUSY; }

std::string SharingViolationText() {
  return "The process cannot access the file because it is being used by another process.";
}

int PlaceShareLocks(int fd, FileAccess access, FileSharing sharing) {
  const bool reads = access != FileAccess::Write;
  const bool writes = access != FileAccess::Read;
  const bool deniesRead = sharing == FileSharing::DenyRead || sharing == FileSharing::DenyBoth;
  const bool deniesWrite = sharing == FileSharing::DenyWrite || sharing == FileSharing::DenyBoth;

  struct Step {
    bool wanted;
    std::int64_t own;       // byte this open marks
    std::int64_t opposite;  // byte whose holders conflict with it
  };
  // Reading with DenyWrite marks bytes 0 and 3, then looks for others on bytes 2 and 1. A second
  // such reader passes, since shared marks coexist; a writer marks byte 1, finds byte 3 held and
  // is refused.
  const Step steps[] = {
      {reads, kAccessReadByte, kDenyReadByte},
      {writes, kAccessWriteByte, kDenyWriteByte},
      {deniesRead, kDenyReadByte, kAccessReadByte},
      {deniesWrite, kDenyWriteByte, kAccessWriteByte},
  };
  for (const Step& step : steps) {
    if (!step.wanted) continue;
    posix::Result placed = posix::SetLock(fd, posix::LockType::Shared, step.own, 1);
    if (!placed.Ok()) {
      // Drops the whole range, since earlier steps may already have placed their marks.
      DropShareLocks(fd);
      return placed.error == EAGAIN ? SharingViolationError() : placed.error;
    }
  }
  for (const Step& step : steps) {
    if (!step.wanted) continue;
    bool taken = false;
    int error = Taken(fd, step.opposite, taken);
    if (error || taken) {
      DropShareLocks(fd);
      return error ? error : SharingViolationError();
    }
  }
  return 0;
}

// Only gives locks up, so no conflict test is needed. An open that never marked reading is left
// with no mark at all.
int KeepOnlyReadAccessLock(int fd) {
  // The read-access byte comes first; the three after it go.
  return posix::SetLock(fd, posix::LockType::Unlock, kAccessWriteByte, kShareBytes - 1).error;
}

int OtherOpensDenyAccess(int fd, FileAccess access, bool& denied) {
  denied = false;
  // For ReadWrite both denials are tested, and the first denial or error ends the look.
  if (access != FileAccess::Write)
    if (int error = Taken(fd, kDenyReadByte, denied); error != 0 || denied) return error;
  if (access != FileAccess::Read) return Taken(fd, kDenyWriteByte, denied);
  return 0;
}

namespace {

[[noreturn]] void RaiseProbeFailure(const std::string& name, int error) {
  // Thrown and caught at once so that the message is rewritten on the live exception; the bare
  // rethrow keeps its type and errno.
  try {
    throw KvInOutError(posix::ErrorText(error), error);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(HolderProbeFailedText(name)));
    throw;
  }
}

HolderLook HoldersOfOpened(const posix::Result& opened, const std::string& shownName) {
  if (!opened.Ok()) {
    if (LookTakesAsAbsent(ClassifyCallFailure(opened.error))) return HolderLook::Nobody();
    RaiseProbeFailure(shownName, opened.error);
  }
  const int fd = static_cast<int>(opened.value);
  // Closes the descriptor also when the lock test raises.
  const ScopeExit closer([fd] { posix::Close(fd); });
  return OtherOpensHoldDescriptor(fd, shownName);
}

}  // namespace

// One test spans all four bytes, so a single mark, such as the lone read-access byte, is enough to
// answer held. An open that placed no share locks goes unseen.
HolderLook OtherOpensHoldDescriptor(int fd, const std::string& shownName) {
  bool held = false;
  const posix::Result tested = posix::TestLock(fd, posix::LockType::Exclusive, kShareBase, kShareBytes, held);
  if (!tested.Ok()) RaiseProbeFailure(shownName, tested.error);
  return held ? HolderLook::Holder() : HolderLook::Nobody();
}

HolderLook OtherOpensHoldFile(const std::string& name) {
  // Non-blocking, because opening a pipe for reading would otherwise wait for a writer.
  return HoldersOfOpened(posix::Open(name, posix::kOpenRead | posix::kOpenNonBlocking), name);
}

HolderLook OtherOpensHoldFileAt(int folderFd, const std::string& name, const std::string& shownName) {
  return HoldersOfOpened(
      posix::OpenAt(folderFd, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking),
      shownName);
}

std::string HolderProbeFailedText(const std::string& name) {
  return "It could not be found out whether another user has the following file open: \r\n" + name;
}

int HolderError(int folderFd, const std::string& name, const std::string& shownName) {
  try {
    const HolderLook holders =
        folderFd < 0 ? OtherOpensHoldFile(name) : OtherOpensHoldFileAt(folderFd, name, shownName);
    return holders.Held() ? SharingViolationError() : 0;
  } catch (const KvError& e) {
    // An exception without a code becomes EIO: 0 would read as nobody holding the file.
    return e.ErrorCode() != 0 ? e.ErrorCode() : EIO;
  }
}

}  // namespace kv
