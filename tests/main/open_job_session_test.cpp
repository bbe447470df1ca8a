// When the open job is written by itself: after 50 unsaved changes, or after
// more than 900 seconds with any, counted on the program's clock.
#include <gtest/gtest.h>

#include "main/open_job_session.h"
#include "shared/clock.h"

namespace kv {
namespace {

class AutoSaveTest : public ::testing::Test {
 protected:
  AutoSaveTest() : clock(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0}), scoped(clock) { ResetOpenJobSession(); }
  ManualClock clock;
  ScopedClock scoped;
};

TEST_F(AutoSaveTest, FortyNineChangesInTenMinutesWaitAndTheFiftiethSaves) {
  MarkJobSaved();
  for (int change = 1; change <= 49; ++change) {
    clock.Advance(12'000);  // 49 changes over about ten minutes
    ++UnsavedChangeCount;
    ASSERT_FALSE(AutoSaveIsDue()) << change;
  }
  clock.Advance(12'000);
  ++UnsavedChangeCount;
  EXPECT_TRUE(AutoSaveIsDue());
}

TEST_F(AutoSaveTest, TimeSinceTheLastSaveCountsOnlyWithChanges) {
  struct Case {
    int changes;
    std::int64_t elapsedMs;
    bool due;
  } cases[] = {
      {0, 5'000'000, false},  // nothing to save, however long
      {1, 900'000, false},    // exactly 900 s
      {1, 900'750, false},    // 750 ms over still counts as 900 s
      {1, 900'751, true},     // the remainder rounds up to 901 s
      {1, 901'000, true},
      {49, 899'000, false},
      {50, 0, true},
  };
  for (const Case& c : cases) {
    clock.Set(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0});
    MarkJobSaved();
    UnsavedChangeCount = c.changes;
    clock.Advance(c.elapsedMs);
    EXPECT_EQ(AutoSaveIsDue(), c.due) << c.changes << " changes after " << c.elapsedMs << " ms";
  }
}

TEST_F(AutoSaveTest, ASaveStartsTheCountAndTheTimeAgain) {
  UnsavedChangeCount = 12;
  clock.Advance(3'600'000);
  EXPECT_TRUE(AutoSaveIsDue());
  MarkJobSaved();
  EXPECT_EQ(UnsavedChangeCount, 0);
  EXPECT_FALSE(AutoSaveIsDue());
  UnsavedChangeCount = 1;
  clock.Advance(600'000);
  EXPECT_FALSE(AutoSaveIsDue());
}

TEST(TypesToWrite, EachChoiceRewritesItsTypesOnly) {
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    EXPECT_TRUE(TypeIsWritten(TTypesToWrite::AllTypes, type));
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyPlates, type), type == kTypePlate);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyBars, type), type == kTypeBar);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyPlatesAndBars, type), type == kTypePlate || type == kTypeBar);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyTSAndSquareRectHSS, type), type == 15 || type == 16);
  }
}

}  // namespace
}  // namespace kv
