/*
 * Decides which entry controls each material type shows, in what order, and with which captions,
 * hints and units. LayoutOfType supplies a type's own size controls and a set of flags, and
 * MaterialEntryLayout turns them into one flat list by counting rows and tab numbers upwards as it
 * adds controls. The result holds grid positions and no pixels, and it depends only on the type,
 * the dimension system and the price units passed in. A second table names the fields and also
 * defines which fields exist for the form.
 */
#include "main/material_entry_layouts.h"

#include <algorithm>

#include "store/price_units.h"

namespace kv {
namespace {

using F = TEntryField;

struct FieldName {
  TEntryField field;
  const char* name;
};

// Also the source of AllEntryFields: a field missing here gets no box in the form, and its name
// comes back empty.
const FieldName kFieldNames[] = {
    {F::edtPieceMark, "edtPieceMark"},
    {F::edtQuantity, "edtQuantity"},
    {F::edtBeamChannelDepth, "edtBeamChannelDepth"},
    {F::edtBeamChannelWeight, "edtBeamChannelWeight"},
    {F::edtThickness, "edtThickness"},
    {F::edtWidth, "edtWidth"},
    {F::edtBearingBarDepthHeight, "edtBearingBarDepthHeight"},
    {F::edtBearingBarWidthThickness, "edtBearingBarWidthThickness"},
    {F::cbMeshType, "cbMeshType"},
    {F::edtGratingWidth, "edtGratingWidth"},
    {F::edtLeg1, "edtLeg1"},
    {F::edtLeg2, "edtLeg2"},
    {F::edtFaceA, "edtFaceA"},
    {F::edtFaceB, "edtFaceB"},
    {F::edtTubeDiameter, "edtTubeDiameter"},
    {F::edtTubeWall, "edtTubeWall"},
    {F::edtPipeDiameter, "edtPipeDiameter"},
    {F::cbPipeStrength, "cbPipeStrength"},
    {F::edtRodDiameter, "edtRodDiameter"},
    {F::cbRebarSize, "cbRebarSize"},
    {F::cbBoltDiameter, "cbBoltDiameter"},
    {F::edtMiscItemDescription, "edtMiscItemDescription"},
    {F::edtMiscWeight, "edtMiscWeight"},
    {F::edtMainMemberDescription, "edtMainMemberDescription"},
    {F::edtLength, "edtLength"},
    {F::edtGrade, "edtGrade"},
    {F::edtRemarks, "edtRemarks"},
    {F::edtMillMark, "edtMillMark"},
    {F::edtCamber, "edtCamber"},
    {F::edtSequence, "edtSequence"},
    {F::cbPriceUnit, "cbPriceUnit"},
    {F::edtPrice, "edtPrice"},
    {F::edtShopHours, "edtShopHours"},
    {F::edtFieldHours, "edtFieldHours"},
    {F::edtEquipmentHours, "edtEquipmentHours"},
    {F::edtCraneHours, "edtCraneHours"},
};

// One size control of a type's own rows.
struct SizeControl {
  TEntryField field;
  const char* caption;
  const char* hint;  // feet-and-inches and inches jobs
  const char* metricHint;
  // Inches shows "in." in every job, InchesInMetric only in a metric one, where inches need
  // pointing out, and InchesOrMm changes with the job. UnitText does the translation.
  enum Unit { None, Inches, InchesInMetric, InchesOrMm, Pounds } unit;
  int row;  // 0 = the first size row
};

// The following rows of a type.
struct Following {
  bool remarks;
  bool camber;
  bool camberSkipsATab;  // plates lay the camber row out twice: 8, then 9
  bool length;           // length, grade, mill mark and hours
  bool priceUnitList;
};

struct TypeLayout {
  std::vector<SizeControl> sizes;
  Following following;
};

// The values stand in the order remarks, camber, camberSkipsATab, length, priceUnitList. Rolled
// shapes and plates differ only in the skipped tab number; main members have neither length nor
// hours, and they share the price unit list with misc items.
const Following kShapes{true, true, false, true, false};
const Following kPlates{true, true, true, true, false};
const Following kOthers{true, false, false, true, false};
const Following kMisc{false, false, false, true, true};
const Following kMain{false, false, false, false, true};

constexpr const char* kThicknessHint = "Examples: 1/4, 1/2, etc.";
constexpr const char* kSidesHint = "Examples: 2 1/4, 4, etc.";

// The order of the size controls is both their order from left to right and their tab order. A
// type without a case gets no size controls and all flags false, which leaves piece mark,
// quantity, sequence and price.
TypeLayout LayoutOfType(int type) {
  using U = SizeControl;
  // Tested ahead of the switch because one predicate covers the rolled shapes, which share the
  // same two boxes.
  if (IsRolledShape(type))
    return {{{F::edtBeamChannelDepth, "Depth", "Examples: 10, 12, etc.", nullptr, U::None, 0},
             {F::edtBeamChannelWeight, "Weight", "Examples: 54, 58, etc.", nullptr, U::None, 0}},
            kShapes};
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      return {{{F::edtThickness, "Thickness", kThicknessHint, nullptr, U::InchesInMetric, 0},
               {F::edtWidth, "Width", "Examples: 24, 32 1/2, etc.", "Examples: 200, 250, etc.", U::InchesOrMm,
                0}},
              kPlates};
    case kTypeBarGrating:
      // The line break in a caption makes a two-line label, which keeps four controls side by side
      // narrower.
      return {{{F::edtBearingBarDepthHeight, "Bearing Bar\nDepth / Height", "Examples: 3/4, 1 1/2, etc.",
                nullptr, U::Inches, 0},
               {F::edtBearingBarWidthThickness, "Bearing Bar\nWidth / Thickness", "Examples: 1/8, 3/16, etc.",
                nullptr, U::Inches, 0},
               {F::cbMeshType, "Mesh\nType", nullptr, nullptr, U::None, 0},
               {F::edtGratingWidth, "Grating\nWidth", "Examples: 12 3/4, 15 11/16, 48, etc.", nullptr,
                U::InchesOrMm, 0}},
              kOthers};
    // Width comes before thickness here, the reverse of plates, although both use the same two
    // fields.
    case kTypeBar:
      return {
          {{F::edtWidth, "Width", "Examples: 6, 7 1/2, etc.", "Examples: 75, 100, etc.", U::InchesOrMm, 0},
           {F::edtThickness, "Thickness", kThicknessHint, nullptr, U::InchesInMetric, 0}},
          kOthers};
    // Thickness carries no unit here, even in a metric job, unlike the same field for plates and
    // bars.
    case kTypeAngle:
      return {{{F::edtLeg1, "Leg 1", kSidesHint, nullptr, U::None, 0},
               {F::edtLeg2, "Leg 2", kSidesHint, nullptr, U::None, 0},
               {F::edtThickness, "Thickness", kThicknessHint, nullptr, U::None, 0}},
              kOthers};
    case kTypeTube:
    case kTypeRectHSS:
      return {{{F::edtFaceA, "Face A", kSidesHint, nullptr, U::None, 0},
               {F::edtFaceB, "Face B", kSidesHint, nullptr, U::None, 0},
               {F::edtThickness, "Thickness", kThicknessHint, nullptr, U::None, 0}},
              kOthers};
    case kTypeRoundTube:
      return {{{F::edtTubeDiameter, "Diameter", "Examples: 1 1/4, 2, etc.", nullptr, U::None, 0},
               {F::edtTubeWall, "Wall", "Examples: 1/2, .75, etc.", nullptr, U::None, 0}},
              kOthers};
    // Same boxes as the round tube; only the example hints differ, with decimal sizes in place of
    // fractions.
    case kTypeRoundHSS:
      return {{{F::edtTubeDiameter, "Diameter", "Examples: 5.563, 4.000, etc.", nullptr, U::None, 0},
               {F::edtTubeWall, "Wall", "Examples: 0.312, 0.258, etc.", nullptr, U::None, 0}},
              kOthers};
    case kTypePipe:
      return {{{F::edtPipeDiameter, "Diameter", "Examples: 6, 12, etc.", nullptr, U::None, 0},
               {F::cbPipeStrength, "Strength", nullptr, nullptr, U::None, 0}},
              kOthers};
    case kTypeRod:
      return {{{F::edtRodDiameter, "Diameter", "Examples: 1 1/4, 2, etc.", nullptr, U::None, 0}}, kOthers};
    case kTypeRebar:
      // A list has no hint, since its entries already show what can be chosen. MaterialEntryLayout
      // turns the null into an empty text.
      return {{{F::cbRebarSize, "Size", nullptr, nullptr, U::None, 0}}, kOthers};
    case kTypeBolt:
      return {{{F::cbBoltDiameter, "Diameter", nullptr, nullptr, U::None, 0}}, kOthers};
    case kTypeMiscItem:
      return {{{F::edtMiscItemDescription, "Description", nullptr, nullptr, U::None, 0},
               {F::edtMiscWeight, "Weight Each", "Examples: 24.75, 1294.43, etc.", nullptr, U::Pounds, 0}},
              kMisc};
    case kTypeMainMember:
      return {{{F::edtMainMemberDescription, "Description", nullptr, nullptr, U::None, 0}}, kMain};
    default:
      return {};
  }
}

std::string UnitText(SizeControl::Unit unit, bool metric) {
  switch (unit) {
    case SizeControl::Inches:
      return "in.";
    case SizeControl::InchesInMetric:
      return metric ? "in." : "";
    case SizeControl::InchesOrMm:
      return metric ? "mm" : "in.";
    case SizeControl::Pounds:
      return "Lbs.";
    default:
      return "";
  }
}

// Bolt lengths keep feet and inches in a metric job, so they get no "mm" there. Any system other
// than 'M' and 'I' is taken as feet and inches, where the marks in the text itself make a unit
// needless.
void LengthHintAndUnit(int type, char dimensionSystem, std::string& hint, std::string& unit) {
  const bool bolt = type == kTypeBolt;
  // Cleared first because two of the cases below set no unit.
  unit.clear();
  if (dimensionSystem == 'M') {
    hint = bolt ? "Examples: 0'-1 1/2, 0'-3, etc." : "Examples: 174, 2000, etc.";
    if (!bolt) unit = "mm";
  } else if (dimensionSystem == 'I') {
    hint = bolt ? "Examples: 1 1/2, 3, etc." : "Examples: 66 11/16, 232, etc.";
    unit = "in.";
  } else {
    hint = bolt ? "Examples: 0'-1 1/2, 0'-3, etc." : "Examples: 5'-6 11/16, 19'-4, etc.";
  }
}

}  // namespace

const char* EntryFieldName(TEntryField field) {
  // Returns an empty name, not null, for a field outside the table, so callers can build a string
  // from it directly.
  for (const FieldName& entry : kFieldNames)
    if (entry.field == field) return entry.name;
  return "";
}

const std::vector<TEntryField>& AllEntryFields() {
  // Built once, at the first call, and kept until the program ends, so the returned reference may
  // be held.
  static const std::vector<TEntryField> fields = [] {
    std::vector<TEntryField> all;
    for (const FieldName& entry : kFieldNames) all.push_back(entry.field);
    return all;
  }();
  return fields;
}

// Decides whether the form builds a combo box or an edit box for a field. A new list field must be
// added here, or the form's List would return null for it.
bool IsDropDownList(TEntryField field) {
  return field == F::cbMeshType || field == F::cbPipeStrength || field == F::cbRebarSize ||
         field == F::cbBoltDiameter || field == F::cbPriceUnit;
}

// Returns the controls in tab order. An invalid type gives an empty list, and that test has to
// come first because the type is used further down as an index into priceUnits.
std::vector<TEntryControlLayout> MaterialEntryLayout(int type, char dimensionSystem,
                                                     const TPriceUnitArray& priceUnits) {
  std::vector<TEntryControlLayout> controls;
  if (!IsValidMaterialType(type)) return controls;
  const bool metric = dimensionSystem == 'M';
  int tab = 0;
  int row = 0;
  // Takes the next tab number by itself but leaves the row alone, so several controls can share a
  // row; each block below moves row on when it is done.
  auto add = [&](TEntryField field, std::string caption, std::string hint, std::string unit, int column) {
    controls.push_back({field, std::move(caption), std::move(hint), std::move(unit), tab++, row, column});
  };
  add(F::edtPieceMark, "Piece Mark", "", "", 0);
  ++row;
  add(F::edtQuantity, "Quantity", "", "", 0);
  ++row;

  const TypeLayout layout = LayoutOfType(type);
  int column = 0;
  for (const SizeControl& size : layout.sizes) {
    // Falls back to the common hint when there is no metric one. In a metric job the plate width
    // shows "Examples: 200, 250, etc." with "mm", while the thickness keeps its inch examples with
    // "in.".
    const char* hint = metric && size.metricHint ? size.metricHint : size.hint;
    add(size.field, size.caption, hint ? hint : "", UnitText(size.unit, metric), column++);
  }
  // One step for the whole group: the size controls share row 2, so the next row is 3 for every
  // type.
  ++row;

  const Following& f = layout.following;
  if (f.length) {
    std::string hint;
    std::string unit;
    LengthHintAndUnit(type, dimensionSystem, hint, unit);
    add(F::edtLength, "Length", hint, unit, 0);
    ++row;
    add(F::edtGrade, "Grade", "", "", 0);
    ++row;
    if (f.remarks) {
      add(F::edtRemarks, "Remarks", "", "", 0);
      ++row;
    }
    add(F::edtMillMark, "Mill Mark", "", "", 0);
    ++row;
  }
  if (f.camber) {
    // Only the tab number jumps, not the row. For a plate the mill mark has tab 7, so camber gets
    // 9 and sequence 10, while their rows are 7 and 8.
    if (f.camberSkipsATab) ++tab;
    add(F::edtCamber, type == kTypePlate || type == kTypeCheckeredPlate ? "Camber / MO" : "Camber", "", "",
        0);
    ++row;
  }
  add(F::edtSequence, "Sequence", "", "", 0);
  ++row;
  // With a price unit list the unit is the user's choice and the label stays general; otherwise it
  // names the unit set for this type in the job.
  const std::string perUnit =
      f.priceUnitList ? std::string("per Unit") : "per " + PriceUnitText(priceUnits[type], false, false);
  if (f.priceUnitList) {
    add(F::cbPriceUnit, "Price Unit", "", "", 0);
    add(F::edtPrice, "Price", "Examples: 54.32, 76.25, etc.", perUnit, 1);
  } else {
    add(F::edtPrice, "Price", "Examples: 54.32, 76.25, etc.", perUnit, 0);
  }
  ++row;
  if (f.length) {
    // Shop over field hours on the left, equipment over crane on the right.
    const int shopRow = row;
    add(F::edtShopHours, "Shop Hours", "Examples: 2.25, 3.75, etc.", "", 0);
    ++row;
    add(F::edtFieldHours, "Field Hours", "Examples: 1.25, 1.75, etc.", "", 0);
    // Going back to the first hours row puts the right-hand pair beside the left one, while the
    // tab numbers run on: down the left side first, then down the right. For a plate the pairs
    // stand on rows 10 and 11 with tabs 12 to 15.
    row = shopRow;
    add(F::edtEquipmentHours, "Equipment Hours", "Examples: 2.25, 3.75, etc.", "", 1);
    ++row;
    add(F::edtCraneHours, "Crane Hours", "Examples: 1.25, 1.75, etc.", "", 1);
  }
  return controls;
}

}  // namespace kv
