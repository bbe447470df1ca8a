/*
 * Converts plates to bars or bars to plates across a material list, then words the outcome for the
 * user. Each candidate passes the type, selection, line limit and width tests in turn; plates also
 * face the optional stock-size check and the camber test. The result's counts and flags record why
 * plates stayed behind, and the message is built from them, so it must be given the same options
 * as the conversion.
 */
#include "processing/plate_bar_conversion.h"

#include <utility>

#include "dimensions/commonly_available_sizes.h"
#include "dimensions/line_writers.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

bool RowIsSelected(const std::vector<bool>& rowSelected, std::size_t row) {
  return row < rowSelected.size() && rowSelected[row];
}

// Expects a line that is still a plate, since the counts move by one from plate to bar. A plate
// with thickness 4 and width 96 leaves as a bar with width 96 and thickness 4.
void BecomeBar(TMaterialItem& line, TMaterialLineCount& lineCounts) {
  line.MaterialType = kTypeBar;
  std::swap(line.Desc1, line.Desc2);
  --lineCounts[kTypePlate];
  ++lineCounts[kTypeBar];
}

void BecomePlate(TMaterialItem& line, TMaterialLineCount& lineCounts) {
  line.MaterialType = kTypePlate;
  std::swap(line.Desc1, line.Desc2);
  --lineCounts[kTypeBar];
  ++lineCounts[kTypePlate];
}

// Whether a plate (thickness in Desc1, width in Desc2) may become a bar under
// the size check; the length and width change places when only that makes
// it a stocked bar.
bool PlateMakesAcceptableBar(TMaterialItem& plate, const PlateBarConversionOptions& options) {
  if (!options.checkBarsForValidSizes) return true;
  if (IsCommonlyAvailableBarSize(plate.Desc1, plate.Desc2, options.metricJob)) return true;
  // The length would become the bar's width, so it has to meet the threshold too. With a threshold
  // of 192, a plate 100 wide and 96 long whose width is not stocked becomes 96 wide and 100 long,
  // provided 96 is a stocked width for its thickness.
  if (!options.swapLengthAndWidthToMakeValidBarSize || plate.ItemLength > options.thresholdWidth)
    return false;
  if (!IsCommonlyAvailableBarSize(plate.Desc1, plate.ItemLength, options.metricJob)) return false;
  std::swap(plate.Desc2, plate.ItemLength);
  return true;
}

}  // namespace

std::string ThresholdWidthText(int sixteenths, bool appendInchMark) {
  return SixteenthsToInchesString(sixteenths, true, appendInchMark);
}

PlateBarConversionResult ConvertPlatesAndBars(TMaterialList& lines, TMaterialLineCount& lineCounts,
                                              const std::vector<bool>& rowSelected,
                                              const PlateBarConversionOptions& options) {
  PlateBarConversionResult result;
  const int sourceType = options.convertingPlatesToBars ? kTypePlate : kTypeBar;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    TMaterialItem& line = lines[row];
    if (line.MaterialType != sourceType) continue;
    if (options.onlyConvertSelectedItems && !RowIsSelected(rowSelected, row)) continue;
    if (options.convertingPlatesToBars) {
      // Tested for each line because every conversion raises the count. Plates met once bars are
      // full are passed over without setting plateFound.
      if (lineCounts[kTypeBar] >= kMaxMaterialLinesOfOneType) continue;
      // The threshold itself is included in both directions: at 192, a plate exactly 192 wide may
      // become a bar, and a bar exactly 192 wide becomes a plate.
      if (line.Desc2 > options.thresholdWidth) continue;
      result.plateFound = true;
      // The size check may swap width and length, so it works on a copy. A plate then held back by
      // its camber keeps its original dimensions in the list.
      TMaterialItem candidate = line;
      if (!PlateMakesAcceptableBar(candidate, options)) {
        result.refusedBySizeCheck = true;
        continue;
      }
      // Tested after the size check, so a cambered plate that also fails on size is counted as a
      // size refusal and not as kept for its camber.
      if (candidate.Camber != 0) {
        ++result.keptForCamber;
        continue;
      }
      line = candidate;
      BecomeBar(line, lineCounts);
    } else {
      if (lineCounts[kTypePlate] >= kMaxMaterialLinesOfOneType) continue;
      // A bar has its width in Desc1, so this compares the same dimension that the plate branch
      // reads from Desc2.
      if (line.Desc1 < options.thresholdWidth) continue;
      BecomePlate(line, lineCounts);
    }
    ++result.converted;
  }
  return result;
}

std::string PlateBarConversionMessage(const PlateBarConversionOptions& options,
                                      const PlateBarConversionResult& result) {
  const int n = result.converted;
  const bool toBars = options.convertingPlatesToBars;
  // Found but none converted: the size check, a camber, or both kept them.
  const bool foundButKept =
      toBars && n == 0 && result.plateFound && (result.refusedBySizeCheck || result.keptForCamber > 0);
  // True when nothing was converted and size refused at least one plate. If camber alone held the
  // plates back, this stays false and the size condition is worded as a separate sentence.
  const bool constrainedWithoutResult = foundButKept && result.refusedBySizeCheck;
  std::string text;
  if (toBars) {
    if (foundButKept) {
      text = "No Plates were converted to Bars.  Some were found";
    } else if (n == 0) {
      text = "No Plates were converted to Bars, as none were found";
    } else if (n == 1) {
      text = "One Plate was converted to a Bar, as it was found";
    } else {
      text = std::to_string(n) + " Plates were converted to Bars, as each of them was found";
    }
  } else {
    if (n == 0) {
      text = "No Bars were converted to Plates, as none were found";
    } else if (n == 1) {
      text = "One Bar was converted to a Plate, as it was found";
    } else {
      text = std::to_string(n) + " Bars were converted to Plates, as each of them was found";
    }
  }
  text += options.onlyConvertSelectedItems ? " within the current item selection " : " in the material list ";
  text += toBars ? "to meet the condition of having the Width field less than "
                   "or equal to the specified threshold of "
                 : "to meet the condition of having the Width field greater "
                   "than or equal to the specified threshold of ";
  // Bars-to-plates text gets its full stop here. Plates-to-bars text is left open, because either
  // a clause starting with a comma or a full stop follows.
  if (options.metricJob) {
    text += std::to_string(options.thresholdWidth) + (toBars ? " millimeters" : " millimeters.");
  } else {
    text += ThresholdWidthText(options.thresholdWidth, true) + (toBars ? "" : ".");
  }
  if (toBars) {
    if (constrainedWithoutResult) {
      text +=
          ", but the Plate-to-Bar conversion was further constrained by the "
          "condition that only commonly-available Bar sizes were to be generated.";
    } else {
      text += ".";
      if (options.checkBarsForValidSizes) {
        text +=
            "  The Plate-to-Bar conversion was further constrained by the "
            "condition that only commonly-available Bar sizes were to be generated.";
      }
    }
    // Added whether or not other plates were converted, so cambered plates left behind are
    // reported even after a partly successful run.
    if (result.keptForCamber == 1) {
      text +=
          DoubleLineBreak + "One Plate was left as a Plate because it has a camber, which a Bar cannot hold.";
    } else if (result.keptForCamber > 1) {
      text += DoubleLineBreak + std::to_string(result.keptForCamber) +
              " Plates were left as Plates because they have a camber, which a Bar cannot hold.";
    }
  }
  return text;
}

}  // namespace kv
