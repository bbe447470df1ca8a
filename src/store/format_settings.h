#pragma once
// Date and number format settings. Patterns use the system's own notation
// ("m" month, "d" day, "yy"/"yyyy" year), as stored in its files; the forms
// translate them where they meet Qt.
#include <string>

namespace kv {

struct TFormatSettings {
  std::string ShortDateFormat = "m/d/yyyy";
  char DateSeparator = '/';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

// Fixed once at start-up (InitializeFormatSettings) and only read after, so
// they stay process-wide; nobody but start-up can change them.
// The machine's settings, unchanged: dates the user picks are printed with them.
extern const TFormatSettings& LocaleFormatSettings;
// Month/day/year texts the program composes or reads: "m/dd/yyyy" with "/".
extern const TFormatSettings& MonthDayYearFormatSettings;
// The machine's short date form with a two-digit year.
extern const TFormatSettings& TwoDigitYearFormatSettings;
// Every number conversion: "." and "," whatever the machine says.
extern const TFormatSettings& DefaultFormatSettings;

// The short date form with its year cut to two digits: the first "yyyy"
// (any letter case), then the first "yyy", becomes "yy".
std::string TwoDigitYearDateFormat(const std::string& shortDateFormat);

// Derives the four settings from the machine's defaults. Called once at
// start-up, before any form exists; until then all four hold US defaults.
void InitializeFormatSettings(const TFormatSettings& machineDefaults);

}  // namespace kv
