/*
 * Converts lines between two material types by changing nothing but MaterialType, while moving one
 * count from the source type to the target. The caller passes the list, its counts and the row
 * selection, and can then hand the returned number to the message function, which words the
 * outcome from the same options. The counts must match the list on entry, because the limit check
 * reads them instead of counting lines.
 */
#include "processing/tube_hss_conversion.h"

#include "dimensions/commonly_available_sizes.h"
#include "shared/string_routines.h"

namespace kv {

int ConvertTubesAndHSS(TMaterialList& lines, TMaterialLineCount& lineCounts,
                       const std::vector<bool>& rowSelected, const TubeHSSConversionOptions& options) {
  const int sourceType = options.convertingTSToHSS ? kTypeTube : kTypeRectHSS;
  const int targetType = options.convertingTSToHSS ? kTypeRectHSS : kTypeTube;
  int converted = 0;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    TMaterialItem& line = lines[row];
    if (line.MaterialType != sourceType) continue;
    if (options.onlyConvertSelectedItems && !(row < rowSelected.size() && rowSelected[row])) continue;
    // The target count grows as the loop runs, so with room for two more lines the first two that
    // pass are converted and later ones keep their type.
    if (lineCounts[targetType] >= kMaxMaterialLinesOfOneType) continue;
    if (options.convertingTSToHSS && options.checkHSSForValidSizes &&
        !IsListedHSSSize(line.Desc1, line.Desc2, line.Desc3, line.Grade)) {
      continue;
    }
    line.MaterialType = targetType;
    --lineCounts[sourceType];
    ++lineCounts[targetType];
    ++converted;
  }
  return converted;
}

std::string TubeHSSConversionMessage(const TubeHSSConversionOptions& options, int converted) {
  const std::string from = options.convertingTSToHSS ? "TS" : "HSS";
  const std::string to = options.convertingTSToHSS ? "HSS" : "TS";
  std::string text;
  if (converted == 0) {
    text = "No " + from + " items were converted to " + to;
  } else if (converted == 1) {
    text = "One " + from + " item was converted to " + to;
  } else {
    text = std::to_string(converted) + " " + from + " items were converted to " + to;
  }
  text += options.onlyConvertSelectedItems ? " within the current item selection." : " in the material list.";
  if (!options.convertingTSToHSS) {
    text += DoubleLineBreak +
            "Bear in mind that Round HSS items are in no way affected "
            "by this function.  Only Square/Rectangular HSS items can "
            "be converted to TS.";
  }
  return text;
}

}  // namespace kv
