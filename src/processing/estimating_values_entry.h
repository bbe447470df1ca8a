#pragma once
// What the "Estimating Values" editor shows and checks, apart from the form:
// the record turned into the editor's texts, the texts checked and turned
// back into a record, and the editor's error texts. The form only lays the
// texts out and focuses the input an error names.
#include <array>
#include <string>

#include "processing/extended_estimating_values.h"

namespace kv {

// The texts of the editor's inputs, as shown and as typed.
struct TEstimatingValuesEntry {
  struct Coat {
    std::string Name;             // "Coat Reference Name"
    std::string CostPerGallon;    // "Cost per Gallon" (money)
    std::string Coverage;         // "Expected Sq. Ft. Coverage per Gallon": one_gallon_yield
    std::string ApplicationRate;  // "Approximate Sq. Ft. per Hour Application Rate": sq_ft_per_hour
    std::string Overspray;        // "Estimated Overspray Percentage"
  };
  std::string SprayLabor;
  std::array<Coat, kMaxCoats> Coats;
  std::array<std::string, kWeldSizes> FilletWeldFeet;
  std::array<std::string, kWeldSizes> ElectrodeCost;  // per pound (money)
  bool SteelElectrodes = true;
  bool AluminumElectrodes = false;
  std::string SteelPrep;
  std::string AluminumPrep;
  std::string ShopLabor;
  std::string FieldLabor;
  std::string EquipmentLabor;
  std::string CraneLabor;
  std::string Shipping;
};

// The input an error belongs to; Index is the coat (0..4) or the weld size
// (0..8) of a table row, otherwise 0.
enum class EstimatingValuesInput {
  None,
  SprayLabor,
  CoatName,
  CoatCostPerGallon,
  CoatCoverage,
  CoatApplicationRate,
  CoatOverspray,
  FilletWeldFeet,
  ElectrodeCost,
  SteelPrep,
  AluminumPrep,
  ShopLabor,
  FieldLabor,
  EquipmentLabor,
  CraneLabor,
  Shipping,
};
struct EstimatingValuesErrorPlace {
  EstimatingValuesInput Input = EstimatingValuesInput::None;
  int Index = 0;
};

// Error codes of the editor.
constexpr int kEstimatingErrorInvalidPrice = 150;
constexpr int kEstimatingErrorPriceTooLarge = 151;
constexpr int kEstimatingErrorPriceDecimals = 152;
constexpr int kEstimatingErrorInvalidDecimal = 160;
constexpr int kEstimatingErrorDecimalTooLarge = 161;
constexpr int kEstimatingErrorDecimalDecimals = 162;
constexpr int kEstimatingErrorZeroCoverage = 163;
constexpr int kEstimatingErrorZeroApplicationRate = 164;
constexpr int kEstimatingErrorCoatNameTooLong = 300;
constexpr int kEstimatingErrorUnusedCoatFirst = 301;

// "$1,234.50" for money and "1,234.50" for other decimals: "." and ","
// whatever the machine's locale.
std::string EstimatingMoneyText(double value);
std::string EstimatingDecimalText(double value);

// The editor's texts for a record: money with "$", coat names as stored
// ("N/A" when blank), the aluminum button for electrode metal 3 and the
// steel button otherwise.
TEstimatingValuesEntry LoadEstimatingValuesEntry(const extended_estimating_record& values);

// Checks the texts in the editor's order and builds the record. Returns 0,
// or the code of the first error, with place naming its input. An unused
// coat keeps the numbers of asRead (the values the editor opened with).
int TransferEstimatingValuesEntry(const TEstimatingValuesEntry& entry,
                                  const extended_estimating_record& asRead,
                                  extended_estimating_record& values, EstimatingValuesErrorPlace& place);

// "Error: " and the text of the code; a code the editor does not know
// gives "Error <code> occurred.  No description of this error is available.".
std::string EstimatingValuesErrorText(int code);

}  // namespace kv
