/*
 * Keeps the four process-wide settings as file-local objects and exports them through const
 * references, so other code can read but not assign them. Each derived setting is a copy passed
 * through a small With... function that overrides only its own fields. InitializeFormatSettings
 * later assigns new values into the same objects, so the exported references stay valid.
 */
#include "store/format_settings.h"

#include <string_view>

#include "shared/ansi_codec.h"

namespace kv {

namespace {

TFormatSettings WithMonthDayYear(TFormatSettings settings) {
  settings.ShortDateFormat = "m/dd/yyyy";
  settings.DateSeparator = '/';
  return settings;
}

TFormatSettings WithTwoDigitYear(TFormatSettings settings) {
  settings.ShortDateFormat = TwoDigitYearDateFormat(settings.ShortDateFormat);
  return settings;
}

TFormatSettings WithFixedNumberSeparators(TFormatSettings settings) {
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = ',';
  return settings;
}

// The position found in the upper-cased copy is used in the original text, which works because
// ASCII upper-casing keeps every character's place.
void ReplaceFirstIgnoringCase(std::string& text, std::string_view pattern, std::string_view replacement) {
  const std::string upperText = AsciiUpperCase(text);
  const std::size_t at = upperText.find(AsciiUpperCase(pattern));
  if (at != std::string::npos) text.replace(at, pattern.size(), replacement);
}

TFormatSettings locale;
TFormatSettings monthDayYear = WithMonthDayYear(TFormatSettings{});
TFormatSettings twoDigitYear = WithTwoDigitYear(TFormatSettings{});
TFormatSettings numbers;

}  // namespace

const TFormatSettings& LocaleFormatSettings = locale;
const TFormatSettings& MonthDayYearFormatSettings = monthDayYear;
const TFormatSettings& TwoDigitYearFormatSettings = twoDigitYear;
const TFormatSettings& DefaultFormatSettings = numbers;

std::string TwoDigitYearDateFormat(const std::string& shortDateFormat) {
  std::string result = shortDateFormat;
  // The longer pattern must go first: "m/d/yyyy" becomes "m/d/yy", whereas replacing "yyy" first
  // would leave "m/d/yyy".
  ReplaceFirstIgnoringCase(result, "yyyy", "yy");
  ReplaceFirstIgnoringCase(result, "yyy", "yy");
  return result;
}

void InitializeFormatSettings(const TFormatSettings& machineDefaults) {
  locale = machineDefaults;
  monthDayYear = WithMonthDayYear(machineDefaults);
  twoDigitYear = WithTwoDigitYear(machineDefaults);
  // The process-wide settings keep their date form (month/day/year, set by
  // the date routines); only the number separators are forced here.
  numbers = WithFixedNumberSeparators(numbers);
}

}  // namespace kv
