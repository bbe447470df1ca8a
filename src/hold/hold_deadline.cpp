#include "hold/hold_deadline.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "hold/hold_timing.h"
#include "hold/lease_keeper.h"
#include "platform/posix_clock.h"
#include "platform/posix_io.h"

namespace kv {
namespace {

// Of each lease this process holds, the boot time of the keeper's last
// renewal (the keeper's own record, LeaseKeeper::SinceLastRenewalMs) that a
// fenced step or the take saw within the deadline, with no gap longer than
// it since the one seen before: trusted without an ask. A lease file whose
// number a later lease gets again is harmless: that take came after the
// renewal kept here, so within the deadline of it the new lease is too.
struct KnownRenewals {
  std::mutex mutex;
  std::map<LeaseKey, std::int64_t> at;
};

KnownRenewals& Known() {
  static KnownRenewals known;
  return known;
}

void Forget(LeaseKey key) {
  KnownRenewals& known = Known();
  const std::lock_guard lock(known.mutex);
  known.at.erase(key);
}

// The boot time of the keeper's last renewal of key, when it is within the
// deadline; -1 otherwise.
std::int64_t RenewedWithinDeadline(LeaseKey key) {
  const std::int64_t since = LeaseKeeper::OfThisProcess().SinceLastRenewalMs(key);
  if (since < 0 || since > HoldDeadlineMs()) return -1;
  return posix::ReadBootMilliseconds() - since;
}

bool Lost(FileVariable& lockFile, LeaseKey key) {
  Forget(key);
  LetGoOfLockFileOnly(lockFile);
  return false;
}

}  // namespace

// The one margin of the hold: the keeper renews no lease past it, and an
// ask finds a hold past it lost, so that a step fenced here and an ask agree
// on when a holder is lost.
std::int64_t HoldDeadlineMs() { return TrustedSinceRenewalMs(CurrentHoldTiming()); }

bool HoldAllowsStep(FileVariable& lockFile, const HeldLockFileMark& mark, FencedStep step) {
  if (!lockFile.IsOpen()) return false;
  const HeldLockFileMark held = mark.known ? mark : MarkOfHeldLockFile(lockFile);
  const LeaseKey key{held.device, held.inode};
  std::int64_t renewed = RenewedWithinDeadline(key);
  if (renewed < 0) return Lost(lockFile, key);
  bool ask = step == FencedStep::Rename;
  {
    // A renewal after a gap longer than the deadline (the keeper woke
    // first from a pause) may have been written into a lease another
    // computer broke meanwhile: only an ask tells.
    KnownRenewals& known = Known();
    const std::lock_guard lock(known.mutex);
    const auto last = known.at.find(key);
    if (last == known.at.end() || posix::ReadBootMilliseconds() - last->second > HoldDeadlineMs()) ask = true;
  }
  if (ask) {
    if (!HeldLockFileStands(lockFile, held)) {
      Forget(key);
      return false;
    }
    renewed = RenewedWithinDeadline(key);
    if (renewed < 0) return Lost(lockFile, key);
  }
  KnownRenewals& known = Known();
  const std::lock_guard lock(known.mutex);
  std::int64_t& last = known.at[key];
  last = std::max(last, renewed);
  return true;
}

void NoteHoldTaken(const FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return;
  posix::FileStatus status;
  if (!posix::StatusOfDescriptor(lockFile.Handle(), status).Ok()) return;
  const LeaseKey key{status.device, status.inode};
  const std::int64_t renewed = RenewedWithinDeadline(key);
  if (renewed < 0) return;
  KnownRenewals& known = Known();
  const std::lock_guard lock(known.mutex);
  std::int64_t& last = known.at[key];
  last = std::max(last, renewed);
}

HoldFence FenceOfHold(FileVariable& lockFile, const HeldLockFileMark& mark, std::function<void()> raiseLost) {
  return [&lockFile, &mark, raiseLost = std::move(raiseLost)](FencedStep step) {
    if (!HoldAllowsStep(lockFile, mark, step)) raiseLost();
  };
}

}  // namespace kv
