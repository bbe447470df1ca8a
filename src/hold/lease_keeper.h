#pragma once
// Renews the leases of the claims this process holds (lock_file_hold.h), on
// a thread of its own, so that a hold stays alive however long the program
// works on something else: a sort, a restore, a dialog left open. Each lease
// is renewed through an open of the keeper's own, by rewriting its bytes,
// which makes the server stamp the file with its own time. The keeper stops
// renewing a lease once its holder's open is gone (the holder closed its
// lock file, whatever way), so that a claim let go without its release is
// dead to the other computers within one lease, and at once to this one.
#include <cstdint>
#include <memory>
#include <string>

namespace kv {

// A lease file as its holder's way into the place numbers it.
struct LeaseKey {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator<(const LeaseKey& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

class LeaseKeeper {
 public:
  static LeaseKeeper& OfThisProcess();
  ~LeaseKeeper();
  LeaseKeeper(const LeaseKeeper&) = delete;
  LeaseKeeper& operator=(const LeaseKeeper&) = delete;

  // Takes over keeperFd, an open of the lease file for reading and writing
  // beside the holder's own, and renews the lease through it with bytes
  // until the holder's open no longer denies others, or Forget.
  void Keep(LeaseKey key, int keeperFd, const std::string& bytes);
  // Stops renewing and closes the keeper's open: before the lease file is
  // deleted, so that nothing of this process keeps it. A renewal writing
  // this lease is waited for; one of another lease never is.
  void Forget(LeaseKey key);
  // Stops renewing, at once, every lease whose holder's open is gone: after
  // a holder let go of one it could no longer name.
  void DropLetGo();
  // Renews at once; false when the write did not reach the place (the
  // lease is not kept, or its open went stale with a dropped connection).
  bool RenewNow(LeaseKey key);
  // Milliseconds by the boot clock since the last renewal that reached the
  // place (the take counts as one); -1 when the lease is not kept.
  std::int64_t SinceLastRenewalMs(LeaseKey key);

 private:
  LeaseKeeper();
  struct Impl;
  Impl& State() { return *impl_; }
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
