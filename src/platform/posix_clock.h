#pragma once
// The machine's clocks, read through the C library.
#include <cstdint>

namespace kv::posix {

struct LocalClockReading {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 0..59; a leap second reads as 59
  int millisecond = 0;
};

// The wall clock in the machine's local time zone.
LocalClockReading ReadLocalClock();
// A clock that never steps back, in milliseconds from an arbitrary start.
std::int64_t ReadSteadyMilliseconds();
// The same, counting the time the machine slept too (a laptop's lid shut, a
// process stopped by a signal counts anyway): how long a holder of a claim
// went without renewing it.
std::int64_t ReadBootMilliseconds();

// The wall clock in UTC, to the nanosecond: the clock this computer's file
// systems stamp times by.
struct WallClockReading {
  std::int64_t seconds = 0;  // since the epoch
  std::int32_t nanoseconds = 0;
};
WallClockReading ReadWallClock();
// The step of the clock the kernel stamps file times with (the coarse wall
// clock, which moves once a tick), in nanoseconds.
std::int64_t FileTimeClockStepNanoseconds();

}  // namespace kv::posix
