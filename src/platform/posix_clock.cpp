/*
 * Reads the kernel's clocks and converts each reading to the units its callers use. Each function
 * takes its own fresh reading and keeps nothing between calls.
 */
#include "platform/posix_clock.h"

#include <ctime>

namespace kv::posix {

LocalClockReading ReadLocalClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // Date and milliseconds both come from this one reading, so they belong to the same second.
  localtime_r(&now.tv_sec, &local);
  LocalClockReading r;
  // The C library counts years from 1900 and months from 0: 125 and 0 mean January 2025.
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  r.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return r;
}

WallClockReading ReadWallClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_nsec)};
}

std::int64_t FileTimeClockStepNanoseconds() {
  // A tick of at most a second; where the step cannot be read, a second.
  timespec step{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &step) != 0 || step.tv_sec > 0) return 1000000000;
  return step.tv_nsec > 0 ? step.tv_nsec : 1000000000;
}

std::int64_t ReadSteadyMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The cast makes the product 64 bits wide. The fraction is cut, not rounded: 12 s and 345678901
  // ns give 12345.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t ReadBootMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace kv::posix
