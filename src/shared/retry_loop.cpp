/*
 * Runs an operation again after failures that may pass, pausing in between. Both public forms
 * share one loop and differ only in where the pause length comes from.
 */
#include "shared/retry_loop.h"

#include "shared/call_failure.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

template <class Pause>
void RetryLoop(Pause pauseMs, const std::function<void()>& op,
               const std::function<bool(const KvError&)>& goOn) {
  for (int failures = 0;;) {
    try {
      op();
      return;
    } catch (const KvError& e) {
      ++failures;
      // Counting precedes this test, so attempts is the total of runs: 3 means at most three runs
      // and two pauses. goOn is asked last, only when another run would otherwise follow.
      if (!RetryLayerRetries(ClassifyCallFailure(e.ErrorCode())) ||
          failures >= CurrentRetryPolicy().attempts || RetryStopRequested() || (goOn && !goOn(e)))
        throw;
    }
    RetryPause(pauseMs());
  }
}

}  // namespace

void RetryWhileFailureCanPass(int pauseMs, const std::function<void()>& op,
                              const std::function<bool(const KvError&)>& goOn) {
  RetryLoop([pauseMs] { return pauseMs; }, op, goOn);
}

void RetryWhileFailureCanPass(int RetryPolicy::*pause, const std::function<void()>& op,
                              const std::function<bool(const KvError&)>& goOn) {
  // Reads the policy anew at each pause.
  RetryLoop([pause] { return CurrentRetryPolicy().*pause; }, op, goOn);
}

}  // namespace kv
