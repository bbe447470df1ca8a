#pragma once
// How long a nest may work, and how it is stopped. The time limits of the
// length nesting (a combination search, the limited-stock optimisation) are
// read either from a clock, as a shop's nest runs, or from a count of search
// steps, so that the same input and budget give the same result on any
// machine. Abort is polled through the caller's callback.
#include <cstdint>
#include <functional>

#include "shared/clock.h"

namespace kv {

struct TNestWorkLimits {
  // 0: limits are measured on the clock. Above 0: a limit of s seconds is
  // s * StepsPerSecond search steps, whatever the machine.
  std::int64_t StepsPerSecond = 0;
  // The clock for the first mode; null means the machine's.
  Clock* TimeSource = nullptr;
};

class NestWorkMeter {
 public:
  NestWorkMeter(const TNestWorkLimits& limits, std::function<bool()> abortRequested);

  void AddSteps(std::int64_t steps) { steps_ += steps; }
  std::int64_t Steps() const { return steps_; }

  // Seconds on the meter's own scale since an arbitrary start.
  double Now();
  double SecondsSince(double start) { return Now() - start; }

  // True once the caller asked to stop; polled at most every 4096 steps
  // unless forced, and sticky.
  bool AbortRequested(bool force = false);
  bool Aborted() const { return aborted_; }
  void SetAborted() { aborted_ = true; }

 private:
  TNestWorkLimits limits_;
  std::function<bool()> abortRequested_;
  std::int64_t steps_ = 0;
  std::int64_t lastPoll_ = -1;
  bool aborted_ = false;
};

}  // namespace kv
