/*
 * Supplies the current time from the machine or from an installed replacement, and converts
 * calendar fields to and from a millisecond count. ManualClock keeps its local time as such a
 * count, so moving it is plain addition. ScopedClock swaps a shared atomic pointer and puts the
 * earlier one back, so nested scopes must end in reverse order.
 */
#include "shared/clock.h"

#include <chrono>

#include "platform/posix_clock.h"
#include "shared/day_length.h"

namespace kv {
namespace {

class MachineClock final : public Clock {
 public:
  TLocalDateTime LocalNow() override {
    const posix::LocalClockReading r = posix::ReadLocalClock();
    return {r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
  }
  std::int64_t SteadyMilliseconds() override { return posix::ReadSteadyMilliseconds(); }
};

MachineClock machineClock;
std::atomic<Clock*> installed{nullptr};

std::chrono::sys_days DayZero() {
  using namespace std::chrono;
  return sys_days{year{1899} / December / 30};
}

// Floor division, so times before day zero split into a day and a positive time.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Plain division rounds toward zero; one is taken off when a remainder is left and the signs
  // differ, so -1 ms falls in day -1, not day 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

Clock& CurrentClock() {
  Clock* clock = installed.load();
  return clock ? *clock : machineClock;
}

std::int64_t LocalDateTimeToMilliseconds(const TLocalDateTime& t) {
  using namespace std::chrono;
  const sys_days date{year{t.Year} / month{static_cast<unsigned>(t.Month)} /
                      day{static_cast<unsigned>(t.Day)}};
  const std::int64_t days = (date - DayZero()).count();
  // 31 December 1899, 01:00 is 1 * 86,400,000 + 3,600,000 = 90,000,000. The 60LL keeps the sum in
  // 64 bits.
  return days * kMillisecondsPerDay + ((t.Hour * 60LL + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond;
}

TLocalDateTime MillisecondsToLocalDateTime(std::int64_t milliseconds) {
  using namespace std::chrono;
  const std::int64_t days = FloorDiv(milliseconds, kMillisecondsPerDay);
  // Never negative, thanks to the floor: -1 ms leaves 86,399,999, which reads as 29 December 1899,
  // 23:59:59.999.
  std::int64_t rest = milliseconds - days * kMillisecondsPerDay;
  const year_month_day date{DayZero() + std::chrono::days{days}};
  TLocalDateTime t;
  t.Year = static_cast<int>(date.year());
  t.Month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.Day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.Millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  t.Second = static_cast<int>(rest % 60);
  rest /= 60;
  t.Minute = static_cast<int>(rest % 60);
  t.Hour = static_cast<int>(rest / 60);
  return t;
}

ManualClock::ManualClock(const TLocalDateTime& start) : local_(LocalDateTimeToMilliseconds(start)) {}

TLocalDateTime ManualClock::LocalNow() { return MillisecondsToLocalDateTime(local_); }

std::int64_t ManualClock::SteadyMilliseconds() {
  ++steadyReadings_;
  const std::int64_t reading = steady_;
  // Moves the clocks after the reading is taken, so the caller sees the step only next time.
  Advance(step_);
  return reading;
}

// Sets the local time alone; the steady clock must not jump with it.
void ManualClock::Set(const TLocalDateTime& t) { local_ = LocalDateTimeToMilliseconds(t); }

void ManualClock::Advance(std::int64_t milliseconds) {
  local_ += milliseconds;
  steady_ += milliseconds;
}

// Only the address is kept, so the clock must outlive this scope.
ScopedClock::ScopedClock(Clock& clock) : previous_(installed.exchange(&clock)) {}

ScopedClock::~ScopedClock() { installed.store(previous_); }

}  // namespace kv
