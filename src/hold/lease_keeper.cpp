#include "hold/lease_keeper.h"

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
    std::string bytes;
    std::int64_t renewedAtMs = 0;
    // A renewal is writing through fd, without the mutex: a write to a
    // share that hangs holds up no other lease's ask, take or release.
    bool writing = false;
  };

  std::mutex mutex;
  // Told whenever a write ends, for whoever waits to close its lease.
  std::condition_variable written;
  std::map<LeaseKey, Lease> leases;
  std::thread thread;

  static bool Rewrite(int fd, const std::string& bytes) {
    if (!posix::Seek(fd, 0, posix::Whence::Start).Ok()) return false;
    const posix::Result written = posix::Write(fd, bytes.data(), bytes.size());
    return written.Ok() && static_cast<std::size_t>(written.value) == bytes.size();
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
      std::string bytes;
      bool held = true;
      bool renewed = false;
    };
    std::vector<Work> work;
    {
      std::lock_guard lock(mutex);
      for (auto& [key, lease] : leases) {
        if (lease.writing) continue;
        lease.writing = true;
        work.push_back({key, lease.fd, lease.bytes});
      }
    }
    for (Work& item : work) {
      bool denied = false;
      // The holder's open denies others; once it is closed, nobody holds
      // the claim and its lease must run out.
      item.held = OtherOpensDenyAccess(item.fd, FileAccess::Read, denied) == 0 && denied;
      if (item.held && renew) item.renewed = Rewrite(item.fd, item.bytes);
    }
    {
      std::lock_guard lock(mutex);
      for (const Work& item : work) {
        const auto lease = leases.find(item.key);
        if (lease == leases.end() || lease->second.fd != item.fd) continue;
        lease->second.writing = false;
        if (!item.held) {
          posix::Close(lease->second.fd);
          leases.erase(lease);
        } else if (item.renewed) {
          lease->second.renewedAtMs = posix::ReadBootMilliseconds();
        }
      }
    }
    written.notify_all();
  }

  [[noreturn]] void Run() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(CurrentHoldTiming().renewMs));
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

void LeaseKeeper::Keep(LeaseKey key, int keeperFd, const std::string& bytes) {
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  if (const auto old = state.Settled(lock, key); old != state.leases.end()) posix::Close(old->second.fd);
  state.leases[key] = {keeperFd, bytes, posix::ReadBootMilliseconds()};
  if (!state.thread.joinable()) state.thread = std::thread([&state] { state.Run(); });
}

void LeaseKeeper::Forget(LeaseKey key) {
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  const auto lease = state.Settled(lock, key);
  if (lease == state.leases.end()) return;
  posix::Close(lease->second.fd);
  state.leases.erase(lease);
}

void LeaseKeeper::DropLetGo() { State().RenewAll(false); }

bool LeaseKeeper::RenewNow(LeaseKey key) {
  Impl& state = State();
  std::unique_lock lock(state.mutex);
  auto lease = state.Settled(lock, key);
  if (lease == state.leases.end()) return false;
  lease->second.writing = true;
  const int fd = lease->second.fd;
  const std::string bytes = lease->second.bytes;
  lock.unlock();
  const bool renewed = Impl::Rewrite(fd, bytes);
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
