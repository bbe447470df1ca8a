/*
 * Picks the weight routine that fits the item's material type and counts the size as known when
 * the weight is above zero or the routine reports it found. Types that need no size and items with
 * missing sizes are settled first, before any table is asked. The item is only read, and the
 * computed weights and areas are dropped.
 */
#include "dimensions/known_weight.h"

#include "dimensions/weight_angles_tubes.h"
#include "dimensions/weight_bar_grating.h"
#include "dimensions/weight_pipe.h"
#include "dimensions/weight_plate_bar.h"
#include "dimensions/weight_rod_rebar_bolts.h"
#include "dimensions/weight_rolled_shapes.h"
#include "dimensions/weight_round_tube_hss.h"
#include "dimensions/weight_units.h"

namespace kv {

bool MaterialItemHasKnownWeight(const TMaterialItem& item, bool metric) {
  const int type = item.MaterialType;
  // Comes before the other tests, so these two types pass even with no sizes filled in.
  if (type == kTypeMiscItem || type == kTypeMainMember) return true;
  if (!IsValidMaterialType(type)) return false;
  if (item.Desc1 == 0) return false;
  // Rod, rebar and bolts are looked up below without Desc2, so a zero there is no gap.
  if (item.Desc2 == 0 && type != kTypeRod && type != kTypeRebar && type != kTypeBolt) return false;
  if (item.Desc3 == 0 && (type == kTypeAngle || type == kTypeTube || type == kTypeRectHSS)) return false;

  double weight = 0.0;
  double area = 0.0;
  bool found = false;
  // The thickness code sits in a different field by type: Desc1 for plates, Desc2 for bars, Desc3
  // for angles and tubes. Swapping the arguments would still compile but look up a width as a
  // thickness.
  switch (type) {
    case kTypePlate:
      return PlateWeightPerFoot(ThicknessCodeByte(item.Desc1), item.Desc2, item.Grade, metric) > 0.0;
    case kTypeCheckeredPlate:
      return CheckeredPlateWeightPerFoot(ThicknessCodeByte(item.Desc1), item.Desc2, item.Grade, metric) > 0.0;
    case kTypeBarGrating:
      BarGratingWeightAndArea(item.Desc1, item.Desc2, item.Desc3, item.ItemLength, item.Grade, metric, weight,
                              area, found);
      return found;
    case kTypeBar:
      return BarWeightPerFoot(ThicknessCodeByte(item.Desc2), item.Desc1, item.Grade, metric) > 0.0;
    case kTypeAngle:
      return AngleWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade) > 0.0;
    case kTypeTube:
      return TubeWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade) > 0.0;
    case kTypeRectHSS:
      return SquareRectHSSWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade,
                                        true) > 0.0;
    case kTypeRoundTube:
      RoundTubeWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      return found;
    case kTypeRoundHSS:
      RoundHSSWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      return found;
    case kTypePipe:
      return PipeWeightPerFoot(item.Desc1, item.Desc2, item.Grade) > 0.0;
    case kTypeRod:
      return RodWeightPerFoot(item.Desc1, item.Grade) > 0.0;
    case kTypeRebar:
      // Any rebar with a nonzero Desc1 is accepted without a table lookup.
      return true;
    case kTypeBolt:
      return BoltWeightEach(item.Desc1, item.ItemLength, item.Grade) > 0.0;
    default:  // the rolled shapes
      // Here the surface area lookup stands in for a weight lookup; only its found flag counts.
      RolledShapeSurfaceAreaPerFoot(type, item.Desc1, item.Desc2, item.Grade, area, found);
      return found;
  }
}

}  // namespace kv
