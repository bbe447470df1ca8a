#include "dimensions/material_line_rendering.h"

#include "dimensions/bar_grating_designations.h"
#include "store/material_grades.h"
#include "store/material_item.h"
#include "store/material_types.h"

namespace kv {

namespace {

TItemLineColumns gColumns;
TDescriptionPartMarks gMarks;

// Where an ST shape's weight has a third decimal its stored hundredths lose.
bool IsStWithThreeDecimalWeight(int depth, int weight) {
  return (depth == 300 && weight == 862) || (depth == 250 && weight == 737);
}

void WriteFixed(RenderedLine& line, int column, std::string_view chars) {
  WriteTextInLine(line, column, chars);
}

// Whole part right-justified in wholeWidth, the point and two-digit hundredths.
void WriteWholeAndHundredths(RenderedLine& line, int column, int whole, int hundredths, int wholeWidth) {
  int pos = column;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, whole, true, wholeWidth);
  line.Put(pos++, '.');
  if (hundredths < 10) line.Put(pos++, '0');
  FORMAT_LONGINT_ON_DISPLAY(line, pos, hundredths, false, 0);
}

void WriteDescription(RenderedLine& line, int& pos, bool reportLayout, bool metric, int materialType, int desc1,
                      int desc2, int desc3, const remarks_type& remarks, bool showMiscWeight) {
  switch (materialType) {
    case kTypeW: case kTypeS: case kTypeM: case kTypeHP: case kTypeWT:
    case kTypeST: case kTypeMT: case kTypeC: case kTypeMC: {
      FormatScaledDecimalInLine(line, pos, desc1 / 100, desc1 % 100, true);
      gMarks.Part1End = pos;
      line.Put(pos++, ' ');
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      if (materialType == kTypeW || materialType == kTypeWT) {
        FormatScaledDecimalInLine(line, pos, desc2 / 10, desc2 % 10, false);
      } else {
        FormatScaledDecimalInLine(line, pos, desc2 / 100, desc2 % 100, true);
        if (materialType == kTypeST && IsStWithThreeDecimalWeight(desc1, desc2)) line.Put(pos++, '5');
      }
      gMarks.Part2End = pos;
      break;
    }
    case kTypePlate:
    case kTypeCheckeredPlate:
      FormatThicknessCodeInLine(line, pos, desc1, false, false);
      gMarks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      FormatWidthInLine(line, pos, desc2, metric);
      gMarks.Part2End = pos;
      break;
    case kTypeBarGrating: {
      FormatThicknessCodeInLine(line, pos, desc1 / 100, false, false);
      gMarks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      FormatThicknessCodeInLine(line, pos, desc1 % 100, false, false);
      gMarks.Part2End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part3Start = pos;
      FormatWidthInLine(line, pos, desc2, metric);
      gMarks.Part3End = pos;
      if (reportLayout) TightenDescriptionInLine(line, pos, kDescriptionStart, gColumns.DescriptionEnd - 4);
      // The designation only where it fits whole.
      if (pos < gColumns.DescriptionEnd && gColumns.DescriptionEnd - pos + 1 >= 5) {
        std::string designation;
        int code = desc3;
        double bearing = 0, cross = 0;
        bool found = false;
        LookupBarGratingDesignation(designation, code, false, bearing, cross, found);
        line.Put(pos++, ' ');
        WriteTextInLine(line, pos, designation);
      }
      break;
    }
    case kTypeBar:
      FormatWidthInLine(line, pos, desc1, metric);
      gMarks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      FormatThicknessCodeInLine(line, pos, desc2, false, false);
      gMarks.Part2End = pos;
      break;
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      FormatSixteenthsInLine(line, pos, desc1, false, false);
      gMarks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      FormatSixteenthsInLine(line, pos, desc2, false, false);
      gMarks.Part2End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part3Start = pos;
      FormatThicknessCodeInLine(line, pos, desc3, false, false);
      gMarks.Part3End = pos;
      break;
    case kTypeRoundTube:
    case kTypeRoundHSS: {
      // Only a round tube wall may be a gauge; round HSS prints its sizes as decimals.
      const bool decimalForm = materialType == kTypeRoundHSS;
      FormatOrdinalInLine(line, pos, desc1, false, false, decimalForm);
      gMarks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      gMarks.Part2Start = pos;
      FormatOrdinalInLine(line, pos, desc2, materialType == kTypeRoundTube, false, decimalForm);
      gMarks.Part2End = pos;
      break;
    }
    case kTypePipe:
      if (reportLayout)
        FormatSixteenthsInLine(line, pos, desc1, false, true);
      else
        FormatDiameterInLine(line, pos, desc1);
      gMarks.Part1End = pos;
      line.Put(pos++, ' ');
      gMarks.Part2Start = pos;
      if (desc2 == 1) {
        WriteTextInLine(line, pos, "Std.");
      } else if (desc2 == 2) {
        WriteTextInLine(line, pos, "XStrong");
      } else if (desc2 == 3) {
        WriteTextInLine(line, pos, "XXStrong");
      } else if (desc2 > 3) {
        WriteTextInLine(line, pos, "Sch. ");
        FORMAT_LONGINT_ON_DISPLAY(line, pos, desc2, false, 0);
      }
      gMarks.Part2End = pos;
      break;
    case kTypeRod:
    case kTypeBolt:
      FormatDiameterInLine(line, pos, desc1);
      gMarks.Part1End = pos;
      break;
    case kTypeRebar:
      if (desc1 == 4) {
        WriteTextInLine(line, pos, "1/4\" Plain");
      } else {
        line.Put(pos++, '#');
        FORMAT_LONGINT_ON_DISPLAY(line, pos, desc1 / 2, false, 0);
      }
      gMarks.Part1End = pos;
      break;
    case kTypeMiscItem: {
      WriteFixed(line, kUntypedDescriptionStart, std::string_view(remarks.data(), 24));
      pos = kUntypedDescriptionStart + 24;
      gMarks.Part1End = gColumns.LengthStart - 1;
      gMarks.Part2Start = gColumns.RemarksStart;
      const double weight = MiscItemUnitWeightFromRemarks(remarks);
      if (showMiscWeight && weight > 0.0) {
        int weightPos = gColumns.RemarksStart;
        FormatRealInLine(line, weightPos, weight, 1, 2);
        gMarks.Part2End = weightPos;
        WriteTextInLine(line, weightPos, " LBS. PER 1 ITEM");
      } else {
        gMarks.Part2End = gColumns.RemarksStart;
      }
      break;
    }
    case kTypeMainMember:
      WriteFixed(line, kUntypedDescriptionStart, std::string_view(remarks.data(), remarks.size()));
      pos = kUntypedDescriptionStart + static_cast<int>(remarks.size());
      gMarks.Part1End = 60;
      break;
    default:
      break;  // a type number the system does not know: no description
  }
}

}  // namespace

TItemLineColumns ItemLineColumnsOfLayout(bool reportLayout) {
  const int s = reportLayout ? 0 : 7;
  TItemLineColumns c;
  c.DescriptionEnd = 55 + s;
  c.LengthStart = 57 + s;
  c.LengthEnd = 69 + s;
  c.LengthWidth = c.LengthEnd - c.LengthStart + 1;
  c.MillMarkStart = 71 + s;
  c.MillMarkEnd = c.MillMarkStart + 7;
  c.GradeStart = 80 + s;
  c.GradePrefixEnd = 80 + s;
  c.GradeNumberStart = 81 + s;
  c.GradeEnd = 96 + s;
  c.CamberStart = 98 + s;
  c.CamberEnd = 105 + s;
  c.RemarksStart = 108 + s;
  c.RemarksEnd = 137 + s;
  c.PriceStart = 139 + s;
  c.PriceEnd = 145 + s;
  c.PriceUnitStart = 147 + s;
  c.PriceUnitEnd = 151 + s;
  c.ShopStart = 153 + s;
  c.ShopEnd = 157 + s;
  c.FieldHoursStart = 159 + s;
  c.FieldHoursEnd = 163 + s;
  c.EquipmentStart = 165 + s;
  c.EquipmentEnd = 169 + s;
  c.CraneStart = 171 + s;
  c.CraneEnd = 175 + s;
  c.SequenceStart = 177 + s;
  c.SequenceEnd = 180 + s;
  return c;
}

const TItemLineColumns& ItemLineColumns() { return gColumns; }

const TDescriptionPartMarks& DescriptionPartMarks() { return gMarks; }

void RenderMaterialItemLine(RenderedLine& line, bool reportLayout, bool inchesOnly, bool metric, int rowNumber,
                            int materialType, const piece_mark_type& pieceMark, int quantity, int desc1, int desc2,
                            int desc3, int itemLength, const mill_mark_type& millMark, char gradePrefix, int grade,
                            std::string_view gradeSuffix, const remarks_type& remarks, int camber,
                            const TPriceUnitArray& priceUnits, int wholePrice, int decimalPrice, int wholeShop,
                            int decimalShop, int wholeField, int decimalField, int wholeEquipment,
                            int decimalEquipment, int wholeCrane, int decimalCrane, const sequence_type& sequence,
                            bool showMiscWeight) {
  gColumns = ItemLineColumnsOfLayout(reportLayout);
  gMarks = TDescriptionPartMarks{};
  line.BlankFill();
  const bool untyped = materialType == kTypeMiscItem || materialType == kTypeMainMember;

  int pos = 1;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, rowNumber, true, 2);
  line.Put(pos, ')');
  WriteFixed(line, 5, std::string_view(pieceMark.data(), pieceMark.size()));
  pos = 25;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, quantity, true, 5);

  if (!untyped) WriteFixed(line, 31, MaterialTypeCode(materialType));
  pos = kDescriptionStart;
  WriteDescription(line, pos, reportLayout, metric, materialType, desc1, desc2, desc3, remarks, showMiscWeight);
  if (reportLayout && !untyped) TightenDescriptionInLine(line, pos, kDescriptionStart, gColumns.DescriptionEnd);

  pos = gColumns.LengthStart;
  FormatLengthInLine(line, pos, materialType, itemLength, inchesOnly, metric, 3, 4, 5);
  WriteFixed(line, gColumns.MillMarkStart, std::string_view(millMark.data(), millMark.size()));
  if (materialType != kTypeMainMember)
    WriteFixed(line, gColumns.GradeStart, FormatGradeText(true, gradePrefix, grade, gradeSuffix));

  if (materialType >= kTypeW && materialType <= kTypeCheckeredPlate && camber > 0) {
    // Small cambers stand right-aligned under the larger ones.
    pos = gColumns.CamberStart;
    if (camber < 16) pos += 3;
    else if (camber < 160) pos += 1;
    FormatSixteenthsInLine(line, pos, camber, false, false);
  }
  if (!untyped) WriteFixed(line, gColumns.RemarksStart, std::string_view(remarks.data(), remarks.size()));

  WriteWholeAndHundredths(line, gColumns.PriceStart, wholePrice, decimalPrice, 4);
  // Miscellaneous items and main members keep their own price unit in the camber field.
  const int priceUnit =
      untyped ? (camber & 0xFF) : IsValidMaterialType(materialType) ? priceUnits[materialType] : puError;
  WriteFixed(line, gColumns.PriceUnitStart, PriceUnitText(static_cast<std::uint8_t>(priceUnit), false, true));

  if (materialType != kTypeMainMember) {
    WriteWholeAndHundredths(line, gColumns.ShopStart, wholeShop, decimalShop, 2);
    WriteWholeAndHundredths(line, gColumns.FieldHoursStart, wholeField, decimalField, 2);
    WriteWholeAndHundredths(line, gColumns.EquipmentStart, wholeEquipment, decimalEquipment, 2);
    WriteWholeAndHundredths(line, gColumns.CraneStart, wholeCrane, decimalCrane, 2);
  }
  WriteFixed(line, gColumns.SequenceStart, std::string_view(sequence.data(), sequence.size()));
}

}  // namespace kv
