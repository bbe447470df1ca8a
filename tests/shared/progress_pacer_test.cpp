#include "shared/progress_pacer.h"

#include <gtest/gtest.h>

#include "shared/clock.h"

namespace kv {
namespace {

TEST(ProgressPacerTest, ShowsAStepOncePerIntervalAndAlwaysTheEnd) {
  ManualClock clock;
  ScopedClock scope(clock);
  ProgressPacer pacer(100);
  struct Step {
    std::int64_t advanceMs;
    std::int64_t done;
    bool due;
  };
  const Step steps[] = {
      {0, 25, false},                    // a fast run's steps right after the start are not shown
      {99, 50, false},                   // nor just before the interval is up
      {1, 75, true},                     // the interval is up
      {60, 100, false},                  // counted from the last step shown, not from the start
      {40, 125, true},  {0, 200, true},  // the end, however soon
      {0, 200, true},                    // and again: an end is never held back
  };
  for (const Step& step : steps) {
    clock.Advance(step.advanceMs);
    EXPECT_EQ(pacer.Due(step.done, 200), step.due) << "at " << step.done;
  }
}

TEST(ProgressPacerTest, AnEmptyRunIsAtItsEnd) {
  ManualClock clock;
  ScopedClock scope(clock);
  ProgressPacer pacer;
  EXPECT_TRUE(pacer.Due(0, 0));
}

}  // namespace
}  // namespace kv
