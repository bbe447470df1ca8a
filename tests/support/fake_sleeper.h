#pragma once
// Replaces the file layer's pauses for the lifetime of the object: every pause
// is recorded instead of slept, and an action can run after pause n (release
// another process's lock, delete a file, end a fault). Installs the default
// retry policy (or the one given) with this sleeper.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "files/retry_policy.h"

namespace kv::test {

class FakeSleeper {
 public:
  // On a real share, the client and the server settle in their own time
  // (a close handed on to the server after it returned, a cache a second
  // old), which no recorded pause waits for: a test there lets each pause
  // run for real, up to the cap, and still records it whole.
  struct RealPausesUpTo {
    int ms;
  };

  FakeSleeper() : FakeSleeper(RetryPolicy::Defaults()) {}
  explicit FakeSleeper(RetryPolicy policy) : scope_(WithSleeper(std::move(policy))) {}
  explicit FakeSleeper(RealPausesUpTo cap, RetryPolicy policy = RetryPolicy::Defaults())
      : realCapMs_(cap.ms), scope_(WithSleeper(std::move(policy))) {}
  FakeSleeper(const FakeSleeper&) = delete;
  FakeSleeper& operator=(const FakeSleeper&) = delete;

  // Runs action right after pause number n (counted from 1) was recorded.
  FakeSleeper& After(int n, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_[n] = std::move(action);
    return *this;
  }

  std::vector<int> Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  int Count() const { return static_cast<int>(Pauses().size()); }
  int TotalMilliseconds() const {
    auto p = Pauses();
    return std::accumulate(p.begin(), p.end(), 0);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    pauses_.clear();
    actions_.clear();
  }

 private:
  RetryPolicy WithSleeper(RetryPolicy policy) {
    policy.sleep = [this](int ms) { Record(ms); };
    return policy;
  }
  void Record(int ms) {
    if (realCapMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, realCapMs_)));
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      pauses_.push_back(ms);
      auto it = actions_.find(static_cast<int>(pauses_.size()));
      if (it != actions_.end()) action = it->second;
    }
    if (action) action();
  }

  int realCapMs_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
  std::map<int, std::function<void()>> actions_;
  ScopedRetryPolicy scope_;
};

// What a test on a real share lets each of the program's pauses run for.
inline constexpr FakeSleeper::RealPausesUpTo kPausesOnAShare{50};

}  // namespace kv::test
