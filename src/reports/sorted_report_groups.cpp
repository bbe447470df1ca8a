#include "reports/sorted_report_groups.h"

#include "store/store_types.h"

namespace kv {

bool InSameSortedReportGroup(const TMaterialItem& previous, const TMaterialItem& line) {
  const int type = line.MaterialType;
  if (type == kTypeMiscItem) {
    // The description is the whole 30-character field: trailing blanks do
    // not part two lines, any other difference does.
    return previous.Grade == line.Grade && previous.Camber == line.Camber &&
           previous.ItemLength == line.ItemLength &&
           ToFixedChars<kRemarksWidth>(previous.Remarks) == ToFixedChars<kRemarksWidth>(line.Remarks);
  }
  if (previous.Desc1 != line.Desc1 || previous.Grade != line.Grade) return false;
  if (IsRolledShape(type)) return previous.Desc2 == line.Desc2 && previous.Camber == line.Camber;
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      // Widths differ within a group: a plate group has no length total.
      return previous.Camber == line.Camber;
    case kTypeBar:
    case kTypeRoundTube:
    case kTypeRoundHSS:
    case kTypePipe:
      return previous.Desc2 == line.Desc2;
    case kTypeBarGrating:
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      return previous.Desc2 == line.Desc2 && previous.Desc3 == line.Desc3;
    case kTypeBolt:
      return previous.ItemLength == line.ItemLength;
    default:  // rod and rebar
      return true;
  }
}

}  // namespace kv
