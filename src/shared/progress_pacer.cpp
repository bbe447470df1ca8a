/*
 * Paces progress display on the steady clock, restarting the interval at each step let through.
 */
#include "shared/progress_pacer.h"

#include "shared/clock.h"

namespace kv {

ProgressPacer::ProgressPacer(std::int64_t intervalMs)
    : intervalMs_(intervalMs), lastShown_(CurrentClock().SteadyMilliseconds()) {}

bool ProgressPacer::Due(std::int64_t done, std::int64_t total) {
  const std::int64_t now = CurrentClock().SteadyMilliseconds();
  // At or past the total, a total of 0 included, the interval is ignored.
  if (now - lastShown_ < intervalMs_ && done < total) return false;
  lastShown_ = now;
  return true;
}

}  // namespace kv
