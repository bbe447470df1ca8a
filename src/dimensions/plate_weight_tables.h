#pragma once
// Pounds per square foot of sheet and plate by thickness code, for the flat
// material types. A value of 0 marks a thickness the column does not list.
#include <array>
#include <span>

namespace kv {

struct ThicknessWeight {
  int ThicknessCode;
  double PoundsPerSquareFoot;
};

// Aluminium plate columns by alloy group.
enum AluminiumPlateColumn : int {
  kAlPlate1100Group,  // 1100, 6061, 6063
  kAlPlate5005Group,  // 5005, 5052, 5454
  kAlPlate5083Group,  // 5083, 5086, 5456
  kAlPlate3003,
  kAlPlate2017Group,  // 2017, 2024, 7075
  kAluminiumPlateColumns
};

struct AluminiumPlateRow {
  int ThicknessCode;
  std::array<double, kAluminiumPlateColumns> PoundsPerSquareFoot;
};

struct AluminiumGaugeRow {
  int ThicknessCode;
  double Alloy3003, Alloy6061;
};

struct StainlessGaugeRow {
  int ThicknessCode;
  double Series200And300, Series400;
};

enum CheckeredPlateColumn : int {
  kCheckeredSteel,
  kChecks300Series,
  kChecks3003,
  kChecks5052,
  kChecks5086,
  kChecks6061,
  kCheckeredColumns
};

struct CheckeredPlateRow {
  int ThicknessCode;
  std::array<int, kCheckeredColumns> Hundredths;  // hundredths of a pound per square foot
};

std::span<const ThicknessWeight> SteelSheetGaugeTable();
std::span<const AluminiumPlateRow> AluminiumPlateTable();
std::span<const AluminiumGaugeRow> AluminiumSheetGaugeTable();
std::span<const ThicknessWeight> StainlessPlateTable();
std::span<const StainlessGaugeRow> StainlessSheetGaugeTable();
std::span<const CheckeredPlateRow> CheckeredPlateTable();

}  // namespace kv
