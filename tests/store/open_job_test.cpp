// When the open job is written by itself: after 50 unsaved changes, or after
// more than 900 seconds with any, counted on the program's clock.
#include "store/open_job.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/clock.h"

namespace kv {
namespace {

class AutoSaveTest : public ::testing::Test {
 protected:
  AutoSaveTest() : clock(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0}), scoped(clock) { job.ResetSession(); }
  ManualClock clock;
  ScopedClock scoped;
  OpenJob job;
};

TEST_F(AutoSaveTest, FortyNineChangesInTenMinutesWaitAndTheFiftiethSaves) {
  job.MarkJobSaved();
  for (int change = 1; change <= 49; ++change) {
    clock.Advance(12'000);  // 49 changes over about ten minutes
    ++job.UnsavedChangeCount;
    ASSERT_FALSE(job.AutoSaveIsDue()) << change;
  }
  clock.Advance(12'000);
  ++job.UnsavedChangeCount;
  EXPECT_TRUE(job.AutoSaveIsDue());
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
      {1, 901'000, true},    {49, 899'000, false}, {50, 0, true},
  };
  for (const Case& c : cases) {
    clock.Set(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0});
    job.MarkJobSaved();
    job.UnsavedChangeCount = c.changes;
    clock.Advance(c.elapsedMs);
    EXPECT_EQ(job.AutoSaveIsDue(), c.due) << c.changes << " changes after " << c.elapsedMs << " ms";
  }
}

TEST_F(AutoSaveTest, ASaveStartsTheCountAndTheTimeAgain) {
  job.UnsavedChangeCount = 12;
  clock.Advance(3'600'000);
  EXPECT_TRUE(job.AutoSaveIsDue());
  job.MarkJobSaved();
  EXPECT_EQ(job.UnsavedChangeCount, 0);
  EXPECT_FALSE(job.AutoSaveIsDue());
  job.UnsavedChangeCount = 1;
  clock.Advance(600'000);
  EXPECT_FALSE(job.AutoSaveIsDue());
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

// The list's views are told when the lines change wholesale, each view in
// the order it came, and every time.
TEST(OpenJobLines, ObserversAreToldOfEveryChange) {
  OpenJob job;
  std::vector<int> told;
  job.ObserveLines([&] { told.push_back(1); });
  job.ObserveLines([&] { told.push_back(2); });
  job.LinesChanged();
  job.MaterialList.clear();
  job.LinesChanged();
  EXPECT_EQ(told, (std::vector<int>{1, 2, 1, 2}));
}

}  // namespace
}  // namespace kv
