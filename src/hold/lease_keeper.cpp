#include "hold/lease_keeper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/share_mode.h"
#include "hold/hold_timing.h"
#include "platform/posix_clock.h"
#include "platform/posix_io.h"

namespace kv {

struct LeaseKeeper::Impl {
  struct Lease {
    int fd = -1;
    // The folder the lease is named in (a place only) and its name, for a
    // renewal through an open of its own; -1 renews through fd.
    int folderFd = -1;
    std::string name;
    std::string bytes;
    std::int64_t renewedAtMs = 0;
    // When a renewal was last tried, reaching the place or not.
    std::int64_t triedAtMs = 0;
    // A renewal is writing through fd, without the mutex: a write to a
    // share that hangs holds up no other lease's ask, take or release.
    bool writing = false;
  };

  std::mutex mutex;
  // Told whenever a write ends, for whoever waits to close its lease.
  std::condition_variable written;
  std::map<LeaseKey, Lease> leases;
  std::thread thread;

  static bool RewriteThrough(int fd, const std::string& bytes) {
    if (!posix::Seek(fd, 0, posix::Whence::Start).Ok()) return false;
    const posix::Result written = posix::Write(fd, bytes.data(), bytes.size());
    return written.Ok() && static_cast<std::size_t>(written.value) == bytes.size();
  }

  // One renewal of the lease at key: true once the write reached the place
  // (the close included, which is when an SMB server stamps the time).
  static bool Rewrite(LeaseKey key, int fd, int folderFd, const std::string& name, const std::string& bytes) {
    if (folderFd < 0) return RewriteThrough(fd, bytes);
    // A read through the keeper's own open, whose answer is not needed: a
    // client that reconnected (smbnetfs) opens the lease anew at the
    // server for it, which then keeps it open again for this holder, so
    // that nobody breaks it while the holder pauses.
    char byte = 0;
    if (posix::Seek(fd, 0, posix::Whence::Start).Ok()) posix::Read(fd, &byte, 1);
    const posix::Result opened =
        posix::OpenAt(folderFd, name, posix::kOpenRead | posix::kOpenWrite | posix::kOpenNoFollow);
    if (!opened.Ok()) return false;
    const int fresh = static_cast<int>(opened.value);
    posix::FileStatus status;
    // Written only while the name leads to our lease: a breaker's file, or
    // anything put at the name, is never touched.
    const bool ours = posix::StatusOfDescriptor(fresh, status).Ok() && status.device == key.device &&
                      status.inode == key.inode;
    const bool written = ours && RewriteThrough(fresh, bytes);
    if (!posix::Close(fresh).Ok() || !written) return false;
    // Still at its name once written: a breaker that took it aside before
    // it looked at the lease's time again found it renewed and gave it back;
    // one that took it aside after, deleting it, is seen here.
    posix::FileStatus there;
    return posix::StatusAt(folderFd, name, false, there).Ok() && there.device == key.device &&
           there.inode == key.inode;
  }

  // Past this holder's trust in it (hold_timing.h) a lease is never renewed
  // again: another may have found it dead meanwhile, and the holder finds
  // its hold lost at its next ask, whichever of the two wakes first.
  static bool TooLateToRenew(const Lease& lease) {
    return posix::ReadBootMilliseconds() - lease.renewedAtMs > TrustedSinceRenewalMs(CurrentHoldTiming());
  }

  static void CloseLease(const Lease& lease) {
    posix::Close(lease.fd);
    if (lease.folderFd >= 0) posix::Close(lease.folderFd);
  }

  // Waits, the mutex held in lock, until no renewal writes the lease at key;
  // the lease as it then stands, or leases.end().
  std::map<LeaseKey, Lease>::iterator Settled(std::unique_lock<std::mutex>& lock, LeaseKey key) {
    written.wait(lock, [&] {
      const auto lease = leases.find(key);
      return lease == leases.end() || !lease->second.writing;
    });
    return leases.find(key);
  }

  // Renews every lease whose holder still holds it (renew), or only looks;
  // drops the others. The looks and writes go without the mutex, each lease
  // marked as being written so that nobody closes it meanwhile.
  void RenewAll(bool renew = true) {
    struct Work {
      LeaseKey key;
      int fd;
      int folderFd;
      std::string name;
      std::string bytes;
      bool held = true;
      bool renewed = false;
    };
    std::vector<Work> work;
    {
      std::lock_guard lock(mutex);
      for (auto& [key, lease] : leases) {
        if (lease.writing || (renew && TooLateToRenew(lease))) continue;
        if (renew && posix::ReadBootMilliseconds() - lease.triedAtMs < CurrentHoldTiming().renewMs) continue;
        lease.writing = true;
        if (renew) lease.triedAtMs = posix::ReadBootMilliseconds();
        work.push_back({key, lease.fd, lease.folderFd, lease.name, lease.bytes});
      }
    }
    for (Work& item : work) {
      bool denied = false;
      // The holder's open denies others; once it is seen closed, nobody
      // holds the claim and its lease must run out. A test that failed
      // tells nothing: the lease is kept and renewed.
      const int error = OtherOpensDenyAccess(item.fd, FileAccess::Read, denied);
      item.held = error != 0 || denied;
      if (item.held && renew) item.renewed = Rewrite(item.key, item.fd, item.folderFd, item.name, item.bytes);
    }
    {
      std::lock_guard lock(mutex);
      for (const Work& item : work) {
        const auto lease = leases.find(item.key);
        if (lease == leases.end() || lease->second.fd != item.fd) continue;
        lease->second.writing = false;
        if (!item.held) {
          CloseLease(lease->second);
          leases.erase(lease);
        } else if (item.renewed) {
          lease->second.renewedAtMs = posix::ReadBootMilliseconds();
        }
      }
    }
    written.notify_all();
  }

  // Each lease is renewed once a renewal period after its last try, the
  // period read anew at every turn.
  [[noreturn]] void Run() {
    for (;;) {
      const int renewMs = CurrentHoldTiming().renewMs;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(renewMs / 4, 10, 250)));
      RenewAll();
    }
  }
};

// Never destroyed: its thread renews until the process ends, and the
// system closes what it still keeps with the process, as for a program
// killed (a program lets go of its holds before it ends). A keeper stopped
// by the exit's destructors would race the threads still running then.
LeaseKeeper& LeaseKeeper::OfThisProcess() {
  static LeaseKeeper* const keeper = new LeaseKeeper;
  return *keeper;
}

LeaseKeeper::LeaseKeeper() : impl_(std::make_unique<Impl>()) {}

LeaseKeeper::~LeaseKeeper() = default;

void LeaseKeeper::Keep(LeaseKey key, int keeperFd, int folderFd, const std::string& name,
                       const std::string& bytes) {
  int place = -1;
  if (folderFd >= 0) {
    // Its own place in the folder: the caller closes its descriptor.
    const posix::Result kept = posix::OpenAt(folderFd, ".", posix::kOpenPathOnly | posix::kOpenDirectory);
    if (kept.Ok()) place = static_cast<int>(kept.value);
  }
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  if (const auto old = state.Settled(lock, key); old != state.leases.end()) Impl::CloseLease(old->second);
  const std::int64_t now = posix::ReadBootMilliseconds();
  state.leases[key] = {keeperFd, place, name, bytes, now, now};
  if (!state.thread.joinable()) state.thread = std::thread([&state] { state.Run(); });
}

void LeaseKeeper::Keep(LeaseKey key, int keeperFd, const std::string& bytes) {
  Keep(key, keeperFd, -1, std::string(), bytes);
}

void LeaseKeeper::Forget(LeaseKey key) {
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  const auto lease = state.Settled(lock, key);
  if (lease == state.leases.end()) return;
  Impl::CloseLease(lease->second);
  state.leases.erase(lease);
}

void LeaseKeeper::DropLetGo() { State().RenewAll(false); }

bool LeaseKeeper::RenewNow(LeaseKey key) {
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  auto lease = state.Settled(lock, key);
  if (lease == state.leases.end() || Impl::TooLateToRenew(lease->second)) return false;
  lease->second.writing = true;
  const Impl::Lease renewing = lease->second;
  lock.unlock();
  const bool renewed = Impl::Rewrite(key, renewing.fd, renewing.folderFd, renewing.name, renewing.bytes);
  lock.lock();
  // Only this call marked it as written: nobody erased or replaced it since.
  lease = state.leases.find(key);
  lease->second.writing = false;
  if (renewed) lease->second.renewedAtMs = posix::ReadBootMilliseconds();
  lock.unlock();
  state.written.notify_all();
  return renewed;
}

std::int64_t LeaseKeeper::SinceLastRenewalMs(LeaseKey key) {
  Impl& state = State();
  std::lock_guard lock(state.mutex);
  const auto lease = state.leases.find(key);
  if (lease == state.leases.end()) return -1;
  return posix::ReadBootMilliseconds() - lease->second.renewedAtMs;
}

}  // namespace kv
