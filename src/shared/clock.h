#pragma once
// Where the system reads the time: the local wall clock for dates and times
// of day, a steady clock for pauses. Tests put a ManualClock in place so no
// test waits for real or depends on the hour it runs at.
#include <atomic>
#include <cstdint>

namespace kv {

// A local date and time as the clock gives it.
struct TLocalDateTime {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TLocalDateTime LocalNow() = 0;
  // Milliseconds from an arbitrary start; never steps back.
  virtual std::int64_t SteadyMilliseconds() = 0;
};

// The clock in effect: the machine's, unless a test installed another.
Clock& CurrentClock();

// Whole milliseconds since 30 December 1899, 00:00 (the day count of the date
// routines times 86,400,000), and back. The calendar is the proleptic
// Gregorian one; fields are not checked here.
std::int64_t LocalDateTimeToMilliseconds(const TLocalDateTime& t);
TLocalDateTime MillisecondsToLocalDateTime(std::int64_t milliseconds);

// A clock that stands still until told to move. Each reading of the steady
// clock can move both clocks on by a fixed step, so a routine that spins on
// the clock ends without a real wait.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(const TLocalDateTime& start = {});
  TLocalDateTime LocalNow() override;
  std::int64_t SteadyMilliseconds() override;

  void Set(const TLocalDateTime& t);
  void Advance(std::int64_t milliseconds);
  void SetStepPerSteadyReading(std::int64_t milliseconds) { step_ = milliseconds; }
  int SteadyReadings() const { return steadyReadings_; }

 private:
  std::int64_t local_;
  std::int64_t steady_ = 0;
  std::int64_t step_ = 0;
  int steadyReadings_ = 0;
};

// Installs a clock for its lifetime (tests only, while no other thread reads
// the clock).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace kv
