// The transfer of the entry form's boxes into a material line: the common
// fields in their fixed order, then the fields of the line's type.
#include <cmath>
#include <cstdint>
#include <limits>

#include "dimensions/bar_grating_designations.h"
#include "dimensions/dimension_ordinals.h"
#include "dimensions/thickness_codes.h"
#include "processing/bar_width_limit.h"
#include "processing/material_entry_rules.h"
#include "processing/material_entry_validation.h"
#include "processing/price_unit_routines.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/metric_values.h"
#include "store/new_material_item.h"

namespace kv {
namespace {

using F = TEntryField;

constexpr int kMaxQuantity = 32767;
constexpr int kMaxPriceWhole = 9999;
// Also limits the whole part of a rolled shape's depth and is passed to the parser for its weight,
// so a change here reaches beyond the hours boxes.
constexpr int kMaxHoursWhole = 99;
constexpr int kMaxMetricLength = 30000;    // millimetres, not reached
constexpr int kMaxImperialLength = 32640;  // sixteenths (170 feet), not reached
constexpr int kMaxPlateWidth = 9999;
constexpr int kMaxBarWidthMillimetres = 609;
// Pipe, rod and bolt limits are in sixteenths of an inch: 1152 is 72 inches, 255 is 15 15/16
// inches and 48 is 3 inches.
constexpr int kMaxPipeDiameter = 1152;
constexpr int kMaxRodDiameter = 255;
constexpr int kMaxBoltDiameter = 48;
constexpr int kMiscDescriptionWidth = 24;
constexpr int kMainMemberDescriptionWidth = 30;

// The first failure ends the transfer; later steps do not run.
struct Outcome {
  // Both members refer to the caller's variables, so a failure deep in a helper is visible outside
  // at once and needs no copying back.
  int& error;
  TEntryField& field;
  // The result is always false, which lets a step record its error and leave in one return
  // statement.
  bool Fail(int code, TEntryField at) {
    error = code;
    field = at;
    return false;
  }
};

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Money rule into two fields: the three failures give the three codes.
bool Money(Outcome& out, std::string_view text, int maxWhole, int firstCode, TEntryField at, int& whole,
           int& hundredths) {
  const TMoneyReading reading = ReadMoneyText(text, maxWhole);
  // The three codes must be consecutive: with firstCode 150, failure 3 (too many decimals) becomes
  // 152. The two targets are left untouched on failure.
  if (reading.failure != 0) return out.Fail(firstCode + reading.failure - 1, at);
  whole = reading.whole;
  hundredths = reading.hundredths;
  return true;
}

// A thickness into a thickness code: unreadable 7, a gauge above 38 (or a
// thickness beyond the table) 107.
bool Thickness(Outcome& out, std::string_view text, TEntryField at, int& code) {
  bool error = false;
  bool tooBig = false;
  ParsePlateThicknessToCode(text, code, error, tooBig);
  if (error) return out.Fail(7, at);
  if (tooBig) return out.Fail(107, at);
  return true;
}

// A plate, bar or grating width: whole millimetres in metric jobs, else
// inches (feet and inches when the text says so, for plates and grating).
bool Width(std::string_view text, bool metric, bool allowFeet, int& value) {
  // In metric jobs allowFeet has no effect. Otherwise the feet variant starts in inches whatever
  // the job's own mode, so a plain "12" is 12 inches, or 192 sixteenths.
  if (metric) {
    bool error = false;
    ParseMetricIntegerText(TrimSpaces(text), true, value, error);
    return !error;
  }
  return allowFeet ? ReadInchesOrFeetText(text, true, value) : ReadInchesText(TrimSpaces(text), value);
}

// The whole number after the first `skip` characters of a list entry.
bool NumberAfter(const std::string& text, std::size_t skip, int& value) {
  // A text no longer than the prefix has no number, and this test also keeps substr within its
  // range. "Sch. 40" with skip 5 gives 40. Fractions, negatives and numbers above 65535 are
  // refused, and value is then unchanged.
  if (text.size() <= skip) return false;
  const std::optional<double> number = TextToNumber(TrimSpaces(text.substr(skip)));
  if (!number || *number != std::floor(*number) || *number < 0 || *number > 65535) return false;
  value = static_cast<int>(*number);
  return true;
}

bool RolledShape(Outcome& out, TMaterialEntryTexts& t, TMaterialItem& item) {
  const TMoneyReading depth = ReadMoneyText(t.BeamChannelDepth, kMaxHoursWhole);
  if (depth.failure != 0) return out.Fail(5, F::edtBeamChannelDepth);
  // The depth is packed as hundredths, so 12.25 is stored as 1225 and the largest accepted depth
  // is 9999.
  item.Desc1 = depth.whole * 100 + depth.hundredths;
  // An unreadable weight is 0 and is refused by the weight check; a whole
  // part above 99 stays and is decided there too.
  TWholeAndFractionParse weight = ParseWholeAndHundredths(TrimSpaces(t.BeamChannelWeight), kMaxHoursWhole);
  if (weight.invalid || weight.tooManyDecimals || weight.whole > 65535) weight.whole = weight.fraction = 0;
  if (item.MaterialType == kTypeW || item.MaterialType == kTypeWT) {
    // These two types store weight in tenths, the others in hundredths. A weight of 26.5 has
    // fraction 50 and becomes 265, while 26.55 leaves a remainder of 5 and fails, since tenths
    // cannot hold it. For the other types 20.7 becomes 2070.
    if (weight.fraction % 10 != 0) return out.Fail(5, F::edtBeamChannelWeight);
    item.Desc2 = weight.whole * 10 + weight.fraction / 10;
  } else {
    item.Desc2 = weight.whole * 100 + weight.fraction;
  }
  // Zero means readable; any other result is itself the error code. Fail returns false, so the
  // expression below both reports the code and ends the step.
  const int camber = ReadCamberText(t.Camber, item.Camber);
  return camber == 0 || out.Fail(camber, F::edtCamber);
}

bool Plate(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  // Boxes are read in the order thickness, width, camber, and the first bad one decides the code
  // and the field reported.
  if (!Thickness(out, t.Thickness, F::edtThickness, item.Desc1)) return false;
  int width = 0;
  if (!Width(t.Width, c.MetricJob, true, width)) return out.Fail(400, F::edtWidth);
  if (width == 0) return out.Fail(401, F::edtWidth);
  // The same limit applies to both units: 9999 millimetres in a metric job, or 9999 sixteenths, a
  // little over 52 feet.
  if (width > kMaxPlateWidth) return out.Fail(402, F::edtWidth);
  item.Desc2 = width;
  const int camber = ReadCamberText(t.Camber, item.Camber);
  return camber == 0 || out.Fail(camber, F::edtCamber);
}

bool BarGrating(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  int depth = 0;
  int thickness = 0;
  if (!ReadInchesText(TrimSpaces(t.BearingBarDepthHeight), depth))
    return out.Fail(445, F::edtBearingBarDepthHeight);
  if (!ReadInchesText(TrimSpaces(t.BearingBarWidthThickness), thickness))
    return out.Fail(446, F::edtBearingBarWidthThickness);
  // Depth and thickness share one field, both in sixteenths. A bar 1 1/4 inches deep and 3/16
  // thick gives 20 * 100 + 3 = 2003. The product is formed in 64 bits because a very large depth
  // would overflow int before the range test below could refuse it.
  const std::int64_t packed = static_cast<std::int64_t>(depth) * 100 + thickness;
  if (packed > std::numeric_limits<int>::max()) return out.Fail(445, F::edtBearingBarDepthHeight);
  item.Desc1 = static_cast<int>(packed);
  int width = 0;
  if (!Width(t.GratingWidth, c.MetricJob, true, width)) return out.Fail(447, F::edtGratingWidth);
  if (width == 0) return out.Fail(448, F::edtGratingWidth);
  if (width > kMaxPlateWidth) return out.Fail(449, F::edtGratingWidth);
  item.Desc2 = width;
  if (t.MeshType.IsPlaceholder()) return out.Fail(444, F::cbMeshType);
  // A mesh type is optional: with no selection, or with a text the lookup does not know, Desc3
  // keeps its initial value and the step still succeeds.
  if (t.MeshType.HasSelection()) {
    std::string text = t.MeshType.Text;
    int code = 0;
    double bearing = 0;
    double cross = 0;
    bool found = false;
    LookupBarGratingDesignation(text, code, true, bearing, cross, found);
    if (found) item.Desc3 = code;
  }
  return true;
}

bool Bar(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  int width = 0;
  // Feet are not accepted for a bar, so the text goes straight to the inches rule in an imperial
  // job.
  if (!Width(t.Width, c.MetricJob, false, width)) return out.Fail(400, F::edtWidth);
  if (width == 0) return out.Fail(409, F::edtWidth);
  if (width > (c.MetricJob ? kMaxBarWidthMillimetres : kMaxBarWidthSixteenths))
    return out.Fail(11, F::edtWidth);
  // Bars keep width in Desc1 and thickness in Desc2, the reverse of plates.
  item.Desc1 = width;
  return Thickness(out, t.Thickness, F::edtThickness, item.Desc2);
}

// Angles and tubes: two sides by the inches rule, the longer first (the two
// boxes follow, so the user sees what was stored), then the thickness.
bool TwoSides(Outcome& out, std::string& first, std::string& second, TEntryField firstField,
              TEntryField secondField, int code, std::string_view thickness, TMaterialItem& item) {
  if (!ReadInchesText(TrimSpaces(first), item.Desc1)) return out.Fail(code, firstField);
  if (!ReadInchesText(TrimSpaces(second), item.Desc2)) return out.Fail(code, secondField);
  if (!Thickness(out, thickness, F::edtThickness, item.Desc3)) return false;
  // Swapping comes last, so a failed entry leaves the boxes in the order typed. Sides of 3 and 4
  // inches are read as 48 and 64 and stored as 64 and 48. Numbers and texts must be swapped
  // together, or the boxes would no longer match the item.
  if (item.Desc1 < item.Desc2) {
    std::swap(item.Desc1, item.Desc2);
    std::swap(first, second);
  }
  return true;
}

bool Ordinal(Outcome& out, const std::string& box, bool allowGauge, int code, TEntryField at, int& value) {
  std::string text = TrimSpaces(box);
  double inches = 0;
  bool found = false;
  // The lookup fills value with a position in the dimension table, not a measurement. It is reset
  // to 0 when the size is not found, so no leftover number stays in the item.
  LookupDimensionOrdinal(text, value, inches, true, allowGauge, found);
  if (!found) {
    value = 0;
    return out.Fail(code, at);
  }
  return true;
}

bool Pipe(Outcome& out, TMaterialEntryTexts& t, TMaterialItem& item) {
  if (!ReadInchesText(TrimSpaces(t.PipeDiameter), item.Desc1)) return out.Fail(478, F::edtPipeDiameter);
  if (item.Desc1 > kMaxPipeDiameter) return out.Fail(479, F::edtPipeDiameter);
  const TEntryChoice& strength = t.PipeStrength;
  if (strength.IsPlaceholder()) return out.Fail(480, F::cbPipeStrength);
  if (!strength.HasSelection()) {
    // No selection is allowed here and stored as 0, unlike the placeholder, which is an error.
    item.Desc2 = 0;
  } else if (strength.Index <= 2) {
    // The first three entries are stored as 1 to 3; later ones are stored by the number in their
    // text, after the five characters of "Sch. ". MaterialEntryTextsOfItem relies on this split at
    // 3 to find the entry again.
    item.Desc2 = strength.Index + 1;
  } else if (!NumberAfter(strength.Text, 5, item.Desc2)) {
    return out.Fail(480, F::cbPipeStrength);
  }
  return true;
}

bool Rebar(Outcome& out, TMaterialEntryTexts& t, TMaterialItem& item) {
  const TEntryChoice& size = t.RebarSize;
  if (size.IsPlaceholder() || !size.HasSelection()) return out.Fail(490, F::cbRebarSize);
  if (size.Index == 0) {
    // The first entry has a fixed size, so its text is not read.
    item.Desc1 = 4;
    return true;
  }
  int number = 0;
  if (!NumberAfter(size.Text, 1, number)) return out.Fail(490, F::cbRebarSize);
  // Bar numbers count eighths of an inch and sizes are stored in sixteenths, so number 5 becomes
  // 10.
  item.Desc1 = number * 2;
  return true;
}

bool Bolt(Outcome& out, TMaterialEntryTexts& t, TMaterialItem& item) {
  const TEntryChoice& diameter = t.BoltDiameter;
  if (diameter.IsPlaceholder()) return out.Fail(495, F::cbBoltDiameter);
  // With no selection an empty text goes to the inches parser, whose answer then decides whether
  // the step fails.
  const std::string text = diameter.HasSelection() ? TrimSpaces(diameter.Text) : std::string();
  if (!ReadInchesText(text, item.Desc1)) return out.Fail(495, F::cbBoltDiameter);
  if (item.Desc1 > kMaxBoltDiameter) return out.Fail(496, F::cbBoltDiameter);
  return true;
}

bool PriceUnitChoice(Outcome& out, const TMaterialEntryTexts& t, const TMaterialEntryContext& c,
                     TMaterialItem& item) {
  if (t.PriceUnit.IsPlaceholder()) return out.Fail(500, F::cbPriceUnit);
  if (t.PriceUnit.HasSelection()) {
    // List positions start at 0 and stored units at 1, so index 2 is stored as 3. The unit goes
    // into Camber, which these line types do not use for a camber.
    item.Camber = t.PriceUnit.Index + 1;
  } else if (c.PriceUnitWhenNoneChosen >= puEach && c.PriceUnitWhenNoneChosen <= puSqFt) {
    item.Camber = c.PriceUnitWhenNoneChosen;
  }
  return true;
}

bool MiscItem(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  item.Remarks = TrimSpaces(t.MiscItemDescription);
  if (item.Remarks.empty()) return out.Fail(501, F::edtMiscItemDescription);
  // The length must be tested before the weight is packed into the same string, because afterwards
  // the size no longer tells the length of the description.
  if (item.Remarks.size() > kMiscDescriptionWidth) return out.Fail(304, F::edtMiscItemDescription);
  const TMoneyReading weight = ReadMoneyText(t.MiscWeight, kMaxPriceWhole);
  // Indexed by the failure number, because these codes are not consecutive and Money cannot derive
  // them. Entry 0 is a filler for success; a weight whose whole part is too large gives 251.
  constexpr int kWeightCodes[] = {0, 52, 251, 252};
  if (weight.failure != 0) return out.Fail(kWeightCodes[weight.failure], F::edtMiscWeight);
  PackMiscItemWeightIntoRemarks(item.Remarks, weight.whole, weight.hundredths);
  return PriceUnitChoice(out, t, c, item);
}

bool MainMember(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  item.Remarks = TrimSpaces(t.MainMemberDescription);
  if (item.Remarks.empty()) return out.Fail(502, F::edtMainMemberDescription);
  // The description is all that Remarks holds for this type, so it may be longer than a
  // miscellaneous item's.
  if (item.Remarks.size() > kMainMemberDescriptionWidth) return out.Fail(305, F::edtMainMemberDescription);
  return PriceUnitChoice(out, t, c, item);
}

bool TypeFields(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  const int type = item.MaterialType;
  // Rolled shapes are several types with one set of boxes, so they are tested as a group before
  // the switch.
  if (IsRolledShape(type)) return RolledShape(out, t, item);
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      return Plate(out, t, c, item);
    case kTypeBarGrating:
      return BarGrating(out, t, c, item);
    case kTypeBar:
      return Bar(out, t, c, item);
    case kTypeAngle:
      return TwoSides(out, t.Leg1, t.Leg2, F::edtLeg1, F::edtLeg2, 425, t.Thickness, item);
    case kTypeTube:
      return TwoSides(out, t.FaceA, t.FaceB, F::edtFaceA, F::edtFaceB, 450, t.Thickness, item);
    case kTypeRectHSS:
      return TwoSides(out, t.FaceA, t.FaceB, F::edtFaceA, F::edtFaceB, 451, t.Thickness, item);
    case kTypeRoundTube:
      // The && stops after a bad diameter, so its error is not overwritten by one from the wall. A
      // gauge is accepted for this wall but not for that of kTypeRoundHSS.
      return Ordinal(out, t.TubeDiameter, false, 473, F::edtTubeDiameter, item.Desc1) &&
             Ordinal(out, t.TubeWall, true, 474, F::edtTubeWall, item.Desc2);
    case kTypeRoundHSS:
      return Ordinal(out, t.TubeDiameter, false, 475, F::edtTubeDiameter, item.Desc1) &&
             Ordinal(out, t.TubeWall, false, 476, F::edtTubeWall, item.Desc2);
    case kTypePipe:
      return Pipe(out, t, item);
    case kTypeRod:
      if (!ReadInchesText(TrimSpaces(t.RodDiameter), item.Desc1)) return out.Fail(485, F::edtRodDiameter);
      if (item.Desc1 > kMaxRodDiameter) return out.Fail(16, F::edtRodDiameter);
      return true;
    case kTypeRebar:
      return Rebar(out, t, item);
    case kTypeBolt:
      return Bolt(out, t, item);
    case kTypeMiscItem:
      return MiscItem(out, t, c, item);
    case kTypeMainMember:
      return MainMember(out, t, c, item);
    default:
      return out.Fail(5, F::None);
  }
}

bool Quantity(Outcome& out, std::string_view text, int& quantity) {
  const std::optional<double> number = TextToNumber(TrimSpaces(text));
  if (!number) return out.Fail(103, F::edtQuantity);
  if (*number < 0) return out.Fail(204, F::edtQuantity);
  const double whole = std::trunc(*number);
  // The tolerance absorbs rounding in the conversion to double. 2.5 fails with 205, and so does
  // 0.5, because the fraction is tested before zero.
  if (*number - whole > 0.000001) return out.Fail(205, F::edtQuantity);
  if (whole == 0) return out.Fail(3, F::edtQuantity);
  // Must come before the cast, since converting a double that does not fit in int is undefined.
  if (whole > kMaxQuantity) return out.Fail(203, F::edtQuantity);
  quantity = static_cast<int>(whole);
  return true;
}

bool Length(Outcome& out, const TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  const std::string text = TrimSpaces(t.Length);
  const int type = item.MaterialType;
  // A miscellaneous item may have no length, and the empty text is caught here so that the parsers
  // do not have to judge it.
  if (type == kTypeMiscItem && text.empty()) {
    item.ItemLength = 0;
    return true;
  }
  bool readable = false;
  if (c.MetricJob && type != kTypeBolt) {
    bool error = false;
    ParseMetricIntegerText(text, true, item.ItemLength, error);
    readable = !error;
  } else {
    // Bolts are always entered in inches or feet and inches.
    readable = ReadInchesOrFeetText(text, c.InchesJob, item.ItemLength);
  }
  if (!readable) return out.Fail(104, F::edtLength);
  // The limit itself is refused: in an imperial job 32639 passes and 32640, exactly 170 feet,
  // fails with 51.
  if (item.ItemLength >= (c.MetricJob ? kMaxMetricLength : kMaxImperialLength))
    return out.Fail(51, F::edtLength);
  if (item.ItemLength == 0 && type != kTypeMiscItem) return out.Fail(4, F::edtLength);
  return true;
}

bool CommonFields(Outcome& out, TMaterialEntryTexts& t, const TMaterialEntryContext& c, TMaterialItem& item) {
  const int type = item.MaterialType;
  // The order of these steps settles which error is reported when several boxes are bad. Each text
  // is trimmed before its width is tested, so outer blanks do not count against the limit.
  item.PieceMark = TrimSpaces(t.PieceMark);
  if (item.PieceMark.size() > kPieceMarkWidth) return out.Fail(300, F::edtPieceMark);
  if (type != kTypeMainMember) {
    item.MillMark = TrimSpaces(t.MillMark);
    if (item.MillMark.size() > kMillMarkWidth) return out.Fail(301, F::edtMillMark);
  }
  item.Sequence = TrimSpaces(AsciiUpper(t.Sequence));
  if (item.Sequence.size() > kSequenceWidth) return out.Fail(302, F::edtSequence);
  if (!Quantity(out, t.Quantity, item.Quantity)) return false;
  if (!Money(out, t.Price, kMaxPriceWhole, 150, F::edtPrice, item.WholePrice, item.DecimalPrice))
    return false;
  if (type != kTypeMainMember) {
    if (!Length(out, t, c, item)) return false;
    int gradeError = 0;
    ParseGradeText(t.Grade, type == kTypeMiscItem, item.GradePrefix, item.Grade, item.GradeSuffix,
                   gradeError);
    if (gradeError != 0) return out.Fail(55, F::edtGrade);
    if (!Money(out, t.ShopHours, kMaxHoursWhole, 160, F::edtShopHours, item.WholeShop, item.DecimalShop))
      return false;
    if (!Money(out, t.FieldHours, kMaxHoursWhole, 170, F::edtFieldHours, item.WholeField, item.DecimalField))
      return false;
  }
  // A Main Member's layout has no hours boxes; the form empties them before
  // every line, so its hours are those of its own import line or none.
  if (!Money(out, t.EquipmentHours, kMaxHoursWhole, 180, F::edtEquipmentHours, item.WholeEquipment,
             item.DecimalEquipment))
    return false;
  if (!Money(out, t.CraneHours, kMaxHoursWhole, 190, F::edtCraneHours, item.WholeCrane, item.DecimalCrane))
    return false;
  // The excluded types put their description into Remarks later, in MiscItem or MainMember, which
  // have their own length limits and codes.
  if (type != kTypeMiscItem && type != kTypeMainMember) {
    item.Remarks = TrimSpaces(t.Remarks);
    if (item.Remarks.size() > kRemarksWidth) return out.Fail(303, F::edtRemarks);
  }
  return true;
}

}  // namespace

void TransferGUIDataToMaterialItem(TMaterialEntryTexts& texts, const TMaterialEntryContext& context,
                                   TMaterialItem& item, int& error, TEntryField& field) {
  error = 0;
  field = F::None;
  // The item is wiped before anything is read, so nothing of its earlier content survives. After a
  // failure it holds only the fields reached so far, and the caller must test error before using
  // it.
  item = TMaterialItem{};
  item.MaterialType = texts.MaterialType;
  InitializeNewMaterialItem(item, context.DefaultSequence, context.DefaultGradePrefixes,
                            context.DefaultGrades, context.DefaultGradeSuffixes, context.PriceUnits);
  // CommonFields skips the grade box for a main member, so a default grade set by the initializer
  // would otherwise stay on the line.
  if (item.MaterialType == kTypeMainMember) {
    item.GradePrefix = ' ';
    item.Grade = 0;
    item.GradeSuffix.clear();
  }
  Outcome out{error, field};
  if (!IsValidMaterialType(item.MaterialType)) {
    out.Fail(5, F::None);
    return;
  }
  if (!CommonFields(out, texts, context, item)) return;
  // The returned bool can be dropped because out has already written any failure to error and
  // field. This step may also swap two side texts, which is why texts is not const.
  TypeFields(out, texts, context, item);
}

}  // namespace kv
