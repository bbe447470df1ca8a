/*
 * Turns one material line into a weight and a painted area by switching on its MaterialType and
 * handing the Desc codes to the routine for that kind of section. MaterialItemWeightPerFoot and
 * MaterialItemAreaPerFoot hold the two switches; the unit and line functions call them and then
 * apply length, rounding and Quantity. Since the "per foot" figure is really per piece for some
 * types, those outer functions carry exceptions that must stay in step with the switches. A type
 * without a case yields 0 rather than an error. AreaGroupOfGrade stands apart and sorts a grade
 * into one of three totals.
 */
#include "dimensions/weight_dispatch.h"

#include "dimensions/weight_angles_tubes.h"
#include "dimensions/weight_bar_grating.h"
#include "dimensions/weight_pipe.h"
#include "dimensions/weight_plate_bar.h"
#include "dimensions/weight_rod_rebar_bolts.h"
#include "dimensions/weight_rolled_shapes.h"
#include "dimensions/weight_round_tube_hss.h"
#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

double MaterialItemWeightPerFoot(const TMaterialItem& item, bool metric) {
  // A rolled shape weighs what its designation says; its tables give only the area.
  if (IsRolledShape(item.MaterialType))
    return RolledShapeWeightPerFoot(item.Desc1, item.Desc2, item.MaterialType);
  // Out parameters for the grating and round section routines, which compute weight and area
  // together. Here area and found are dropped, since a failed lookup already shows as a weight of
  // 0.
  double weight = 0.0;
  double area = 0.0;
  bool found = false;
  switch (item.MaterialType) {
    case kTypePlate:
      return PlateWeightPerFoot(ThicknessCodeByte(item.Desc1), item.Desc2, item.Grade, metric);
    case kTypeCheckeredPlate:
      return CheckeredPlateWeightPerFoot(ThicknessCodeByte(item.Desc1), item.Desc2, item.Grade, metric);
    case kTypeBarGrating:
      BarGratingWeightAndArea(item.Desc1, item.Desc2, item.Desc3, item.ItemLength, item.Grade, metric, weight,
                              area, found);
      return weight;
    // A bar keeps its width in Desc1 and its thickness in Desc2, the reverse of plate; angle, tube
    // and rectangular HSS keep the thickness in Desc3.
    case kTypeBar:
      return BarWeightPerFoot(ThicknessCodeByte(item.Desc2), item.Desc1, item.Grade, metric);
    case kTypeAngle:
      return AngleWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade);
    case kTypeTube:
      return TubeWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade);
    case kTypeRectHSS:
      return SquareRectHSSWeightPerFoot(ThicknessCodeByte(item.Desc3), item.Desc1, item.Desc2, item.Grade,
                                        true);
    case kTypeRoundTube:
      RoundTubeWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      return weight;
    case kTypeRoundHSS:
      RoundHSSWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      return weight;
    case kTypePipe:
      return PipeWeightPerFoot(item.Desc1, item.Desc2, item.Grade);
    case kTypeRod:
      return RodWeightPerFoot(item.Desc1, item.Grade);
    case kTypeRebar:
      return RebarWeightPerFoot(item.Desc1);
    // Bolts and miscellaneous items return the weight of one unit, so a caller must not multiply
    // it by a length.
    case kTypeBolt:
      return BoltWeightEach(item.Desc1, item.ItemLength, item.Grade);
    case kTypeMiscItem:
      return MiscItemUnitWeightFromRemarks(ToFixedChars<kRemarksWidth>(item.Remarks));
    default:
      return 0.0;
  }
}

double MaterialItemAreaPerFoot(const TMaterialItem& item, bool metric) {
  double weight = 0.0;
  double area = 0.0;
  bool found = false;
  if (IsRolledShape(item.MaterialType)) {
    RolledShapeSurfaceAreaPerFoot(item.MaterialType, item.Desc1, item.Desc2, item.Grade, area, found);
    return area;
  }
  switch (item.MaterialType) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      PlateSurfaceAreaPerFoot(ThicknessCodeByte(item.Desc1), item.Desc2, metric, area);
      break;
    case kTypeBarGrating:
      BarGratingWeightAndArea(item.Desc1, item.Desc2, item.Desc3, item.ItemLength, item.Grade, metric, weight,
                              area, found);
      break;
    case kTypeBar:
      BarSurfaceAreaPerFoot(item.Desc1, item.Desc2, metric, area);
      break;
    case kTypeAngle:
      AngleSurfaceAreaPerFoot(item.Desc1, item.Desc2, area);
      break;
    case kTypeTube:
      TubeSurfaceAreaPerFoot(item.Desc1, item.Desc2, area);
      break;
    case kTypeRectHSS:
      SquareRectHSSSurfaceAreaPerFoot(item.Desc1, item.Desc2, area);
      break;
    // For round tube and round HSS the area follows from the diameter alone, so a section whose
    // weight is unknown can still report one.
    case kTypeRoundTube:
      RoundTubeWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      break;
    case kTypeRoundHSS:
      RoundHSSWeightAndArea(item.Desc1, item.Desc2, item.Grade, weight, area, found);
      break;
    case kTypePipe:
      PipeSurfaceAreaPerFoot(item.Desc1, area);
      break;
    case kTypeRod:
      RodSurfaceAreaPerFoot(item.Desc1, area);
      break;
    case kTypeRebar:
      RebarSurfaceAreaPerFoot(item.Desc1, area);
      break;
    default:
      break;
  }
  return area;
}

double MaterialItemUnitWeight(const TMaterialItem& item, bool metric) {
  const double weight = MaterialItemWeightPerFoot(item, metric);
  switch (item.MaterialType) {
    case kTypeBolt:
      return RoundToDecimals(weight, 2, false);
    case kTypeMiscItem:
      return weight;
    default:
      return RoundToDecimals(weight * LengthInFeet(item.ItemLength, metric), 2, false);
  }
}

// Multiplies the per-foot weight itself and not the result of MaterialItemUnitWeight, so that the
// rounding of one piece is not multiplied by the quantity: 1.234 lb/ft at 2 ft is 2.47 for one
// piece, but three pieces give 7.404, not 7.41.
double MaterialItemLineWeight(const TMaterialItem& item, bool metric) {
  const double weight = MaterialItemWeightPerFoot(item, metric);
  switch (item.MaterialType) {
    case kTypeBolt:
    case kTypeMiscItem:
      return weight * item.Quantity;
    default:
      return weight * LengthInFeet(item.ItemLength, metric) * item.Quantity;
  }
}

double MaterialItemLineArea(const TMaterialItem& item, bool metric) {
  const double area = MaterialItemAreaPerFoot(item, metric);
  // The grating area already covers the whole piece, so a length factor would count the length
  // twice.
  if (item.MaterialType == kTypeBarGrating) return area * item.Quantity;
  return area * LengthInFeet(item.ItemLength, metric) * item.Quantity;
}

TAreaGroup AreaGroupOfGrade(int grade) {
  switch (MetalFamilyOfGrade(grade)) {
    case kCarbonSteel:
      return TAreaGroup::CarbonSteel;
    case kAluminium:
      return TAreaGroup::Aluminium;
    // Takes whatever family is neither carbon steel nor aluminium, so a grade of another family is
    // totalled here too.
    default:
      return TAreaGroup::Stainless;
  }
}

}  // namespace kv
