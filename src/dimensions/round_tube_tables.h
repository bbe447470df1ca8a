#pragma once
// Catalogue weights of round tube (keyed by the canonical texts of the
// dimension ordinal codes) and of round HSS (keyed by inches).
#include <span>

namespace kv {

struct RoundTubeEntry {
  const char* Diameter;
  const char* Wall;
  double Weight;  // pounds per foot
};

struct RoundHSSEntry {
  double Diameter;  // inches
  double Wall;
  double Weight;
};

using RoundTubeTable = std::span<const RoundTubeEntry>;

struct RoundTubeTables {
  RoundTubeTable Carbon, Stainless304, Aluminium6061And6063, Aluminium6061;
  std::span<const RoundHSSEntry> HSS;
};

RoundTubeTable CarbonRoundTubeTable();
RoundTubeTable Stainless304RoundTubeTable();
RoundTubeTable AluminiumRoundTubeTable();
RoundTubeTable Aluminium6061RoundTubeTable();
std::span<const RoundHSSEntry> RoundHSSTable();

const RoundTubeTables& BuiltInRoundTubeTables();

}  // namespace kv
