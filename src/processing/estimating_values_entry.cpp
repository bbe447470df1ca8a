/*
 * Turns an estimating record into editor texts and checked texts back into a record.
 * LoadEstimatingValuesEntry formats each number through the money and decimal text functions.
 * TransferEstimatingValuesEntry goes the other way on a working copy, with an EntryChecker that
 * parses the inputs and remembers the first error and its place. The caller's record is replaced
 * only when the whole entry passes, and EstimatingValuesErrorText words the code that comes back
 * otherwise.
 */
#include "processing/estimating_values_entry.h"

#include <cmath>
#include <cstdio>

#include "shared/ansi_codec.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// Bounds on the whole-number part of an input, handed to the parser apart from the two decimals.
constexpr int kMaxSprayRate = 999;
constexpr int kMaxCostPerGallon = 999;
constexpr int kMaxCoverageOrRate = 99999;
constexpr int kMaxOverspray = 99;
constexpr int kMaxFilletFeet = 99999;
constexpr int kMaxElectrodeCost = 999;
constexpr int kMaxPrepCost = 999;
constexpr int kMaxHourlyRateOrShipping = 9999;

// Formats the size of the value without its sign; the two callers put the minus in front, where
// money needs it before the "$".
std::string GroupedTwoDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value));
  std::string digits = buffer;
  // snprintf may use the locale's decimal point; the system's is ".".
  const std::size_t point = digits.find_first_not_of("0123456789");
  if (point != std::string::npos) digits[point] = kDecimalSeparator;
  // Separators go in from the right, so the positions still to come do not shift. For 1234567.50
  // the point is at 7: the first goes in at 4, the next at 1, giving 1,234,567.50. Three digits or
  // fewer get none.
  for (std::size_t pos = (point == std::string::npos ? digits.size() : point); pos > 3; pos -= 3)
    digits.insert(pos - 3, 1, kThousandSeparator);
  return digits;
}

// Expects a name already trimmed; one of blanks alone would not count as empty here.
bool IsUnusedCoatName(const std::string& trimmedName) {
  return trimmedName.empty() || AnsiUpperCase(trimmedName) == "N / A" || trimmedName == kUnusedCoatName;
}

// One input parsed as money or as a plain decimal.
class EntryChecker {
 public:
  // The checker keeps a reference to place, which must outlive it. After the first error Money and
  // Decimal return 0 without parsing, so a caller may run through the remaining inputs without a
  // test after each.
  EntryChecker(EstimatingValuesErrorPlace& place) : place_(place) {}
  int Error() const { return error_; }

  double Money(const std::string& text, int maxWhole, EstimatingValuesInput input, int index = 0) {
    std::string cleaned = TrimSpaces(text);
    // One leading "$" is optional, so both "$12.50" and "12.50" reach the parser as 12.50.
    if (!cleaned.empty() && cleaned.front() == '$') cleaned.erase(0, 1);
    return Parse(cleaned, maxWhole, kEstimatingErrorInvalidPrice, input, index);
  }
  double Decimal(const std::string& text, int maxWhole, EstimatingValuesInput input, int index = 0) {
    return Parse(TrimSpaces(text), maxWhole, kEstimatingErrorInvalidDecimal, input, index);
  }
  void Fail(int code, EstimatingValuesInput input, int index) {
    // The first error stands; a later one changes neither the code nor the place. The order of the
    // calls therefore decides which input the user is sent to.
    if (error_ != 0) return;
    error_ = code;
    place_ = {input, index};
  }

 private:
  // The three codes of a kind follow each other: invalid, too large, too
  // many decimals.
  double Parse(const std::string& text, int maxWhole, int invalidCode, EstimatingValuesInput input,
               int index) {
    if (error_ != 0) return 0;
    const TWholeAndFractionParse parsed = ParseWholeAndHundredths(text, maxWhole);
    if (parsed.invalid) {
      Fail(invalidCode, input, index);
    } else if (parsed.tooBig) {
      // Counts up from the kind's invalid code: money too large is 150 + 1 = 151, a decimal with
      // too many places is 160 + 2 = 162. Renumbering the constants must keep each three in a row.
      Fail(invalidCode + 1, input, index);
    } else if (parsed.tooManyDecimals) {
      Fail(invalidCode + 2, input, index);
    }
    return error_ != 0 ? 0 : parsed.value;
  }

  EstimatingValuesErrorPlace& place_;
  int error_ = 0;
};

}  // namespace

// The sign comes from the value itself: -1234.5 gives "-$1,234.50".
std::string EstimatingMoneyText(double value) { return (value < 0 ? "-$" : "$") + GroupedTwoDecimals(value); }

std::string EstimatingDecimalText(double value) { return (value < 0 ? "-" : "") + GroupedTwoDecimals(value); }

TEstimatingValuesEntry LoadEstimatingValuesEntry(const extended_estimating_record& values) {
  TEstimatingValuesEntry entry;
  entry.SprayLabor = EstimatingMoneyText(values.spraying_labor_cost);
  for (int i = 0; i < kMaxCoats; ++i) {
    const coating_record& coat = values.coat_info[static_cast<std::size_t>(i)];
    TEstimatingValuesEntry::Coat& texts = entry.Coats[static_cast<std::size_t>(i)];
    // Blanks alone count as no name, but a real name is shown as stored, with its outer spaces.
    texts.Name = TrimSpaces(coat.name).empty() ? std::string(kUnusedCoatName) : coat.name;
    texts.CostPerGallon = EstimatingMoneyText(coat.one_gallon_cost);
    texts.Coverage = EstimatingDecimalText(coat.one_gallon_yield);
    texts.ApplicationRate = EstimatingDecimalText(coat.sq_ft_per_hour);
    texts.Overspray = EstimatingDecimalText(coat.percent_overspray);
  }
  for (int size = 0; size < kWeldSizes; ++size) {
    const auto s = static_cast<std::size_t>(size);
    entry.FilletWeldFeet[s] = EstimatingDecimalText(values.lineal_rod_feet[s]);
    entry.ElectrodeCost[s] = EstimatingMoneyText(values.rod_cost[s]);
  }
  // An electrode metal other than aluminum shows as steel, so exactly one of the two buttons is
  // set after loading.
  entry.AluminumElectrodes = values.welding_rod_metal == kAluminumElectrodes;
  entry.SteelElectrodes = !entry.AluminumElectrodes;
  entry.SteelPrep = EstimatingMoneyText(values.prep_cost_per_sq_ft_steel);
  entry.AluminumPrep = EstimatingMoneyText(values.prep_cost_per_sq_ft_aluminum);
  entry.ShopLabor = EstimatingMoneyText(values.shop_labor_cost);
  entry.FieldLabor = EstimatingMoneyText(values.field_labor_cost);
  entry.EquipmentLabor = EstimatingMoneyText(values.equipment_labor_cost);
  entry.CraneLabor = EstimatingMoneyText(values.crane_labor_cost);
  entry.Shipping = EstimatingMoneyText(values.shipping_cost_per_cwt);
  return entry;
}

// Works through the inputs in the order errors are to be reported. Because the result is built on
// a copy and assigned last, asRead and values may be the same record, and on an error values keeps
// what it held.
int TransferEstimatingValuesEntry(const TEstimatingValuesEntry& entry,
                                  const extended_estimating_record& asRead,
                                  extended_estimating_record& values, EstimatingValuesErrorPlace& place) {
  using In = EstimatingValuesInput;
  place = {};
  EntryChecker check(place);
  // Starting from the record as read carries over whatever the entry does not set, including the
  // numbers of unused coats.
  extended_estimating_record result = asRead;

  result.spraying_labor_cost = check.Money(entry.SprayLabor, kMaxSprayRate, In::SprayLabor);

  // Counted anew from the names; the count in the record read is not relied on.
  result.coats = 0;
  bool previousUnused = false;
  // The loop ends at the first error, as the coats after it could add nothing to the outcome.
  for (int i = 0; i < kMaxCoats && check.Error() == 0; ++i) {
    const TEstimatingValuesEntry::Coat& texts = entry.Coats[static_cast<std::size_t>(i)];
    coating_record& coat = result.coat_info[static_cast<std::size_t>(i)];
    std::string name = TrimSpaces(texts.Name);
    // The length is taken after trimming, so outer spaces do not count against the limit, and it
    // is counted in bytes.
    if (name.size() > static_cast<std::size_t>(kMaxCoatNameLength)) {
      check.Fail(kEstimatingErrorCoatNameTooLong, In::CoatName, i);
      break;
    }
    const bool unused = IsUnusedCoatName(name);
    if (unused) name = std::string(kUnusedCoatName);
    // Looking back one coat is enough, since the first active coat after a gap already fails: with
    // Coat #2 unused and Coat #3 active, the error falls on index 2. An accepted record thus has
    // its active coats in the first result.coats entries.
    if (i > 0 && !unused && previousUnused) {
      check.Fail(kEstimatingErrorUnusedCoatFirst, In::CoatName, i);
      break;
    }
    previousUnused = unused;
    coat.name = name;
    if (unused) continue;  // its numbers stay as they were read
    ++result.coats;
    coat.one_gallon_cost = check.Money(texts.CostPerGallon, kMaxCostPerGallon, In::CoatCostPerGallon, i);
    coat.one_gallon_yield = check.Decimal(texts.Coverage, kMaxCoverageOrRate, In::CoatCoverage, i);
    // A typed 0 parses without error, so it needs this test of its own; the check of Error() tells
    // it from the 0 that a failed parse returns. CoatingGallonsRequired gives 0 gallons for such a
    // yield.
    if (check.Error() == 0 && coat.one_gallon_yield == 0)
      check.Fail(kEstimatingErrorZeroCoverage, In::CoatCoverage, i);
    coat.sq_ft_per_hour =
        check.Decimal(texts.ApplicationRate, kMaxCoverageOrRate, In::CoatApplicationRate, i);
    if (check.Error() == 0 && coat.sq_ft_per_hour == 0)
      check.Fail(kEstimatingErrorZeroApplicationRate, In::CoatApplicationRate, i);
    coat.percent_overspray = check.Decimal(texts.Overspray, kMaxOverspray, In::CoatOverspray, i);
  }

  // Reached after a coat error too; the checker then hands back zeros, and the result is dropped
  // at the end.
  for (int size = 0; size < kWeldSizes; ++size) {
    const auto s = static_cast<std::size_t>(size);
    result.lineal_rod_feet[s] =
        check.Decimal(entry.FilletWeldFeet[s], kMaxFilletFeet, In::FilletWeldFeet, size);
  }
  // A separate loop from the feet, so that an error in the feet of the last size is reported
  // before one in the cost of the first.
  for (int size = 0; size < kWeldSizes; ++size) {
    const auto s = static_cast<std::size_t>(size);
    result.rod_cost[s] = check.Money(entry.ElectrodeCost[s], kMaxElectrodeCost, In::ElectrodeCost, size);
  }
  // Aluminum wins if both flags are set; with neither set the metal is 0.
  result.welding_rod_metal = entry.AluminumElectrodes ? kAluminumElectrodes
                             : entry.SteelElectrodes  ? kSteelElectrodes
                                                      : 0;
  result.prep_cost_per_sq_ft_steel = check.Money(entry.SteelPrep, kMaxPrepCost, In::SteelPrep);
  result.prep_cost_per_sq_ft_aluminum = check.Money(entry.AluminumPrep, kMaxPrepCost, In::AluminumPrep);
  result.shop_labor_cost = check.Money(entry.ShopLabor, kMaxHourlyRateOrShipping, In::ShopLabor);
  result.field_labor_cost = check.Money(entry.FieldLabor, kMaxHourlyRateOrShipping, In::FieldLabor);
  result.equipment_labor_cost =
      check.Money(entry.EquipmentLabor, kMaxHourlyRateOrShipping, In::EquipmentLabor);
  result.crane_labor_cost = check.Money(entry.CraneLabor, kMaxHourlyRateOrShipping, In::CraneLabor);
  result.shipping_cost_per_cwt = check.Money(entry.Shipping, kMaxHourlyRateOrShipping, In::Shipping);

  if (check.Error() == 0) values = result;
  return check.Error();
}

std::string EstimatingValuesErrorText(int code) {
  std::string text;
  switch (code) {
    case kEstimatingErrorInvalidPrice:
      text = "Invalid price specified.";
      break;
    case kEstimatingErrorPriceTooLarge:
      text = "Whole-number portion of price exceeds maximum allowable value.";
      break;
    case kEstimatingErrorPriceDecimals:
      text = "Price contains more than 2 digits after decimal point.";
      break;
    case kEstimatingErrorInvalidDecimal:
      text = "Invalid decimal number specified.";
      break;
    case kEstimatingErrorDecimalTooLarge:
      text = "Whole-number portion of decimal number exceeds maximum allowable value.";
      break;
    case kEstimatingErrorDecimalDecimals:
      text = "Decimal number contains more than 2 digits after decimal point.";
      break;
    case kEstimatingErrorZeroCoverage:
      text = "The yield cannot be 0.00 unless the coat name is N/A.";
      break;
    // "Coverage" in this text means sq_ft_per_hour; the coverage per gallon is called the yield in
    // the case above.
    case kEstimatingErrorZeroApplicationRate:
      text = "The coverage cannot be 0.00 unless the coat name is N/A.";
      break;
    case kEstimatingErrorCoatNameTooLong:
      text = "Paint / Primer coat name exceeds " + std::to_string(kMaxCoatNameLength) + " characters.";
      break;
    case kEstimatingErrorUnusedCoatFirst:
      text = "An unused coat precedes an active coat." + DoubleLineBreak +
             "If any of the paint / primer coats are unused (as indicated by a blank coat "
             "name or a name of N/A), they cannot be followed by active coats.  For "
             "example, if Coat #2 is unused, Coat #3 cannot be an active coat.  Place all "
             "unused coats at the end.";
      break;
    default:
      // Returns at once, so an unknown code does not get the "Error: " prefix that the known texts
      // share.
      return "Error " + std::to_string(code) + " occurred.  No description of this error is available.";
  }
  return "Error: " + text;
}

}  // namespace kv
