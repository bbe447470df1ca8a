/*
 * Brings the two dimensions of one material type's lines into the asked order and words the
 * outcome for the user. StandardizeDescriptions puts each line of the type through tests in a
 * fixed order and counts it under the first that stops it, or as standardized; a line already in
 * order goes uncounted. StandardizingMessage builds its text from those counts and the type alone.
 */
#include "processing/description_standardizing.h"

#include <utility>

#include "dimensions/known_weight.h"
#include "dimensions/thickness_codes.h"
#include "processing/bar_width_limit.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

constexpr int kNoLimit = -1;

// Largest values the record fields of each type hold.
struct FieldLimits {
  int desc1;
  int desc2;  // kNoLimit: none
};

// A bar has a limit on both fields, a plate on Desc1 alone; a type other than kTypeBar is taken as
// a plate.
FieldLimits LimitsOf(int materialType) {
  if (materialType == kTypeBar) return {kMaxBarWidthSixteenths, kLastGaugeCode};
  return {kLastGaugeCode, kNoLimit};
}

bool Exceeds(int value, int limit) { return limit != kNoLimit && value > limit; }

// "Bar" and "Bars", or "Plate" and "Plates".
std::string Noun(int materialType, bool plural) {
  std::string noun = materialType == kTypeBar ? "Bar" : "Plate";
  if (plural) noun += "s";
  return noun;
}

// A count of 1 gives "There was one Bar", 3 gives "There were 3 Bars".
std::string ThereWere(int count, int materialType) {
  return count == 1 ? "There was one " + Noun(materialType, false)
                    : "There were " + std::to_string(count) + " " + Noun(materialType, true);
}

}  // namespace

StandardizingResult StandardizeDescriptions(TMaterialList& lines, int materialType, bool widthBeforeThickness,
                                            bool metricJob) {
  StandardizingResult result;
  const FieldLimits limits = LimitsOf(materialType);
  for (TMaterialItem& line : lines) {
    if (line.MaterialType != materialType) continue;
    // Tested before the order, so a line with a gauge code counts as ambiguous even if its values
    // already stand in the asked order.
    if (IsGaugeThicknessCode(line.Desc1) || IsGaugeThicknessCode(line.Desc2)) {
      ++result.ambiguous;
      continue;
    }
    // The comparison is strict, so equal values need no swap. With width first, 4 and 64 must be
    // swapped, while 64 and 4 stay.
    const bool swapNeeded = widthBeforeThickness ? line.Desc1 < line.Desc2 : line.Desc2 < line.Desc1;
    if (!swapNeeded) continue;
    // Each value is held against the limit of the field it would move to. A bar with 4 in Desc1
    // and 400 in Desc2 is restricted, since 400 is over the 384 that Desc1 may hold.
    if (Exceeds(line.Desc2, limits.desc1) || Exceeds(line.Desc1, limits.desc2)) {
      ++result.restricted;
      continue;
    }
    // The swap is tried on a copy, so a line whose swapped size has no known weight stays
    // unchanged in the list.
    TMaterialItem swapped = line;
    std::swap(swapped.Desc1, swapped.Desc2);
    if (!MaterialItemHasKnownWeight(swapped, metricJob)) {
      ++result.invalid;
      continue;
    }
    line = swapped;
    ++result.standardized;
  }
  return result;
}

std::string StandardizingMessage(int materialType, const StandardizingResult& result) {
  const std::string one = Noun(materialType, false);
  const std::string many = Noun(materialType, true);
  std::string text;
  if (result.standardized == 1) {
    text = "One " + one + " description was standardized.";
  } else if (result.standardized > 1) {
    text = std::to_string(result.standardized) + " " + many + " needed their descriptions standardized.";
  } else if (result.ambiguous > 0 || result.restricted > 0) {
    text = "No " + one + " descriptions were able to be standardized.";
  } else {
    text = "No " + one + " descriptions needed standardized.";
  }
  // Both ambiguous sentences are left without an end here; the clause about gauge thicknesses
  // below completes either one.
  if (result.ambiguous == 1) {
    text += DoubleLineBreak + "There was one " + one + " for which no decision could be made as to whether " +
            "the description fields should be reversed.  This was an ambiguous case";
  } else if (result.ambiguous > 1) {
    text += DoubleLineBreak + "There were " + std::to_string(result.ambiguous) + " " + many +
            " for which no decision could be made as to whether " +
            "their description fields should be reversed.  These were ambiguous cases";
  }
  if (result.ambiguous > 0) {
    text += " that resulted from the manner in which Kelvatro encodes gauge thicknesses.";
  }
  if (result.restricted > 0) {
    text += DoubleLineBreak + ThereWere(result.restricted, materialType) +
            " for which the thickness and width could not be swapped due to size " +
            "restrictions.  No swap is ever made if doing so would cause internal " +
            (materialType == kTypeBar
                 ? "limits on the maximum Bar thickness and/or maximum Bar width to be exceeded."
                 : "limits on the maximum Plate thickness to be exceeded.");
  }
  if (result.invalid > 0) {
    text += DoubleLineBreak + ThereWere(result.invalid, materialType) +
            " for which the thickness and width could not be swapped because doing so " +
            (materialType == kTypeBar ? "would result in an invalid Bar size."
                                      : "would result in an invalid item size.");
  }
  return text;
}

std::string StandardizingRefusedForMetricJobMessage(int materialType) {
  const std::string one = Noun(materialType, false);
  return "This job is in a metric format.  " + one +
         " descriptions cannot be standardized for metric jobs.  This is because metric jobs use "
         "English/Imperial " +
         one +
         " thicknesses but have metric widths.  This dimension system incompatibility renders the function " +
         "useless.";
}

std::string StandardizingRefusedForNoLinesMessage(int materialType) {
  return Noun(materialType, false) +
         " descriptions cannot be standardized since this job does not yet contain any " +
         Noun(materialType, true) + ". ";
}

}  // namespace kv
