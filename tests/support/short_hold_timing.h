// Short leases for a test whose holders are killed or stopped: a dead
// holder's claim then runs out within the test, here and in every helper
// program the test starts, which take the timing from the environment.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hold/hold_timing.h"
#include "support/scoped_environment.h"

namespace kv::test {

inline constexpr const char* kHoldTimingVariable = "KV_TEST_HOLD_TIMING";

// The timing a test set for this helper program ("LEASE,RENEW,SETTLE" in
// milliseconds), or the program's own.
inline HoldTiming HoldTimingOfTest() {
  HoldTiming timing = CurrentHoldTiming();
  if (const char* set = std::getenv(kHoldTimingVariable))
    std::sscanf(set, "%d,%d,%d", &timing.leaseMs, &timing.renewMs, &timing.settleMs);
  return timing;
}

// Samba stamps a write's time up to two seconds after the write, as Windows
// does: a lease runs out that much later by the server's clock, and a look
// through another client sees it a moment after that.
constexpr int PastTheLeaseMs(const HoldTiming& timing) { return timing.leaseMs + 2000 + 1500; }

// Sets the timing in this process and for the helper programs it starts.
class ScopedShortHoldTiming {
 public:
  explicit ScopedShortHoldTiming(HoldTiming timing)
      : environment_(kHoldTimingVariable, std::to_string(timing.leaseMs) + "," +
                                              std::to_string(timing.renewMs) + "," +
                                              std::to_string(timing.settleMs)),
        timing_(timing) {}

 private:
  ScopedEnvironment environment_;
  ScopedHoldTiming timing_;
};

}  // namespace kv::test
