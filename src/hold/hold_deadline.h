#pragma once
// The deadline that fences a holder. Another computer may break a hold
// once the server shows its lease unrenewed for a lease's time
// (lock_file_hold.h); a holder that was stopped or slept cannot tell how
// long from its own ask, made before the pause. So every step that cannot
// be undone (a file written into what the hold keeps, a rename, a
// deletion) first passes the fence: this holder's last renewal that is
// known to have reached a hold that stood must be younger than the lease
// less a margin, by the boot clock, which counts a suspend. A renewal is
// known so when the lease was seen still named since it was made, or when
// the renewal before it was itself still within the deadline as it came
// (no gap in which a breaker could come). Past it the hold is lost: let
// go, nothing deleted, and the step is not taken. A rename that cannot be
// undone asks whether the hold stands every time as well.
#include <cstdint>
#include <functional>

#include "files/file_variable.h"
#include "hold/lock_file_hold.h"

namespace kv {

enum class FencedStep {
  Write,   // a file written or deleted in what the hold keeps
  Rename,  // a rename that cannot be undone: the hold is asked again too
};

// How long after its last known renewal a hold may still take a step, by
// the boot clock: TrustedSinceRenewalMs of the current hold timing, the
// margin the keeper and an ask (HeldLockFileStands) go by as well.
std::int64_t HoldDeadlineMs();

// Whether the hold of lockFile (known by mark, as taken) may take the step
// now. False when the lease is past its deadline, or the ask finds it lost:
// the hold is let go then, nothing deleted. A look that fails raises, as
// HeldLockFileStands does.
bool HoldAllowsStep(FileVariable& lockFile, const HeldLockFileMark& mark, FencedStep step);

// Called right after the hold of lockFile was taken: the take, which made
// its lease and saw nobody else's beside it, counts as its last known
// renewal, so that the run's first steps ask nothing more within the
// deadline. Where the lease cannot be looked at, nothing is noted (the
// first step asks).
void NoteHoldTaken(const FileVariable& lockFile);

// What a run that writes under a hold calls before each such step; it
// raises when the hold may no longer take it. Empty: nothing is held to
// fence (a writer run by a test, or a holder that asks otherwise).
using HoldFence = std::function<void(FencedStep)>;

inline void PassHoldFence(const HoldFence& fence, FencedStep step) {
  if (fence) fence(step);
}

// The fence of the hold of lockFile: raiseLost raises what the run tells
// of a lost hold. lockFile and mark must outlive the fence.
HoldFence FenceOfHold(FileVariable& lockFile, const HeldLockFileMark& mark, std::function<void()> raiseLost);

}  // namespace kv
