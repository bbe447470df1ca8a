/*
 * Lays out one material item as a line of fixed columns. RenderMaterialItemLine takes the columns
 * of the layout, then writes the fields from left to right, each at its own start whatever the
 * previous one needed, so a later field overwrites the overflow of an earlier one.
 * WriteDescription decides from the material type what the three description numbers mean, and
 * records where each part begins and ends. In the report layout the description is tightened
 * before the length is written beside it.
 */
#include "dimensions/material_line_rendering.h"

#include "dimensions/bar_grating_designations.h"
#include "store/material_grades.h"
#include "store/material_item.h"
#include "store/material_types.h"

namespace kv {

namespace {

// Where an ST shape's weight has a third decimal its stored hundredths lose.
bool IsStWithThreeDecimalWeight(int depth, int weight) {
  // 862 prints as "8.62" and the caller adds a 5, giving 8.625; 737 becomes 7.375 the same way.
  return (depth == 300 && weight == 862) || (depth == 250 && weight == 737);
}

// column is a copy, so the caller's position does not move.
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

// Writes the description from pos on and fills in the marks of the parts that the type has; the
// others stay 0. Thicknesses go through the thickness code writer even in a metric job, while
// plate, grating and bar widths follow the job's system.
void WriteDescription(RenderedLine& line, int& pos, const TItemLineColumns& columns,
                      TDescriptionPartMarks& marks, bool reportLayout, bool metric, int materialType,
                      int desc1, int desc2, int desc3, const remarks_type& remarks, bool showMiscWeight) {
  // The first number is in hundredths, so 1250 prints as 12.5. The second is in tenths for W and
  // WT, where 225 prints as 22.5, and in hundredths for the other rolled shapes, where 1150 prints
  // as 11.5.
  if (IsRolledShape(materialType)) {
    FormatScaledDecimalInLine(line, pos, desc1 / 100, desc1 % 100, true);
    marks.Part1End = pos;
    line.Put(pos++, ' ');
    FormatTimesSeparatorInLine(line, pos);
    marks.Part2Start = pos;
    if (materialType == kTypeW || materialType == kTypeWT) {
      FormatScaledDecimalInLine(line, pos, desc2 / 10, desc2 % 10, false);
    } else {
      FormatScaledDecimalInLine(line, pos, desc2 / 100, desc2 % 100, true);
      if (materialType == kTypeST && IsStWithThreeDecimalWeight(desc1, desc2)) line.Put(pos++, '5');
    }
    marks.Part2End = pos;
    return;
  }
  switch (materialType) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      FormatThicknessCodeInLine(line, pos, desc1, false, false);
      marks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part2Start = pos;
      FormatWidthInLine(line, pos, desc2, metric);
      marks.Part2End = pos;
      break;
    case kTypeBarGrating: {
      // desc1 packs two codes: 2003 holds 20 before the first x and 3 after it.
      FormatThicknessCodeInLine(line, pos, desc1 / 100, false, false);
      marks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part2Start = pos;
      FormatThicknessCodeInLine(line, pos, desc1 % 100, false, false);
      marks.Part2End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part3Start = pos;
      FormatWidthInLine(line, pos, desc2, metric);
      marks.Part3End = pos;
      // The limit matches the test below: in the report layout the description ends at 55, so pos
      // must come down to 51, which leaves a blank and four characters. If tightening cannot reach
      // that, the designation is left out.
      if (reportLayout) TightenDescriptionInLine(line, pos, kDescriptionStart, columns.DescriptionEnd - 4);
      // The designation only where it fits whole.
      if (pos < columns.DescriptionEnd && columns.DescriptionEnd - pos + 1 >= 5) {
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
      marks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part2Start = pos;
      FormatThicknessCodeInLine(line, pos, desc2, false, false);
      marks.Part2End = pos;
      break;
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      FormatSixteenthsInLine(line, pos, desc1, false, false);
      marks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part2Start = pos;
      FormatSixteenthsInLine(line, pos, desc2, false, false);
      marks.Part2End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part3Start = pos;
      FormatThicknessCodeInLine(line, pos, desc3, false, false);
      marks.Part3End = pos;
      break;
    case kTypeRoundTube:
    case kTypeRoundHSS: {
      // Only a round tube wall may be a gauge; round HSS prints its sizes as decimals.
      const bool decimalForm = materialType == kTypeRoundHSS;
      FormatOrdinalInLine(line, pos, desc1, false, false, decimalForm);
      marks.Part1End = pos;
      FormatTimesSeparatorInLine(line, pos);
      marks.Part2Start = pos;
      FormatOrdinalInLine(line, pos, desc2, materialType == kTypeRoundTube, false, decimalForm);
      marks.Part2End = pos;
      break;
    }
    case kTypePipe:
      // The report leaves out " Dia." and keeps the inch mark, which saves five columns.
      if (reportLayout)
        FormatSixteenthsInLine(line, pos, desc1, false, true);
      else
        FormatDiameterInLine(line, pos, desc1);
      marks.Part1End = pos;
      line.Put(pos++, ' ');
      marks.Part2Start = pos;
      // 1 to 3 are named weights and a larger number is printed as the schedule, so 40 gives "Sch.
      // 40". For 0 or less nothing is written and part 2 is empty.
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
      marks.Part2End = pos;
      break;
    case kTypeRod:
    case kTypeBolt:
      FormatDiameterInLine(line, pos, desc1);
      marks.Part1End = pos;
      break;
    case kTypeRebar:
      // desc1 is in sixteenths and the bar number counts eighths, hence the halving: 10 gives #5.
      // The quarter inch bar, 4, has its own text instead of #2.
      if (desc1 == 4) {
        WriteTextInLine(line, pos, "1/4\" Plain");
      } else {
        line.Put(pos++, '#');
        FORMAT_LONGINT_ON_DISPLAY(line, pos, desc1 / 2, false, 0);
      }
      marks.Part1End = pos;
      break;
    case kTypeMiscItem: {
      // The first 24 characters of the remarks serve as the description, starting where other
      // types have their type code.
      WriteFixed(line, kUntypedDescriptionStart, std::string_view(remarks.data(), 24));
      pos = kUntypedDescriptionStart + 24;
      marks.Part1End = columns.LengthStart - 1;
      marks.Part2Start = columns.RemarksStart;
      const double weight = MiscItemUnitWeightFromRemarks(remarks);
      if (showMiscWeight && weight > 0.0) {
        int weightPos = columns.RemarksStart;
        // Width 1 leaves nothing to pad, so the weight starts exactly at the remarks column. Part
        // 2 ends before the unit text is added and so holds the number alone.
        FormatRealInLine(line, weightPos, weight, 1, 2);
        marks.Part2End = weightPos;
        WriteTextInLine(line, weightPos, " LBS. PER 1 ITEM");
      } else {
        marks.Part2End = columns.RemarksStart;
      }
      break;
    }
    case kTypeMainMember:
      WriteFixed(line, kUntypedDescriptionStart, std::string_view(remarks.data(), remarks.size()));
      pos = kUntypedDescriptionStart + static_cast<int>(remarks.size());
      marks.Part1End = 60;
      break;
    default:
      break;  // a type number the system does not know: no description
  }
}

}  // namespace

TItemLineColumns ItemLineColumnsOfLayout(bool reportLayout) {
  // The screen layout moves everything after the start of the description by 7. Neighbouring
  // fields keep at least one blank column between them, and a changed column has to keep that gap
  // in both layouts.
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

TRenderedItemLine RenderMaterialItemLine(const TMaterialItem& item, const TLineLayout& layout) {
  TRenderedItemLine rendered;
  rendered.Columns = ItemLineColumnsOfLayout(layout.Report);
  RenderedLine& line = rendered.Line;
  const TItemLineColumns& columns = rendered.Columns;
  const int materialType = item.MaterialType;
  const int camber = item.Camber;
  const remarks_type remarks = ToFixedChars<kRemarksWidth>(item.Remarks);
  // These two types print their remarks as the description, so they get no type code, no
  // tightening and no separate remarks field.
  const bool untyped = materialType == kTypeMiscItem || materialType == kTypeMainMember;

  int pos = 1;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, layout.RowNumber, true, 2);
  // pos is not advanced because the next field sets its own column. Row 7 gives " 7)", and numbers
  // up to 999 leave the piece mark's column 5 free.
  line.Put(pos, ')');
  WriteFixed(line, 5, std::string_view(item.PieceMark).substr(0, kPieceMarkWidth));
  pos = 25;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, item.Quantity, true, 5);

  if (!untyped) WriteFixed(line, 31, MaterialTypeCode(materialType));
  pos = kDescriptionStart;
  WriteDescription(line, pos, columns, rendered.Parts, layout.Report, layout.Metric, materialType, item.Desc1,
                   item.Desc2, item.Desc3, remarks, layout.ShowMiscWeight);
  // Untyped descriptions are free text, which would lose the blanks around an x in its words.
  if (layout.Report && !untyped)
    TightenDescriptionInLine(line, pos, kDescriptionStart, columns.DescriptionEnd);

  pos = columns.LengthStart;
  // The widest feet form fills the field exactly: 3 for feet, 2 for the mark and dash, 2 for
  // inches, a blank and 5 for a fraction such as 15/16 make 13.
  FormatLengthInLine(line, pos, materialType, item.ItemLength, layout.InchesOnly, layout.Metric, 3, 4, 5);
  WriteFixed(line, columns.MillMarkStart, std::string_view(item.MillMark).substr(0, kMillMarkWidth));
  if (materialType != kTypeMainMember)
    WriteFixed(line, columns.GradeStart,
               FormatGradeText(true, item.GradePrefix, item.Grade, item.GradeSuffix));

  if (materialType >= kTypeW && materialType <= kTypeCheckeredPlate && camber > 0) {
    // Small cambers stand right-aligned under the larger ones.
    pos = columns.CamberStart;
    // The offsets line the fractions up in the field's fourth column: 168 prints "10 1/2" from the
    // first column, 24 prints "1 1/2" one further on, and 8 prints "1/2" three further on.
    if (camber < 16)
      pos += 3;
    else if (camber < 160)
      pos += 1;
    FormatSixteenthsInLine(line, pos, camber, false, false);
  }
  if (!untyped) WriteFixed(line, columns.RemarksStart, std::string_view(remarks.data(), remarks.size()));

  // Four columns for the whole part, the point and two decimals fill the 7 columns of the price
  // field.
  WriteWholeAndHundredths(line, columns.PriceStart, item.WholePrice, item.DecimalPrice, 4);
  // Miscellaneous items and main members keep their own price unit in the camber field.
  const int priceUnit = untyped                             ? (camber & 0xFF)
                        : IsValidMaterialType(materialType) ? layout.PriceUnits[materialType]
                                                            : puError;
  // The validity test above comes before the array access, so a type out of range yields puError
  // instead of reading outside PriceUnits.
  WriteFixed(line, columns.PriceUnitStart, PriceUnitText(static_cast<std::uint8_t>(priceUnit), false, true));

  if (materialType != kTypeMainMember) {
    WriteWholeAndHundredths(line, columns.ShopStart, item.WholeShop, item.DecimalShop, 2);
    WriteWholeAndHundredths(line, columns.FieldHoursStart, item.WholeField, item.DecimalField, 2);
    WriteWholeAndHundredths(line, columns.EquipmentStart, item.WholeEquipment, item.DecimalEquipment, 2);
    WriteWholeAndHundredths(line, columns.CraneStart, item.WholeCrane, item.DecimalCrane, 2);
  }
  WriteFixed(line, columns.SequenceStart, std::string_view(item.Sequence).substr(0, kSequenceWidth));
  return rendered;
}

}  // namespace kv
