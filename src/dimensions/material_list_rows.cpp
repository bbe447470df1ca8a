#include "dimensions/material_list_rows.h"

#include "dimensions/material_line_rendering.h"
#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/store_types.h"

namespace kv {

namespace {

TItemLineDescriptionParts gParts;

void SetSubItems(ListViewRowTexts& item, int rowNumber, std::vector<std::string> subItems, bool replace) {
  item.Caption = std::to_string(rowNumber);
  if (!replace) item.SubItems.clear();
  if (item.SubItems.size() < subItems.size()) item.SubItems.resize(subItems.size());
  for (std::size_t i = 0; i < subItems.size(); ++i) item.SubItems[i] = std::move(subItems[i]);
}

void TakeDescriptionParts(const RenderedLine& line, int firstColumn, bool withCamber) {
  const TDescriptionPartMarks& marks = DescriptionPartMarks();
  const TItemLineColumns& columns = ItemLineColumns();
  gParts.DescriptionPart1 = TrimSpaces(line.Columns(firstColumn, marks.Part1End));
  gParts.DescriptionPart2 = marks.Part2End > 0 ? TrimSpaces(line.Columns(marks.Part2Start, marks.Part2End)) : "";
  gParts.DescriptionPart3 = marks.Part3End > 0 ? TrimSpaces(line.Columns(marks.Part3Start, marks.Part3End)) : "";
  gParts.CamberText = withCamber ? TrimSpaces(line.Columns(columns.CamberStart, columns.CamberEnd)) : "";
}

}  // namespace

const TItemLineDescriptionParts& ItemLineDescriptionParts() { return gParts; }

void FillMaterialItemListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                                 const TPriceUnitArray& priceUnits, const TMaterialItem& m, bool replace) {
  const piece_mark_type blankPieceMark = ToFixedChars<kPieceMarkWidth>("");
  const mill_mark_type blankMillMark = ToFixedChars<kMillMarkWidth>("");
  const sequence_type blankSequence = ToFixedChars<kSequenceWidth>("");
  RenderedLine line;
  RenderMaterialItemLine(line, false, inchesOnly, metric, 1, m.MaterialType, blankPieceMark, m.Quantity, m.Desc1,
                         m.Desc2, m.Desc3, m.ItemLength, blankMillMark, m.GradePrefix, m.Grade, m.GradeSuffix,
                         ToFixedChars<kRemarksWidth>(m.Remarks), m.Camber, priceUnits, m.WholePrice,
                         m.DecimalPrice, m.WholeShop, m.DecimalShop, m.WholeField, m.DecimalField,
                         m.WholeEquipment, m.DecimalEquipment, m.WholeCrane, m.DecimalCrane, blankSequence, true);
  const TItemLineColumns& c = ItemLineColumns();
  const bool misc = m.MaterialType == kTypeMiscItem;
  const bool main = m.MaterialType == kTypeMainMember;
  const int descriptionStart = misc || main ? kUntypedDescriptionStart : kDescriptionStart;

  SetSubItems(item, rowNumber,
              {
                  m.PieceMark,
                  std::to_string(m.Quantity),
                  misc ? "MISC" : main ? "MAIN" : line.Columns(31, 34),
                  line.Columns(descriptionStart, c.DescriptionEnd),
                  line.Columns(c.LengthStart, c.LengthEnd),
                  m.MillMark,
                  FormatGradeText(true, m.GradePrefix, m.Grade, m.GradeSuffix),
                  line.Columns(c.CamberStart, c.CamberEnd),
                  line.Columns(c.RemarksStart, c.RemarksEnd),
                  line.Columns(c.PriceStart, c.PriceEnd),
                  line.Columns(c.PriceUnitStart, c.PriceUnitEnd),
                  line.Columns(c.ShopStart, c.ShopEnd),
                  line.Columns(c.FieldHoursStart, c.FieldHoursEnd),
                  line.Columns(c.EquipmentStart, c.EquipmentEnd),
                  line.Columns(c.CraneStart, c.CraneEnd),
                  m.Sequence,
              },
              replace);
  TakeDescriptionParts(line, descriptionStart, m.MaterialType >= kTypeW && m.MaterialType <= kTypeCheckeredPlate);
}

void FillStockPlateListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                               const StockPlateRecord& plate, bool replace) {
  TPriceUnitArray eachUnits;
  eachUnits.fill(puEach);
  RenderedLine line;
  RenderMaterialItemLine(line, false, inchesOnly, metric, 1, plate.mattype, ToFixedChars<kPieceMarkWidth>(""),
                         plate.quantity, plate.descrip1, plate.descrip2, plate.descrip3, plate.length,
                         ToFixedChars<kMillMarkWidth>(""), plate.grade_prefix, plate.grade, plate.grade_suffix,
                         ToFixedChars<kRemarksWidth>(""), plate.camber, eachUnits, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         ToFixedChars<kSequenceWidth>(""), false);
  const TItemLineColumns& c = ItemLineColumns();
  RenderedLine kerfLine;
  int kerfPos = 1;
  FormatWidthInLine(kerfLine, kerfPos, plate.cut_or_kerf, metric);
  const std::string kerf = kerfLine.Columns(1, kerfPos - 1);

  SetSubItems(item, rowNumber,
              {
                  std::to_string(plate.quantity),
                  line.Columns(31, 34),
                  line.Columns(kDescriptionStart, c.DescriptionEnd),
                  line.Columns(c.LengthStart, c.LengthEnd),
                  FormatGradeText(true, plate.grade_prefix, plate.grade, plate.grade_suffix),
                  line.Columns(c.CamberStart, c.CamberEnd),
                  kerf,
                  plate.flip_indicator ? "Yes" : "No",
              },
              replace);
  TakeDescriptionParts(line, kDescriptionStart,
                       plate.mattype == kTypePlate || plate.mattype == kTypeCheckeredPlate);
  gParts.KerfText = TrimSpaces(kerf);
}

}  // namespace kv
