/*
 * Keeps a nest's time by counted steps or by a steady clock, and polls the caller for an abort. At
 * 1000 steps per second, 2500 steps read as 2.5 seconds.
 */
#include "nesting/nest_work_meter.h"

namespace kv {

NestWorkMeter::NestWorkMeter(const TNestWorkLimits& limits, std::function<bool()> abortRequested)
    : limits_(limits), abortRequested_(std::move(abortRequested)) {}

double NestWorkMeter::Now() {
  if (limits_.StepsPerSecond > 0)
    return static_cast<double>(steps_) / static_cast<double>(limits_.StepsPerSecond);
  Clock& clock = limits_.TimeSource ? *limits_.TimeSource : CurrentClock();
  return static_cast<double>(clock.SteadyMilliseconds()) / 1000.0;
}

bool NestWorkMeter::AbortRequested(bool force) {
  if (aborted_) return true;
  if (!abortRequested_) return false;
  // lastPoll_ is -1 until the first poll, which therefore need not wait for 4096 steps.
  if (!force && lastPoll_ >= 0 && steps_ - lastPoll_ < 4096) return false;
  lastPoll_ = steps_;
  if (abortRequested_()) aborted_ = true;
  return aborted_;
}

}  // namespace kv
