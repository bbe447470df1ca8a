/*
 * Rewrites single values of an import line into box texts or drop-down choices. The routines read
 * digits-only codes from fixed columns or free wording from descriptions, bring them to the
 * spelling of the list entries and leave the matching to ChooseEntryListValue, so text that could
 * not be rewritten still reaches the list lookup. Measurements pass through whole sixteenths of an
 * inch: millimetres are converted to them first, and the inch or feet text is made from them. A
 * number that cannot be read is not reported to the caller, who gets the text as written or the
 * list's answer to it. No state is kept between calls.
 */
#include "exchange/import_line_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "dimensions/dimension_ordinals.h"
#include "dimensions/lengths.h"
#include "processing/material_entry_boxes.h"
#include "shared/ansi_codec.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/metric_values.h"

namespace kv {
namespace {

using F = TEntryField;

bool Holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Millimetres read with three decimals and turned into whole sixteenths; a
// value past what a length can hold counts as not converted.
bool MillimetresToSixteenths(std::string_view text, int& sixteenths) {
  double mm = 0;
  bool error = false;
  ParseMetricRealText(text, mm, 3, error);
  if (error) return false;
  // An inch is 25.4 mm or 16 sixteenths, so 19.05 mm gives 12. The negated comparison below also
  // turns away a value that is not a number, which a plain "too large" test would let through.
  const double exact = mm / 25.4 * 16;
  if (!(exact < static_cast<double>(std::numeric_limits<int>::max()))) return false;
  sixteenths = MillimetersToSixteenthsReal(mm);
  return true;
}

bool InchesText(int sixteenths, bool appendInchMark, std::string& text) {
  bool error = false;
  SixteenthsToInchesText(sixteenths, appendInchMark, text, error);
  return !error;
}

// The list must not be empty, because front() has no valid result then. For the rebar sizes the
// first entry stands for the plain 1/4 bar.
const std::string& FirstEntry(TEntryField field) { return EntryListEntries(field).front(); }

}  // namespace

// The digit check comes first because from_chars alone would accept a leading minus sign. Digits
// too large for an int are reported by from_chars and also answer false, and value then keeps what
// the caller put in it. Leading zeros are fine: "08" reads as 8.
bool ReadImportWholeNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string FixedColumnInchesText(std::string_view columns, bool appendInchMark) {
  int sixteenths = 0;
  std::string text;
  // The conversion runs only when the columns are a whole number; if either step fails, the
  // columns go back unchanged, including their blanks.
  if (!ReadImportWholeNumber(columns, sixteenths) || !InchesText(sixteenths, appendInchMark, text))
    return std::string(columns);
  return text;
}

TEntryChoice RebarSizeFromDescription(std::string_view part1) {
  std::string t(part1);
  if (!Holds(t, "1/4")) {
    std::string rest = t;
    const std::size_t hash = rest.find('#');
    // Only the first "#" goes, and the work is done on a copy: "# 5" becomes "5" and then "#5",
    // while a text that is not a bare number after this keeps its original wording for the lookup.
    if (hash != std::string::npos) rest.erase(hash, 1);
    rest = TrimLeadingSpaces(rest);
    int number = 0;
    if (ReadImportWholeNumber(rest, number)) t = "#" + rest;
  } else {
    // "1/4 Plain" loses the word, then the blank left behind, and so equals "1/4". Without the
    // trim the comparison below would miss it.
    t = TrimTrailingSpaces(ReplaceUntilStable(t, "PLAIN", "", kIgnoreCase));
    if (t == "1/4" || t == "1/4\"") t = FirstEntry(F::cbRebarSize);
  }
  return ChooseEntryListValue(F::cbRebarSize, t);
}

TEntryChoice RebarSizeFromFixedColumns(std::string_view columns) {
  int code = 0;
  if (!ReadImportWholeNumber(columns, code)) return ChooseEntryListValue(F::cbRebarSize, columns);
  // Code 4 must be tested before the even rule, which would turn it into "#2". By that rule 10
  // becomes "#5"; 0 and odd codes go to the lookup as written.
  if (code == 4) return ChooseEntryListValue(F::cbRebarSize, FirstEntry(F::cbRebarSize));
  const std::string t = code > 1 && code % 2 == 0 ? "#" + std::to_string(code / 2) : std::string(columns);
  return ChooseEntryListValue(F::cbRebarSize, t);
}

TEntryChoice BoltDiameterFromDescription(std::string_view part1, bool kiss) {
  std::string t(part1);
  if (kiss) {
    t = AnsiUpperCase(t);
    // A grade written before the diameter.
    if (t.size() > 4 && (t.rfind("307 ", 0) == 0 || t.rfind("325 ", 0) == 0)) {
      // The size test above leaves a text that is nothing but the grade and its blank as it is.
      // "325 3/4" becomes "3/4", so the grade is not read as part of the diameter.
      t.erase(0, 4);
    } else if (t.size() > 5 && t.rfind("325N ", 0) == 0) {
      t.erase(0, 5);
    }
    int sixteenths = 0;
    double number = 0;
    bool error = false;
    ParseMetricRealText(t, number, 3, error);
    // A slash, dash or inch mark shows that the value is already in inches, and so does a plain
    // number up to 3.5. "19.05" is taken as millimetres: 12 sixteenths, which is 3/4 inch. If the
    // conversion fails, the text goes on unconverted.
    if (!Holds(t, "/") && !Holds(t, "-") && !Holds(t, "\"") && !error && number > 3.5 &&
        MillimetresToSixteenths(t, sixteenths)) {
      std::string inches;
      if (InchesText(sixteenths, true, inches)) t = inches;
    }
  }
  // The mark is added only after a final digit, so "3/4" gets one, while a text ending in a letter
  // or already holding a mark is left alone. A diameter converted from millimetres brings its own
  // mark.
  if (!t.empty() && !Holds(t, "\"") && t.back() >= '0' && t.back() <= '9') t += '"';
  NormalizeWholeDashFraction(t);
  return ChooseEntryListValue(F::cbBoltDiameter, t);
}

TEntryChoice BoltDiameterFromFixedColumns(std::string_view columns) {
  int sixteenths = 0;
  std::string t;
  if (!ReadImportWholeNumber(columns, sixteenths) || !InchesText(sixteenths, true, t))
    return ChooseEntryListValue(F::cbBoltDiameter, columns);
  return ChooseEntryListValue(F::cbBoltDiameter, t);
}

TEntryChoice PipeStrengthFromDescription(std::string_view part2) {
  static const char* const kStandard[] = {"ST", "STD", "STD.", "STANDARD"};
  static const char* const kExtraStrong[] = {
      "EH", "XH", "XHEAVY",  "X-HEAVY",  "EXTRA HEAVY",  "EXTRA HEAVY (XH)",
      "ES", "XS", "XSTRONG", "X-STRONG", "EXTRA STRONG", "EXTRA STRONG (XS)"};
  static const char* const kDoubleExtraStrong[] = {"XXH",
                                                   "XXHEAVY",
                                                   "XX-HEAVY",
                                                   "DBL EXTRA HEAVY",
                                                   "DBL. EXTRA HEAVY",
                                                   "DOUBLE EXTRA HEAVY",
                                                   "DBL EXTRA HEAVY (XXH)",
                                                   "DBL. EXTRA HEAVY (XXH)",
                                                   "DOUBLE EXTRA HEAVY (XXH)",
                                                   "XXS",
                                                   "XXSTRONG",
                                                   "XX-STRONG",
                                                   "DBL EXTRA STRONG",
                                                   "DBL. EXTRA STRONG",
                                                   "DOUBLE EXTRA STRONG",
                                                   "DBL EXTRA STRONG (XXS)",
                                                   "DBL. EXTRA STRONG (XXS)",
                                                   "DOUBLE EXTRA STRONG (XXS)"};
  std::string t = AnsiUpperCase(part2);
  auto oneOf = [&t](const auto& words) {
    for (const char* word : words)
      if (t == word) return true;
    return false;
  };
  // The three word groups map to the first three list entries by position, so reordering that list
  // would change what the words select here and what codes 1 to 3 select in
  // PipeStrengthFromFixedColumns.
  const std::vector<std::string>& entries = EntryListEntries(F::cbPipeStrength);
  if (oneOf(kStandard)) {
    t = entries[0];
  } else if (oneOf(kExtraStrong)) {
    t = entries[1];
  } else if (oneOf(kDoubleExtraStrong)) {
    t = entries[2];
  } else {
    // The schedule spellings, case respected: exactly one blank follows "Sch.".
    for (const char* spelling : {"SCH/", "SCH.", "SCH", "S/"}) {
      if (Holds(t, spelling)) {
        t = ReplaceUntilStable(t, spelling, "Sch.", kReplaceFirst);
        break;
      }
    }
    // Taking the blank out and putting one back gives both ways of writing the same form: "SCH40"
    // goes through "Sch.40" to "Sch. 40", and "SCH 40" arrives at the same text.
    t = ReplaceUntilStable(t, "Sch. ", "Sch.", kReplaceFirst);
    t = ReplaceUntilStable(t, "Sch.", "Sch. ", kReplaceFirst);
  }
  const std::size_t schedule = t.find("Sch.");
  if (schedule != std::string::npos) {
    // Words before the schedule and after the last digit are dropped, so "SCH 10 BE" ends as "Sch.
    // 10". With no digit at all the tail stays and the lookup decides.
    t.erase(0, schedule);
    const std::size_t lastDigit = t.find_last_of("0123456789");
    if (lastDigit != std::string::npos) t.erase(lastDigit + 1);
  }
  return ChooseEntryListValue(F::cbPipeStrength, t);
}

TEntryChoice PipeStrengthFromFixedColumns(std::string_view columns) {
  int code = 0;
  if (!ReadImportWholeNumber(columns, code)) return ChooseEntryListValue(F::cbPipeStrength, columns);
  if (code >= 1 && code <= 3)
    return ChooseEntryListValue(F::cbPipeStrength, EntryListEntries(F::cbPipeStrength)[code - 1]);
  // Codes outside 1 to 3 are taken as schedule numbers, so 40 gives "Sch. 40". Going through the
  // number also drops leading zeros.
  return ChooseEntryListValue(F::cbPipeStrength, "Sch. " + std::to_string(code));
}

TEntryChoice MeshTypeFromImport(std::string_view text) {
  std::string t = AnsiUpperCase(TrimSpaces(text));
  RemoveCharacter(t, '-');
  return ChooseEntryListValue(F::cbMeshType, t);
}

TEntryChoice PriceUnitFromImport(std::string_view word) {
  // Row and list entry share the same index, so the rows must follow the order of the price unit
  // list and the list must not have more entries than there are rows. Shorter rows are filled up
  // with nullptr, which the loop skips. The comparison respects case.
  static const char* const kWords[][4] = {{"", "E", "EACH", nullptr},
                                          {"H", "100", nullptr, nullptr},
                                          {"L", "LB", "LB.", nullptr},
                                          {"C", "CWT", nullptr, nullptr},
                                          {"F", "FT", "FT.", "FOOT"}};
  const std::vector<std::string>& entries = EntryListEntries(F::cbPriceUnit);
  for (std::size_t unit = 0; unit < entries.size(); ++unit)
    for (const char* spelling : kWords[unit])
      if (spelling && word == spelling) return ChooseEntryListValue(F::cbPriceUnit, entries[unit]);
  return ChooseEntryListValue(F::cbPriceUnit, word);
}

std::string KISSLengthInJobUnits(const std::string& millimetres, bool inchesJob, bool metricJob) {
  if (millimetres.empty() || metricJob) return millimetres;
  int sixteenths = 0;
  // The unit is removed in either case before reading: "3048mm" gives 1920 sixteenths, which is
  // 120 inches in an inches job and 10 feet otherwise.
  if (!MillimetresToSixteenths(ReplaceUntilStable(millimetres, "MM", "", kIgnoreCase), sixteenths))
    return millimetres;
  std::string text;
  bool error = false;
  if (inchesJob)
    SixteenthsToInchesText(sixteenths, false, text, error);
  else
    SixteenthsToFeetInchesText(sixteenths, text, error);
  return error ? millimetres : text;
}

std::string KISSCamberInJobUnits(const std::string& camber, bool metricJob) {
  if (camber.empty()) return camber;
  // A metric job is included here only to skip the number test; the return below still hands its
  // camber back unchanged.
  const bool millimetres = Holds(camber, "mm") || metricJob;
  bool large = false;
  if (!Holds(camber, "\"") && !Holds(camber, "/") && !millimetres) {
    const std::optional<double> number = TextToNumber(TrimSpaces(camber));
    // In a job that is not metric, "2" stays as inches, while "12.7" counts as millimetres and
    // becomes 8 sixteenths, or "1/2". Text that is not a number is never large.
    large = number && *number >= 9.999;
  }
  if (!(millimetres || large) || metricJob) return camber;
  const std::string mm = TrimTrailingSpaces(ReplaceUntilStable(camber, "mm", "", kReplaceAll | kIgnoreCase));
  int sixteenths = 0;
  std::string inches;
  if (!MillimetresToSixteenths(mm, sixteenths) || !InchesText(sixteenths, false, inches)) return camber;
  return inches;
}

}  // namespace kv
