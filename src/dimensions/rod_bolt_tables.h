#pragma once
// Weight tables of aluminium rod and of bolts.
#include <span>

namespace kv {

struct AluminiumRodEntry {
  int Diameter;        // sixteenths of an inch
  int TenThousandths;  // ten-thousandths of a pound per foot
};

using AluminiumRodTable = std::span<const AluminiumRodEntry>;

// One table per alloy group; a grade belongs to at most one group.
struct AluminiumRodTables {
  AluminiumRodTable Alloy1100, Alloy6063, Alloy2011, Alloy5086, Alloys2017And2024And7075, Alloys6061And6262;
};

AluminiumRodTables AluminiumRodWeightTables();

struct BoltCell {
  int Length;      // under the head, sixteenths of an inch
  int Hundredths;  // hundredths of a pound per 100 bolts
};

// A row of a bolt table: its lengths and the allowances and rate, all in
// pounds per 100 bolts. The last cell's length is the row's maximum.
struct BoltRow {
  int Diameter;           // sixteenths of an inch
  double TableAllowance;  // ordinary table only
  double RatePerInch;     // per inch of length beyond the maximum
  double FixedAllowance;
  std::span<const BoltCell> Cells;
};

struct BoltTables {
  std::span<const BoltRow> Ordinary, HighStrength;
};

const BoltTables& BuiltInBoltTables();

}  // namespace kv
