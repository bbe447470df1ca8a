/*
 * Keeps claims alive by rewriting the bytes of their leases from one background thread, for as
 * long as another open still denies reading the file. Keep takes over a descriptor and starts the
 * thread on first use; from then on the keeper closes it, whether the lease is replaced,
 * forgotten, found let go or dropped at the end. One mutex guards the leases and the stop flag.
 */
#include "shared/lease_keeper.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/posix_clock.h"
#include "platform/posix_io.h"
#include "shared/hold_timing.h"
#include "shared/share_mode.h"

namespace kv {

struct LeaseKeeper::Impl {
  struct Lease {
    int fd = -1;
    std::string bytes;
    std::int64_t renewedAtMs = 0;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::map<LeaseKey, Lease> leases;
  bool stopping = false;
  std::thread thread;

  // Writes over the file from its start; a short write counts as a failure.
  static bool Rewrite(const Lease& lease) {
    if (!posix::Seek(lease.fd, 0, posix::Whence::Start).Ok()) return false;
    const posix::Result written = posix::Write(lease.fd, lease.bytes.data(), lease.bytes.size());
    return written.Ok() && static_cast<std::size_t>(written.value) == lease.bytes.size();
  }

  // Renews every lease whose holder still holds it (renew), or only looks;
  // drops the others.
  void RenewAll(bool renew = true) {
    std::lock_guard lock(mutex);
    for (auto lease = leases.begin(); lease != leases.end();) {
      // An error from the check drops the lease just as a missing holder does.
      bool denied = false;
      // The holder's open denies others; once it is closed, nobody holds
      // the claim and its lease must run out.
      if (OtherOpensDenyAccess(lease->second.fd, FileAccess::Read, denied) != 0 || !denied) {
        posix::Close(lease->second.fd);
        lease = leases.erase(lease);
        continue;
      }
      // A failed rewrite keeps the lease with its old time, so SinceLastRenewalMs goes on growing
      // until a later round succeeds.
      if (renew && Rewrite(lease->second)) lease->second.renewedAtMs = posix::ReadBootMilliseconds();
      ++lease;
    }
  }

  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait_for(lock, std::chrono::milliseconds(CurrentHoldTiming().renewMs));
      if (stopping) break;
      // RenewAll locks the same mutex, which is not recursive, so it must be free here; a stop set
      // meanwhile is caught by the loop's condition.
      lock.unlock();
      RenewAll();
      lock.lock();
    }
  }
};

LeaseKeeper& LeaseKeeper::OfThisProcess() {
  static LeaseKeeper keeper;
  return keeper;
}

LeaseKeeper::LeaseKeeper() : impl_(std::make_unique<Impl>()) {}

LeaseKeeper::~LeaseKeeper() {
  Impl& state = State();
  {
    std::lock_guard lock(state.mutex);
    state.stopping = true;
  }
  state.wake.notify_all();
  // The thread needs the mutex to leave Run, so joining while holding it would never end.
  if (state.thread.joinable()) state.thread.join();
  for (auto& [key, lease] : state.leases) posix::Close(lease.fd);
  state.leases.clear();
}

void LeaseKeeper::Keep(LeaseKey key, int keeperFd, const std::string& bytes) {
  Impl& state = State();
  std::lock_guard lock(state.mutex);
  if (const auto old = state.leases.find(key); old != state.leases.end()) posix::Close(old->second.fd);
  state.leases[key] = {keeperFd, bytes, posix::ReadBootMilliseconds()};
  if (!state.thread.joinable()) state.thread = std::thread([&state] { state.Run(); });
}

void LeaseKeeper::Forget(LeaseKey key) {
  Impl& state = State();
  std::lock_guard lock(state.mutex);
  const auto lease = state.leases.find(key);
  if (lease == state.leases.end()) return;
  posix::Close(lease->second.fd);
  state.leases.erase(lease);
}

void LeaseKeeper::DropLetGo() { State().RenewAll(false); }

bool LeaseKeeper::RenewNow(LeaseKey key) {
  Impl& state = State();
  std::lock_guard lock(state.mutex);
  const auto lease = state.leases.find(key);
  if (lease == state.leases.end() || !Impl::Rewrite(lease->second)) return false;
  lease->second.renewedAtMs = posix::ReadBootMilliseconds();
  return true;
}

std::int64_t LeaseKeeper::SinceLastRenewalMs(LeaseKey key) {
  Impl& state = State();
  std::lock_guard lock(state.mutex);
  const auto lease = state.leases.find(key);
  // No lease, or one already dropped, gives -1, which differs from the 0 of a lease renewed just
  // now.
  if (lease == state.leases.end()) return -1;
  return posix::ReadBootMilliseconds() - lease->second.renewedAtMs;
}

}  // namespace kv
