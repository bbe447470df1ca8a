/*
 * Repeats a file call until it succeeds or its failure is judged final. The retry functions share
 * one template and differ in where the pause and the attempt limit come from.
 */
#include "files/retry_loop.h"

#include "files/call_failure.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

template <class Pause>
void RetryLoop(Pause pauseMs, const std::function<void()>& op,
               const std::function<bool(const KvError&)>& goOn, int attempts = 0) {
  for (int failures = 0;;) {
    try {
      op();
      return;
    } catch (const KvError& e) {
      ++failures;
      // Tested left to right, so goOn is asked only when the failure can pass, attempts remain and
      // no stop is asked. With a limit of 18, the 18th failure is thrown after 17 pauses.
      if (!RetryLayerRetries(ClassifyCallFailure(e.ErrorCode())) ||
          failures >= (attempts > 0 ? attempts : CurrentRetryPolicy().attempts) || RetryStopRequested() ||
          (goOn && !goOn(e)))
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
  RetryLoop([pause] { return CurrentRetryPolicy().*pause; }, op, goOn);
}

void RetryWhileFailureCanPassAtMost(int attempts, int pauseMs, const std::function<void()>& op) {
  // RetryLoop takes 0 as "use the policy's count", so a count below 1 becomes 1.
  RetryLoop([pauseMs] { return pauseMs; }, op, {}, attempts < 1 ? 1 : attempts);
}

std::string FailureReason(const KvError& error) {
  if (error.ErrorCode() == 0) return error.Message();
  if (error.ErrorCode() == SharingViolationError()) return SharingViolationText();
  return posix::ErrorText(error.ErrorCode());
}

}  // namespace kv
