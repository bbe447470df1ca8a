/*
 * Builds the fixed table of grating designations on first use and translates between text and
 * stored code by searching it in either direction. The span handed out and the lookups share that
 * one table, which lives until the program ends.
 */
#include "dimensions/bar_grating_designations.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dimensions/dimension_ordinals.h"

namespace kv {

namespace {

// The position in this list is part of the code, so reordering or inserting a number changes the
// meaning of stored codes.
constexpr std::array<int, 11> kBearingBarNumbers{19, 15, 11, 22, 30, 38, 8, 10, 12, 13, 7};
constexpr std::array<char, 4> kLetters{'W', 'H', 'P', 'S'};

std::vector<BarGratingDesignation> BuildDesignations() {
  std::vector<BarGratingDesignation> designations;
  for (std::size_t k = 0; k < kBearingBarNumbers.size(); ++k) {
    for (int crossBar : {4, 2}) {
      for (std::size_t letter = 0; letter < kLetters.size(); ++letter) {
        BarGratingDesignation d;
        // Each number takes a block of ten codes, cross bar 4 in the first half and 2 in the
        // second: "11P2" is 5 + 20 + 2 + 5 = 32. With four letters to a half, codes such as 9 and
        // 14 stay unassigned.
        d.code = 5 + 10 * static_cast<int>(k) + static_cast<int>(letter) + (crossBar == 2 ? 5 : 0);
        d.text = std::to_string(kBearingBarNumbers[k]) + kLetters[letter] + std::to_string(crossBar);
        d.bearingBarSpacing = kBearingBarNumbers[k] / 16.0;
        d.crossBarSpacing = crossBar;
        designations.push_back(d);
      }
    }
  }
  return designations;
}

const std::vector<BarGratingDesignation>& Designations() {
  static const std::vector<BarGratingDesignation> designations = BuildDesignations();
  return designations;
}

}  // namespace

std::span<const BarGratingDesignation> BarGratingDesignations() { return Designations(); }

void LookupBarGratingDesignation(std::string& text, int& code, bool byText, double& bearingBarSpacing,
                                 double& crossBarSpacing, bool& found) {
  bearingBarSpacing = 0.0;
  crossBarSpacing = 0.0;
  const BarGratingDesignation* match = nullptr;
  if (byText) {
    std::string working = text;
    NormalizeDimensionText(working, false);
    std::erase(working, '-');
    for (const auto& d : Designations())
      if (d.text == working) match = &d;
    // Text with nothing left after normalising counts as no value, not as a bad one.
    code = match ? match->code : working.empty() ? kOrdinalNoValue : kOrdinalBadValue;
  } else {
    for (const auto& d : Designations())
      if (d.code == code) match = &d;
    text = match ? match->text : code == kOrdinalBadValue ? kBadValueText : "";
  }
  if (match) {
    bearingBarSpacing = match->bearingBarSpacing;
    crossBarSpacing = match->crossBarSpacing;
  }
  found = match != nullptr;
}

}  // namespace kv
