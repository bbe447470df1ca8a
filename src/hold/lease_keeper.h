#pragma once
// Renews the leases of the claims this process holds (lock_file_hold.h), on
// a thread of its own, so that a hold stays alive however long the program
// works on something else: a sort, a restore, a dialog left open. Each lease
// is renewed by opening it anew, rewriting its bytes and closing it: an SMB
// server stamps a handle's writes with its time once, and again only when
// that handle closes, so a rewrite through an open kept for good would show
// the other computers the lease's first time only. The keeper stops renewing
// a lease once its holder's open is seen gone (the holder closed its lock
// file, whatever way), so that a claim let go without its release is dead to
// the other computers within one lease, and at once to this one. A renewal
// or a look that fails (EINTR, a passing EIO) changes nothing: the lease is
// renewed at the next turn. A renewal counts once the lease is seen still at
// its name after the write. A lease whose last renewal is older than its
// holder may trust (TrustedSinceRenewalMs: a process stopped, a machine
// asleep) is never renewed again, so that a holder woken past it is lost
// for certain, not only when its keeper happened to wake after its ask.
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

  // Takes over keeperFd, an open of the lease file beside the holder's own
  // (through which the holder's open is asked), and renews the lease name in
  // the folder open at folderFd with bytes, through an open made for each
  // renewal, until the holder's open no longer denies others, or Forget.
  // The folder is kept as a place to reach the name from (nothing opened on
  // the server); a name that no longer leads to the lease is not written.
  void Keep(LeaseKey key, int keeperFd, int folderFd, const std::string& name, const std::string& bytes);
  // The same, renewing through keeperFd itself: for a place whose server
  // stamps every write.
  void Keep(LeaseKey key, int keeperFd, const std::string& bytes);
  // Stops renewing and closes the keeper's open: before the lease file is
  // deleted, so that nothing of this process keeps it. A renewal writing
  // this lease is waited for; one of another lease never is.
  void Forget(LeaseKey key);
  // Stops renewing, at once, every lease whose holder's open is gone: after
  // a holder let go of one it could no longer name.
  void DropLetGo();
  // Renews at once; false when the write did not reach the place (the
  // lease is not kept, its name no longer leads to it, the call failed) or
  // it is too late to renew it.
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
