#pragma once
// The one retry loop of the file layer. Every routine that tries a file call
// again (the looks, the retrying operations, the verified removals, renames
// and folder creations, the whole-file reads) goes through it, so all of
// them read a failure's errno the same way (call_failure.h) and wait by the
// same policy (retry_policy.h).
#include <functional>
#include <string>

#include "files/retry_policy.h"

namespace kv {

class KvError;

// Attempts op until it raises no KvError. A failure is attempted again, after
// the pause, only while the classification says it can pass (or the name may
// be back in a moment), fewer than the policy's attempts have failed, no stop
// is asked and goOn (when given) agrees; otherwise that KvError passes on
// unchanged, for the caller to word. Anything else op raises passes at once.
void RetryWhileFailureCanPass(int pauseMs, const std::function<void()>& op,
                              const std::function<bool(const KvError&)>& goOn = {});
// The same with the policy's pause of that name (asked only after a failure:
// a backup makes tens of thousands of looks, nearly all answered at once).
void RetryWhileFailureCanPass(int RetryPolicy::*pause, const std::function<void()>& op,
                              const std::function<bool(const KvError&)>& goOn = {});
// The same with a count of attempts and a pause of the routine's own, for a
// routine whose callers wait less than the file layer does (a default file
// of the nesting, the print file, the launcher's mutex). A failure that
// cannot pass is still raised at its first attempt.
void RetryWhileFailureCanPassAtMost(int attempts, int pauseMs, const std::function<void()>& op);

// The reason of a failed call as a message tells it: the system's text for
// its errno (a hold of another open in the house's words), or the error's own
// message where it carries no errno.
std::string FailureReason(const KvError& error);

}  // namespace kv
