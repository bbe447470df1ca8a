/*
 * Keeps one process-wide policy behind a mutex and answers from it how to pause and whether to
 * stop. Callbacks are copied under the lock and run after its release; the single-try count is per
 * thread and needs no lock.
 */
#include "files/retry_policy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace kv {
namespace {

std::mutex policyMutex;
// A count, not a flag: the end of an inner scope leaves the outer one in force.
thread_local int singleTryScopes = 0;

RetryPolicy& InstalledPolicy() {
  static RetryPolicy policy = RetryPolicy::Defaults();
  return policy;
}

void RealSleep(int milliseconds) {
  const char* forbid = std::getenv("KV_FORBID_REAL_SLEEP");
  if (forbid && std::strcmp(forbid, "1") == 0) {
    std::fprintf(stderr, "A real pause of %d ms was asked for while KV_FORBID_REAL_SLEEP=1.\n", milliseconds);
    std::abort();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

RetryPolicy RetryPolicy::Defaults() { return RetryPolicy{}; }

RetryPolicy CurrentRetryPolicy() {
  std::lock_guard lock(policyMutex);
  return InstalledPolicy();
}

void RetryPause(int milliseconds) {
  // Called under the lock, a sleeper that reads the policy would deadlock, and other threads would
  // wait out the pause.
  std::function<void(int)> sleep;
  {
    std::lock_guard lock(policyMutex);
    sleep = InstalledPolicy().sleep;
  }
  if (milliseconds <= 0) return;
  if (sleep)
    sleep(milliseconds);
  else
    RealSleep(milliseconds);
}

bool RetryStopRequested() {
  if (singleTryScopes > 0) return true;
  std::function<bool()> stop;
  {
    std::lock_guard lock(policyMutex);
    stop = InstalledPolicy().stopRequested;
  }
  return stop && stop();
}

ScopedSingleTries::ScopedSingleTries() { ++singleTryScopes; }

ScopedSingleTries::~ScopedSingleTries() { --singleTryScopes; }

ScopedRetryPolicy::ScopedRetryPolicy(RetryPolicy policy) {
  std::lock_guard lock(policyMutex);
  previous_ = InstalledPolicy();
  InstalledPolicy() = std::move(policy);
}

ScopedRetryPolicy::~ScopedRetryPolicy() {
  std::lock_guard lock(policyMutex);
  // Scopes must end in reverse order, or an outdated policy is put back.
  InstalledPolicy() = std::move(previous_);
}

}  // namespace kv
