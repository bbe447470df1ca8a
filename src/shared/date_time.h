#pragma once
// Calendar dates, times of day and elapsed time. "Now" and "today" come from
// the local clock of CurrentClock() (clock.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/clock.h"

namespace kv {

struct TDateRecord {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;  // 1..12
  std::uint16_t Day = 0;    // 1..31
};

// A local date and time: whole milliseconds since 30 December 1899, 00:00.
struct TDateTime {
  std::int64_t Milliseconds = 0;
};

// The process-wide date settings every date conversion uses unless it names
// others: short dates month/day/year with "/", and two-digit years read into
// the hundred years that start at TwoDigitYearFirst.
struct TDateSettings {
  std::string ShortDateFormat = "m/d/yyyy";
  char DateSeparator = '/';
  int TwoDigitYearFirst = 1980;
};

const TDateSettings& ProcessDateSettings();
// Sets the process-wide date settings; runs once at start-up.
void InitializeDateSettings();

TDateTime Now();
// Whole days since 30 December 1899 plus the fraction of the day, as the
// day-count form of a date and time.
double DateTimeToDays(TDateTime t);

bool IsValidDateRecord(const TDateRecord& rec);

void TodayAsDateRecord(TDateRecord& rec);
TDateRecord TodayAsDateRecord();

// Reads a month/day/year text ("3/7/2026", two-digit years by the window).
// On success rec holds the date; otherwise invalid is set and rec is kept.
void ParseDateText(std::string_view text, TDateRecord& rec, bool& invalid);

// "mm/dd/yyyy". Raises KvError when rec is not a calendar date.
std::string DateRecordToText(const TDateRecord& rec);

// A date in a pattern of the system's notation: "d", "dd", "m", "mm", "yy",
// "yyyy" (letter case ignored); "/" stands for dateSeparator; anything else
// is copied. Raises KvError when rec is not a calendar date.
std::string FormatDateWithPattern(const TDateRecord& rec, std::string_view pattern, char dateSeparator);

// Reads three numbers separated by dateSeparator in the order the pattern
// names day, month and year. Years of one or two digits go through the
// process-wide two-digit year window. False when the text is not a date.
bool ParseDateWithPattern(std::string_view text, std::string_view pattern, char dateSeparator,
                          TDateRecord& rec);

// Whole days since 30 December 1899. Raises KvError when rec is not a calendar date.
std::int32_t DateRecordSerialDay(const TDateRecord& rec);
// Today's day number minus rec's (negative for a future date).
std::int32_t DaysFromDateRecordToToday(const TDateRecord& rec);

// Seconds since local midnight; 500 ms or more count as one more second.
std::int32_t SecondsSinceMidnight();
// Seconds from startSecond (seconds since midnight) of startDate to now.
std::int32_t SecondsElapsedSince(std::int32_t startSecond, const TDateRecord& startDate);

// The time from start to now as whole days and the time of day of the rest.
// A start in the future (the clock was set back) gives all zeros.
void ElapsedSince(TDateTime start, std::int32_t& days, std::uint16_t& hours, std::uint16_t& minutes,
                  std::uint16_t& seconds, std::uint16_t& milliseconds);
// Whole seconds from start to now; more than 750 ms count as one more second.
std::int32_t ElapsedSecondsSince(TDateTime start);

// "1 Hour, 2 Minutes, 5 Seconds"; with lineBreaks the parts are joined by
// line breaks. omitLeadingZeroParts leaves out a zero hour part, and then a
// zero minute part.
std::string DurationText(std::int32_t seconds, bool omitLeadingZeroParts, bool lineBreaks);

// Returns once more than ms milliseconds have passed on the steady clock. It
// spins: it neither sleeps nor handles window events.
void BusyWaitMilliseconds(std::int32_t ms);

}  // namespace kv
