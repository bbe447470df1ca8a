#include "hold/hold_timing.h"

#include <algorithm>
#include <mutex>

namespace kv {
namespace {

std::mutex timingMutex;

HoldTiming& InstalledTiming() {
  static HoldTiming timing;
  return timing;
}

}  // namespace

HoldTiming CurrentHoldTiming() {
  std::lock_guard lock(timingMutex);
  return InstalledTiming();
}

int TrustedSinceRenewalMs(const HoldTiming& timing) {
  // The margin covers what lies between this holder's count and a judge's
  // and, as a fenced step begun right under it must end before any server
  // could show the lease run out, the step itself: a quarter of the lease at
  // least.
  return timing.leaseMs - std::max(timing.settleMs / 2, timing.leaseMs / 4);
}

ScopedHoldTiming::ScopedHoldTiming(HoldTiming timing) {
  std::lock_guard lock(timingMutex);
  previous_ = InstalledTiming();
  InstalledTiming() = timing;
}

ScopedHoldTiming::~ScopedHoldTiming() {
  std::lock_guard lock(timingMutex);
  InstalledTiming() = previous_;
}

}  // namespace kv
