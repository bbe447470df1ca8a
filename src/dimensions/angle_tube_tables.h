#pragma once
// Weight tables of angles and of square and rectangular tube and HSS. Sizes
// are sixteenths of an inch, thicknesses and walls thickness codes.
#include <span>

namespace kv {

// Steel angles by the sum of the legs; every family but aluminium.
struct SteelAngleEntry {
  int LegSum;
  int Thickness;
  int Hundredths;  // hundredths of a pound per foot
};

// A weight keyed by the two sides (or legs) in stored order and the wall.
struct SectionWeightEntry {
  int SideA;
  int SideB;
  int Thickness;
  int Value;  // in the table's unit: thousandths or ten-thousandths of a pound per foot
};

// Steel tube with a 1/8 in wall (code 2).
struct ThinWallTubeEntry {
  int SideA;
  int SideB;
  int Hundredths;
};

struct ListedHSSSize {
  int SideA;
  int SideB;
  int Wall;
};

using SteelAngleTable = std::span<const SteelAngleEntry>;
using SectionWeightTable = std::span<const SectionWeightEntry>;

// Aluminium angles in thousandths of a pound per foot. The grade's own table
// comes first, the general list serves every aluminium grade after it.
struct AluminiumAngleTables {
  SectionWeightTable Alloy6061, Alloy5086, Alloy6063, Alloy6061And6101, General;
};

struct AngleTubeTables {
  SteelAngleTable SteelAngles;
  AluminiumAngleTables AluminiumAngles;
  std::span<const ThinWallTubeEntry> ThinWallTubes;
  SectionWeightTable AluminiumTube6063, AluminiumTube6061;  // ten-thousandths
  SectionWeightTable StainlessTubes;                        // thousandths
  std::span<const ListedHSSSize> ListedHSSSizes;
};

SteelAngleTable SteelAngleWeightTable();
std::span<const ThinWallTubeEntry> ThinWallTubeWeightTable();
std::span<const ListedHSSSize> ListedHSSSizeTable();
AluminiumAngleTables AluminiumAngleWeightTables();
SectionWeightTable AluminiumTube6063WeightTable();
SectionWeightTable AluminiumTube6061WeightTable();
SectionWeightTable StainlessTubeWeightTable();

const AngleTubeTables& BuiltInAngleTubeTables();

}  // namespace kv
