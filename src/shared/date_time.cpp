/*
 * Converts between calendar dates, text, day numbers and millisecond times, and measures how long
 * ago something began. Parsing and formatting walk a pattern such as "m/dd/yyyy", and a parsed
 * date reaches the caller once it has passed IsValidDateRecord. Day numbers are obtained by
 * turning midnight of the date into milliseconds and dividing by the length of a day. The
 * elapsed-time routines read CurrentClock() and narrow their results by saturation. The one shared
 * state is the process-wide settings object, from which this code takes the start of the two-digit
 * year window.
 */
#include "shared/date_time.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "shared/ansi_codec.h"
#include "shared/day_length.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// The settings live in a function-local static, so they are constructed on first use and are ready
// even for code that runs during static initialization.
TDateSettings& MutableDateSettings() {
  static TDateSettings settings;
  return settings;
}

// The time parts are zero, so the division leaves no remainder, also for the negative values
// before 30 December 1899. The caller must have checked rec.
std::int64_t SerialDayUnchecked(const TDateRecord& rec) {
  return LocalDateTimeToMilliseconds({rec.Year, rec.Month, rec.Day, 0, 0, 0, 0}) / kMillisecondsPerDay;
}

void RequireValid(const TDateRecord& rec) {
  if (!IsValidDateRecord(rec)) {
    throw KvError("The date " + std::to_string(rec.Month) + "/" + std::to_string(rec.Day) + "/" +
                  std::to_string(rec.Year) + " is not a valid date.");
  }
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Clamps before narrowing, because a plain cast of a larger value would wrap: 3,000,000,000
// becomes 2,147,483,647 and not a negative number.
std::int32_t SaturatedInt32(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Day, month and year in the order the pattern first names them.
std::string DateOrder(std::string_view pattern) {
  std::string order;
  for (char c : pattern) {
    const char lower = AsciiLower(c);
    // A letter counts once however long its run is, so "yyyy-mm-dd" gives "ymd".
    if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos)
      order += lower;
  }
  // A pattern that lacks one of the three letters falls back to "mdy". The parser indexes the
  // result at 0, 1 and 2, so it must have exactly three letters.
  return order.size() == 3 ? order : "mdy";
}

// Places a two-digit year in the hundred years from TwoDigitYearFirst. With 1980, the base is
// 1900: 80 gives 1980 and stays, while 79 gives 1979, which is before the window, and becomes
// 2079.
int ExpandTwoDigitYear(int year) {
  const int first = ProcessDateSettings().TwoDigitYearFirst;
  int expanded = first / 100 * 100 + year;
  if (expanded < first) expanded += 100;
  return expanded;
}

}  // namespace

const TDateSettings& ProcessDateSettings() { return MutableDateSettings(); }

// Assigns into the existing object, so references already handed out by ProcessDateSettings stay
// valid and see the defaults.
void InitializeDateSettings() { MutableDateSettings() = TDateSettings{}; }

TDateTime Now() { return {LocalDateTimeToMilliseconds(CurrentClock().LocalNow())}; }

// The cast comes before the division to keep the fraction: 129,600,000 ms gives 1.5, where integer
// division would give 1.
double DateTimeToDays(TDateTime t) { return static_cast<double>(t.Milliseconds) / kMillisecondsPerDay; }

bool IsValidDateRecord(const TDateRecord& rec) {
  if (rec.Year < 1 || rec.Year > 9999) return false;
  const std::chrono::year_month_day date{std::chrono::year{rec.Year}, std::chrono::month{rec.Month},
                                         std::chrono::day{rec.Day}};
  // Checks the day against its month and year, leap years included: 2/29/2024 passes and 2/29/2023
  // does not.
  return date.ok();
}

void TodayAsDateRecord(TDateRecord& rec) { rec = TodayAsDateRecord(); }

TDateRecord TodayAsDateRecord() {
  // The clock is read once, so the three fields belong to the same day even when midnight passes
  // during the call.
  const TLocalDateTime now = CurrentClock().LocalNow();
  return {static_cast<std::uint16_t>(now.Year), static_cast<std::uint16_t>(now.Month),
          static_cast<std::uint16_t>(now.Day)};
}

void ParseDateText(std::string_view text, TDateRecord& rec, bool& invalid) {
  invalid = false;
  TDateRecord parsed;
  // The order and separator are fixed here and do not follow ProcessDateSettings; only the
  // two-digit year window does.
  if (ParseDateWithPattern(text, "m/dd/yyyy", '/', parsed)) {
    rec = parsed;
  } else {
    invalid = true;
  }
}

std::string DateRecordToText(const TDateRecord& rec) { return FormatDateWithPattern(rec, "mm/dd/yyyy", '/'); }

std::string FormatDateWithPattern(const TDateRecord& rec, std::string_view pattern, char dateSeparator) {
  RequireValid(rec);
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char lower = AsciiLower(pattern[i]);
    // Measures the run of one repeated character, ignoring letter case. The length of the run
    // selects the form, so "M" and "mm" differ but "mm" and "mmm" do not.
    std::size_t run = 1;
    while (i + run < pattern.size() && AsciiLower(pattern[i + run]) == lower) ++run;
    if (lower == 'd') {
      out += run >= 2 ? TwoDigits(rec.Day) : std::to_string(rec.Day);
    } else if (lower == 'm') {
      out += run >= 2 ? TwoDigits(rec.Month) : std::to_string(rec.Month);
    } else if (lower == 'y') {
      // One or two letters write the last two digits of the year, three or more write at least
      // four: for the year 987, "yy" gives "87" and "yyyy" gives "0987".
      if (run <= 2) {
        out += TwoDigits(rec.Year % 100);
      } else {
        std::string year = std::to_string(rec.Year);
        out += std::string(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
      }
    } else if (pattern[i] == '/') {
      out.append(run, dateSeparator);
    } else {
      // Copies from the pattern itself and not from the lowered character, which keeps the case of
      // literal text.
      out.append(pattern.substr(i, run));
    }
    i += run;
  }
  return out;
}

bool ParseDateWithPattern(std::string_view text, std::string_view pattern, char dateSeparator,
                          TDateRecord& rec) {
  const std::string trimmed = TrimSpaces(text);
  int numbers[3] = {0, 0, 0};
  std::size_t yearDigits = 0;
  const std::string order = DateOrder(pattern);
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= trimmed.size() || trimmed[at] != dateSeparator) return false;
      ++at;
    }
    const std::size_t start = at;
    // Stops after four digits, which keeps the numbers within 16 bits. A fifth digit is left
    // standing and then fails the separator check or the end check.
    while (at < trimmed.size() && trimmed[at] >= '0' && trimmed[at] <= '9' && at - start < 4) {
      numbers[part] = numbers[part] * 10 + (trimmed[at] - '0');
      ++at;
    }
    if (at == start) return false;
    // The count of digits typed is kept because the value alone cannot tell "26" from "0026": the
    // first goes through the window and becomes 2026, the second stays year 26.
    if (order[static_cast<std::size_t>(part)] == 'y') yearDigits = at - start;
  }
  // Text left over after the third number makes the whole input invalid.
  if (at != trimmed.size()) return false;

  int day = 0, month = 0, year = 0;
  for (int part = 0; part < 3; ++part) {
    switch (order[static_cast<std::size_t>(part)]) {
      case 'd':
        day = numbers[part];
        break;
      case 'm':
        month = numbers[part];
        break;
      default:
        year = numbers[part];
        break;
    }
  }
  if (yearDigits <= 2) year = ExpandTwoDigitYear(year);
  const TDateRecord candidate{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                              static_cast<std::uint16_t>(day)};
  if (!IsValidDateRecord(candidate)) return false;
  // rec is written only here, so a failed parse leaves the caller's date untouched.
  rec = candidate;
  return true;
}

std::int32_t DateRecordSerialDay(const TDateRecord& rec) {
  RequireValid(rec);
  // The narrowing loses nothing: valid years 1 to 9999 give day numbers from -693,593 to
  // 2,958,465.
  return static_cast<std::int32_t>(SerialDayUnchecked(rec));
}

std::int32_t DaysFromDateRecordToToday(const TDateRecord& rec) {
  return DateRecordSerialDay(TodayAsDateRecord()) - DateRecordSerialDay(rec);
}

std::int32_t SecondsSinceMidnight() {
  const TLocalDateTime now = CurrentClock().LocalNow();
  // Rounding up means the result ranges from 0 to 86,400; the upper end is reached at
  // 23:59:59.500.
  return now.Hour * 3600 + now.Minute * 60 + now.Second + (now.Millisecond >= 500 ? 1 : 0);
}

std::int32_t SecondsElapsedSince(std::int32_t startSecond, const TDateRecord& startDate) {
  const std::int64_t days = DaysFromDateRecordToToday(startDate);
  const std::int64_t now = SecondsSinceMidnight();
  // A start date of today or later adds no days, so the result is the plain difference of the two
  // times of day and can be negative.
  if (days <= 0) return SaturatedInt32(now - startSecond);
  // Each day passed adds 86,400 seconds: a start at 86,390 yesterday and a time of 10 now give
  // 86,400 + 10 - 86,390 = 20.
  return SaturatedInt32(days * 86400 + now - startSecond);
}

void ElapsedSince(TDateTime start, std::int32_t& days, std::uint16_t& hours, std::uint16_t& minutes,
                  std::uint16_t& seconds, std::uint16_t& milliseconds) {
  // From here rest is divided down unit by unit, so the order of the steps matters. For 90,061,001
  // ms it yields 1 day, then 1 millisecond, 1 second, 1 minute and 1 hour.
  std::int64_t rest = std::max<std::int64_t>(0, Now().Milliseconds - start.Milliseconds);
  days = SaturatedInt32(rest / kMillisecondsPerDay);
  rest %= kMillisecondsPerDay;
  milliseconds = static_cast<std::uint16_t>(rest % 1000);
  rest /= 1000;
  seconds = static_cast<std::uint16_t>(rest % 60);
  rest /= 60;
  minutes = static_cast<std::uint16_t>(rest % 60);
  hours = static_cast<std::uint16_t>(rest / 60);
}

std::int32_t ElapsedSecondsSince(TDateTime start) {
  std::int32_t days = 0;
  std::uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  ElapsedSince(start, days, hours, minutes, seconds, milliseconds);
  // The sum is built in 64 bits, because a large day count times 86,400 does not fit in 32. A rest
  // of 750 ms is dropped and 751 ms adds a second.
  const std::int64_t total =
      days * 86400LL + hours * 3600 + minutes * 60 + seconds + (milliseconds > 750 ? 1 : 0);
  return SaturatedInt32(total);
}

std::string DurationText(std::int32_t seconds, bool omitLeadingZeroParts, bool lineBreaks) {
  const std::string joint = lineBreaks ? LineBreak : ", ";
  const std::int32_t hours = seconds / 3600;
  const std::int32_t minutes = seconds % 3600 / 60;
  const std::int32_t rest = seconds % 60;
  std::string text;
  const bool hoursWritten = !(omitLeadingZeroParts && hours == 0);
  if (hoursWritten) text += std::to_string(hours) + (hours == 1 ? " Hour" : " Hours") + joint;
  // A zero minute part stays once the hours are written: with omission on, 3,605 gives "1 Hour, 0
  // Minutes, 5 Seconds", while 45 gives just "45 Seconds".
  if (minutes > 0 || !omitLeadingZeroParts || hoursWritten)
    text += std::to_string(minutes) + " Minute" + (minutes == 1 ? "" : "s") + joint;
  text += std::to_string(rest) + " Second" + (rest == 1 ? "" : "s");
  return text;
}

void BusyWaitMilliseconds(std::int32_t ms) {
  Clock& clock = CurrentClock();
  const std::int64_t start = clock.SteadyMilliseconds();
  // The comparison includes equality, so for ms 5 and a start reading of 100 the loop ends at 106.
  // The clock must advance on its own, since nothing in the loop moves it.
  while (clock.SteadyMilliseconds() - start <= ms) {
  }
}

}  // namespace kv
