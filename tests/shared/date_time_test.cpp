/*
 * Checks date records against text, serial days and elapsed time, with expected answers written
 * out as constants. The fixture's tests run on a clock set by hand, so today is 7 March 2026 until
 * a test moves it; the plain tests need no clock or install their own. Bad input is reported in
 * two ways: turning an impossible record into text or a day number throws, while the parsers
 * answer with a flag or a return value.
 */
#include "shared/date_time.h"

#include <gtest/gtest.h>

#include <clocale>

#include "shared/kv_error.h"
#include "support/required_tools.h"

namespace kv {
namespace {

// The clock is declared before the scope that refers to it, so it is built first and destroyed
// last.
class DateTimeTest : public ::testing::Test {
 protected:
  DateTimeTest() : clock_({2026, 3, 7, 10, 0, 0, 0}), scope_(clock_) {}
  ManualClock clock_;
  ScopedClock scope_;
};

TEST_F(DateTimeTest, DateRecordToText) {
  EXPECT_EQ(DateRecordToText({2026, 3, 7}), "03/07/2026");
  EXPECT_EQ(DateRecordToText({2026, 12, 31}), "12/31/2026");
  EXPECT_EQ(DateRecordToText({999, 1, 1}), "01/01/0999");
  // It leaves the process-wide short date form as it was.
  EXPECT_EQ(ProcessDateSettings().ShortDateFormat, "m/d/yyyy");
  EXPECT_EQ(ProcessDateSettings().DateSeparator, '/');
  // February 29 of a common year, month 13, year 0, April 31 and an empty record: each must throw
  // rather than roll over into a neighbouring date.
  for (TDateRecord bad : {TDateRecord{2026, 2, 29}, TDateRecord{2026, 13, 1}, TDateRecord{0, 1, 1},
                          TDateRecord{2026, 4, 31}, TDateRecord{}}) {
    EXPECT_THROW(DateRecordToText(bad), KvError) << bad.Year << "-" << bad.Month << "-" << bad.Day;
    EXPECT_THROW(DateRecordSerialDay(bad), KvError);
  }
  EXPECT_EQ(DateRecordToText({2024, 2, 29}), "02/29/2024");
}

TEST_F(DateTimeTest, FormatDateWithPattern) {
  const TDateRecord date{2026, 3, 7};
  EXPECT_EQ(FormatDateWithPattern(date, "m/d/yyyy", '/'), "3/7/2026");
  // The slash in a pattern stands for the separator passed in, and m means the month in either
  // case. One letter gives no leading zero, so 7 March becomes 7.3.26.
  EXPECT_EQ(FormatDateWithPattern(date, "d/M/yy", '.'), "7.3.26");
  // A dash in the pattern is copied as it is, and the separator goes unused.
  EXPECT_EQ(FormatDateWithPattern(date, "yyyy-MM-dd", '/'), "2026-03-07");
  EXPECT_EQ(FormatDateWithPattern({2009, 11, 21}, "yy-MM-dd", '/'), "09-11-21");
}

TEST_F(DateTimeTest, ParseDateTextTable) {
  // The rows with short years pin the turn of the century: 79 is read as 2079 but 80 as 1980, and
  // a single digit 5 as 2005. Blanks around the text are accepted; a missing, empty or extra part
  // is not.
  struct Row {
    const char* text;
    bool invalid;
    TDateRecord date;
  } rows[] = {
      {"3/7/2026", false, {2026, 3, 7}},
      {"03/07/2026", false, {2026, 3, 7}},
      {" 12/31/1999 ", false, {1999, 12, 31}},
      {"3/7/79", false, {2079, 3, 7}},
      {"3/7/80", false, {1980, 3, 7}},
      {"3/7/00", false, {2000, 3, 7}},
      {"3/7/5", false, {2005, 3, 7}},
      {"2/29/2024", false, {2024, 2, 29}},
      {"2026-03-07", true, {}},
      {"13/45/2026", true, {}},
      {"2/29/2026", true, {}},
      {"0/1/2026", true, {}},
      {"3/7", true, {}},
      {"3/7/2026/1", true, {}},
      {"3//2026", true, {}},
      {"a/b/c", true, {}},
      {"", true, {}},
      {"12345/1/2026", true, {}},
      {"3/7/0", false, {2000, 3, 7}},
  };
  for (const auto& r : rows) {
    // A date that no row contains, so that a failed parse which wrote any part of the record is
    // noticed.
    TDateRecord rec{1111, 1, 1};
    // Starts as the opposite of the expected answer, so the parser has to set the flag on success
    // as well as on failure.
    bool invalid = !r.invalid;
    ParseDateText(r.text, rec, invalid);
    EXPECT_EQ(invalid, r.invalid) << "'" << r.text << "'";
    const TDateRecord expected = r.invalid ? TDateRecord{1111, 1, 1} : r.date;  // kept on failure
    EXPECT_EQ(rec.Year, expected.Year) << "'" << r.text << "'";
    EXPECT_EQ(rec.Month, expected.Month) << "'" << r.text << "'";
    EXPECT_EQ(rec.Day, expected.Day) << "'" << r.text << "'";
  }
}

TEST_F(DateTimeTest, ParseDateWithPatternFollowsThePatternsOrder) {
  TDateRecord rec;
  ASSERT_TRUE(ParseDateWithPattern("7.3.26", "d/M/yy", '.', rec));
  EXPECT_EQ(rec.Year, 2026);
  EXPECT_EQ(rec.Month, 3);
  EXPECT_EQ(rec.Day, 7);
  // The pattern's slashes match the dashes in the text because the dash is the separator given.
  ASSERT_TRUE(ParseDateWithPattern("2026-03-07", "yyyy/mm/dd", '-', rec));
  EXPECT_EQ(rec.Day, 7);
  // Slashes are refused when the separator is a dot.
  EXPECT_FALSE(ParseDateWithPattern("3/7/2026", "d/M/yy", '.', rec));
}

TEST_F(DateTimeTest, TodaySerialDaysAndDaysToToday) {
  const TDateRecord today = TodayAsDateRecord();
  EXPECT_EQ(today.Year, 2026);
  EXPECT_EQ(today.Month, 3);
  EXPECT_EQ(today.Day, 7);
  TDateRecord filled;
  TodayAsDateRecord(filled);
  EXPECT_EQ(filled.Day, 7);

  // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and earlier dates are negative.
  EXPECT_EQ(DateRecordSerialDay({1899, 12, 30}), 0);
  EXPECT_EQ(DateRecordSerialDay({1900, 1, 1}), 2);
  EXPECT_EQ(DateRecordSerialDay({2026, 3, 7}), 46088);
  EXPECT_EQ(DateRecordSerialDay({1899, 12, 29}), -1);
  // Counted from the record to today: 7 - 1 = 6, and a date still to come is negative, 7 - 10 =
  // -3.
  EXPECT_EQ(DaysFromDateRecordToToday({2026, 3, 1}), 6);
  EXPECT_EQ(DaysFromDateRecordToToday({2026, 3, 10}), -3);
  EXPECT_THROW(DaysFromDateRecordToToday({2026, 2, 30}), KvError);
}

TEST_F(DateTimeTest, SecondsSinceMidnight) {
  // Ten hours are 36000 seconds, and half a second rounds up.
  clock_.Set({2026, 3, 7, 10, 0, 0, 500});
  EXPECT_EQ(SecondsSinceMidnight(), 36001);
  clock_.Set({2026, 3, 7, 10, 0, 0, 499});
  EXPECT_EQ(SecondsSinceMidnight(), 36000);
  clock_.Set({2026, 3, 7, 0, 0, 0, 0});
  EXPECT_EQ(SecondsSinceMidnight(), 0);
  clock_.Set({2026, 3, 7, 23, 59, 59, 999});
  // Rounding can reach 86400, one more than the last whole second of a day, so callers cannot take
  // 86399 as the limit.
  EXPECT_EQ(SecondsSinceMidnight(), 86400);
}

TEST_F(DateTimeTest, SecondsElapsedSinceAcrossMidnight) {
  clock_.Set({2026, 3, 7, 0, 6, 40, 0});  // second 400 of today
  // 400 seconds were left of yesterday (86400 - 86000) and 400 have passed today. A start one day
  // earlier adds 86400.
  EXPECT_EQ(SecondsElapsedSince(86000, {2026, 3, 6}), 800);
  EXPECT_EQ(SecondsElapsedSince(100, {2026, 3, 7}), 300);
  EXPECT_EQ(SecondsElapsedSince(86000, {2026, 3, 5}), 800 + 86400);
  // A start later today (a clock set back) gives a negative count, as the callers expect.
  EXPECT_EQ(SecondsElapsedSince(500, {2026, 3, 7}), -100);
}

TEST_F(DateTimeTest, ElapsedSecondsSinceRoundsAbove750Milliseconds) {
  clock_.Set({2026, 3, 7, 10, 0, 0, 0});
  const TDateTime start = Now();
  // The fraction must exceed 750 ms to count as a second: 10.750 s gives 10, and one millisecond
  // more gives 11.
  clock_.Advance(10'750);
  EXPECT_EQ(ElapsedSecondsSince(start), 10);
  clock_.Advance(1);
  EXPECT_EQ(ElapsedSecondsSince(start), 11);

  clock_.Set({2026, 3, 9, 11, 2, 3, 4});
  std::int32_t days = 0;
  std::uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  ElapsedSince(start, days, hours, minutes, seconds, milliseconds);
  EXPECT_EQ(days, 2);
  EXPECT_EQ(hours, 1);
  EXPECT_EQ(minutes, 2);
  EXPECT_EQ(seconds, 3);
  EXPECT_EQ(milliseconds, 4);
  // 3723 is 1 hour, 2 minutes and 3 seconds; the 4 ms left over are dropped.
  EXPECT_EQ(ElapsedSecondsSince(start), 2 * 86400 + 3723);

  clock_.Set({2026, 3, 7, 9, 0, 0, 0});  // the clock went back
  // Held at 0, unlike SecondsElapsedSince, which goes negative.
  EXPECT_EQ(ElapsedSecondsSince(start), 0);
}

TEST_F(DateTimeTest, DateTimeAsADayCount) {
  clock_.Set({2026, 3, 7, 18, 0, 0, 0});
  // 18 of 24 hours are 0.75 of a day.
  EXPECT_DOUBLE_EQ(DateTimeToDays(Now()), 46088.75);
  // A time before day 0 with an odd millisecond must survive the round trip without slipping to
  // another day or second.
  const TLocalDateTime back =
      MillisecondsToLocalDateTime(LocalDateTimeToMilliseconds({1899, 12, 29, 23, 59, 59, 1}));
  EXPECT_EQ(back.Year, 1899);
  EXPECT_EQ(back.Day, 29);
  EXPECT_EQ(back.Hour, 23);
  EXPECT_EQ(back.Millisecond, 1);
}

TEST(DateTime, DurationTextTable) {
  struct Row {
    std::int32_t seconds;
    // Leaves out only the zero units in front: 65 starts at the minutes, but 3601 keeps its 0
    // Minutes because an hour precedes it. Seconds are shown even when zero.
    bool omit;
    bool lineBreaks;
    const char* expected;
  } rows[] = {
      {3725, false, false, "1 Hour, 2 Minutes, 5 Seconds"},
      {65, true, false, "1 Minute, 5 Seconds"},
      {5, true, false, "5 Seconds"},
      {3601, true, false, "1 Hour, 0 Minutes, 1 Second"},
      {0, false, true, "0 Hours\r\n0 Minutes\r\n0 Seconds"},
      {7322, true, true, "2 Hours\r\n2 Minutes\r\n2 Seconds"},
      {60, true, false, "1 Minute, 0 Seconds"},
      {1, false, false, "0 Hours, 0 Minutes, 1 Second"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(DurationText(r.seconds, r.omit, r.lineBreaks), r.expected) << r.seconds;
}

TEST(DateTime, BusyWaitSpinsOnTheSteadyClockWithoutRealTime) {
  ManualClock clock;
  ScopedClock scope(clock);
  // Each reading moves the clock on by 10 ms, which lets the spinning wait end with no real time
  // passing.
  clock.SetStepPerSteadyReading(10);
  BusyWaitMilliseconds(250);
  // Readings at 0, 10, ..., 260: the first one more than 250 ms on ends the wait.
  EXPECT_EQ(clock.SteadyReadings(), 27);
}

TEST(DateTime, TwoDigitYearsAndParsingIgnoreACommaDecimalLocale) {
  // Copied, because a later setlocale call may overwrite the text the pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("the de_DE.UTF-8 locale is not installed (scripts/deps generates it)");
  TDateRecord rec;
  bool invalid = true;
  ParseDateText("3/7/79", rec, invalid);
  // The results are kept and checked only after the locale is put back, since it applies to the
  // whole process.
  const bool ok = !invalid && rec.Year == 2079 && rec.Month == 3 && rec.Day == 7;
  const std::string text = DateRecordToText({2026, 3, 7});
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "03/07/2026");
}

}  // namespace
}  // namespace kv
