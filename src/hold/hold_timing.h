#pragma once
// How long a claim of the one hold (lock_file_hold.h) lives without being
// renewed, how often its holder renews it, and how long a holder that found
// its renewal late waits for its renewal to reach every client before it
// trusts its hold again. One set for every hold of the process.
namespace kv {

struct HoldTiming {
  // A claim whose lease the server shows unrenewed for longer is dead.
  int leaseMs = 20000;
  // How often the holder's keeper renews it: several renewals fit in one
  // lease, so a late one or two never lose it.
  int renewMs = 4000;
  // How long a renewal may take to show through another client's cache
  // (smbnetfs answers looks from its cache for about a second).
  int settleMs = 3000;
};

HoldTiming CurrentHoldTiming();

// How long after this holder's last renewal that reached the place its hold
// is still its own: a lease less a margin for what lies between its count
// and the server's (the time a judge's reading of the server's clock takes,
// a client's cache) and for a step begun right under it. Past it another computer may have found the lease
// dead and taken the claim, whatever a look shows now. The one margin of the hold: the keeper renews no lease
// past it, an ask finds a hold past it lost, and the deadline's fence (hold_deadline.h) lets no step be taken
// past it.
int TrustedSinceRenewalMs(const HoldTiming& timing);

// Replaces the timing for its lifetime: for tests, whose holders and helper
// processes use short leases, and only while no hold is held.
class ScopedHoldTiming {
 public:
  explicit ScopedHoldTiming(HoldTiming timing);
  ~ScopedHoldTiming();
  ScopedHoldTiming(const ScopedHoldTiming&) = delete;
  ScopedHoldTiming& operator=(const ScopedHoldTiming&) = delete;

 private:
  HoldTiming previous_;
};

}  // namespace kv
