/*
 * Turns an open's access and sharing into shared locks on single bytes, and finds conflicts by
 * testing the opposite byte for a lock of another open. PlaceShareLocks marks and tests, and takes
 * its marks back on failure; KeepOnlyReadAccessLock later gives up part of them. The OtherOpens
 * functions place nothing and only test. Failures come back as error numbers, with EBUSY for a
 * conflict.
 */
#include "shared/share_mode.h"

#include <cerrno>
#include <cstdint>

#include "platform/posix_io.h"

namespace kv {
namespace {

// 2^62 fits a signed 64-bit file offset and leaves room above it for all four bytes.
constexpr std::int64_t kShareBase = std::int64_t{1} << 62;
constexpr std::int64_t kAccessReadByte = kShareBase;
constexpr std::int64_t kAccessWriteByte = kShareBase + 1;
constexpr std::int64_t kDenyReadByte = kShareBase + 2;
constexpr std::int64_t kDenyWriteByte = kShareBase + 3;
constexpr std::int64_t kShareBytes = 4;

void DropShareLocks(int fd) { posix::SetLock(fd, posix::LockType::Unlock, kShareBase, kShareBytes); }

// Another open holds a lock on the byte.
int Taken(int fd, std::int64_t byte, bool& taken) {
  // Testing for an exclusive lock meets shared locks too, which a shared test would pass over.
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
  // Reading with DenyWrite marks base + 0 and base + 3, then tests base + 2 (does anyone deny
  // reading?) and base + 1 (does anyone write?).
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
      DropShareLocks(fd);
      // EAGAIN means another open's lock is in the way, so callers get the same number as for a
      // conflict found by testing.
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

int KeepOnlyReadAccessLock(int fd) {
  // The read-access byte comes first; the three after it go.
  return posix::SetLock(fd, posix::LockType::Unlock, kAccessWriteByte, kShareBytes - 1).error;
}

int OtherOpensDenyAccess(int fd, FileAccess access, bool& denied) {
  denied = false;
  if (access != FileAccess::Write)
    if (int error = Taken(fd, kDenyReadByte, denied); error != 0 || denied) return error;
  // For read-write access this runs only after no denial of reading was found.
  if (access != FileAccess::Read) return Taken(fd, kDenyWriteByte, denied);
  return 0;
}

int OtherOpensHoldDescriptor(int fd, bool& held) {
  held = false;
  return posix::TestLock(fd, posix::LockType::Exclusive, kShareBase, kShareBytes, held).error;
}

int OtherOpensHoldFile(const std::string& name, bool& held) {
  held = false;
  // Non-blocking, so that a FIFO under this name cannot hang the open while it has no writer.
  posix::Result opened = posix::Open(name, posix::kOpenRead | posix::kOpenNonBlocking);
  if (!opened.Ok()) return (opened.error == ENOENT || opened.error == EACCES) ? 0 : opened.error;
  int fd = static_cast<int>(opened.value);
  int error = OtherOpensHoldDescriptor(fd, held);
  posix::Close(fd);
  return error;
}

}  // namespace kv
