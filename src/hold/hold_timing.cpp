#include "hold/hold_timing.h"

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

int TrustedSinceRenewalMs(const HoldTiming& timing) { return timing.leaseMs - timing.settleMs / 2; }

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
