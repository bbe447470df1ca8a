/*
 * Fills list rows with the texts of a material item or a stock plate. Both are rendered in the
 * screen layout, and most cells are cut from that line by its own columns. A stock plate is first
 * copied into a temporary material item so that it can use the same renderer. The parts of the
 * description are cut from the same line by the marks, and SetSubItems stores the cells in the
 * row.
 */
#include "dimensions/material_list_rows.h"

#include "dimensions/material_line_rendering.h"
#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/store_types.h"

namespace kv {

namespace {

// With replace the existing cells are overwritten in place; without it the row is emptied first.
void SetSubItems(ListViewRowTexts& item, int rowNumber, std::vector<std::string> subItems, bool replace) {
  item.Caption = std::to_string(rowNumber);
  if (!replace) item.SubItems.clear();
  // The row only grows here. Replacing 8 cells in a row of 10 leaves the last two as they were.
  if (item.SubItems.size() < subItems.size()) item.SubItems.resize(subItems.size());
  for (std::size_t i = 0; i < subItems.size(); ++i) item.SubItems[i] = std::move(subItems[i]);
}

// firstColumn must be the column where the renderer began the description, since part 1 has no
// start mark.
TItemLineDescriptionParts DescriptionPartsOf(const TRenderedItemLine& rendered, int firstColumn,
                                             bool withCamber) {
  const RenderedLine& line = rendered.Line;
  const TDescriptionPartMarks& marks = rendered.Parts;
  const TItemLineColumns& columns = rendered.Columns;
  TItemLineDescriptionParts parts;
  // An end mark is normally one column past the part, so the slice takes in the separating blank
  // and trimming removes it. An unknown type leaves the mark at 0, which gives an empty slice and
  // an empty text.
  parts.DescriptionPart1 = TrimSpaces(line.Columns(firstColumn, marks.Part1End));
  parts.DescriptionPart2 =
      marks.Part2End > 0 ? TrimSpaces(line.Columns(marks.Part2Start, marks.Part2End)) : "";
  parts.DescriptionPart3 =
      marks.Part3End > 0 ? TrimSpaces(line.Columns(marks.Part3Start, marks.Part3End)) : "";
  parts.CamberText = withCamber ? TrimSpaces(line.Columns(columns.CamberStart, columns.CamberEnd)) : "";
  return parts;
}

}  // namespace

void FillMaterialItemListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                                 const TPriceUnitArray& priceUnits, const TMaterialItem& m, bool replace) {
  // Report stays false, so the description is never tightened and the marks still match the
  // columns of the text. RowNumber keeps its default because the caption takes the number
  // directly.
  TLineLayout layout;
  layout.InchesOnly = inchesOnly;
  layout.Metric = metric;
  layout.PriceUnits = priceUnits;
  // The piece mark, mill mark and sequence cells come from the item itself.
  const TRenderedItemLine rendered = RenderMaterialItemLine(m, layout);
  const RenderedLine& line = rendered.Line;
  const TItemLineColumns& c = rendered.Columns;
  const bool misc = m.MaterialType == kTypeMiscItem;
  const bool main = m.MaterialType == kTypeMainMember;
  // Has to agree with the renderer, which starts the remarks text of these two types at column 31.
  // Their type cell is a literal for the same reason: columns 31 to 34 hold description text.
  const int descriptionStart = misc || main ? kUntypedDescriptionStart : kDescriptionStart;

  // The position in this list is the cell's index in the row, so inserting or moving an entry
  // shifts the cells after it. Cells cut from the line keep their padding blanks, while the
  // description parts are trimmed.
  SetSubItems(item, rowNumber,
              {
                  m.PieceMark,
                  std::to_string(m.Quantity),
                  misc   ? "MISC"
                  : main ? "MAIN"
                         : line.Columns(31, 34),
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
  item.DescriptionParts = DescriptionPartsOf(
      rendered, descriptionStart, m.MaterialType >= kTypeW && m.MaterialType <= kTypeCheckeredPlate);
}

void FillStockPlateListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                               const StockPlateRecord& plate, bool replace) {
  // Fields not copied here keep the defaults of TMaterialItem; the cells below do not use the
  // columns they print in.
  TMaterialItem asLine;
  asLine.MaterialType = plate.mattype;
  asLine.Quantity = plate.quantity;
  asLine.Desc1 = plate.descrip1;
  asLine.Desc2 = plate.descrip2;
  asLine.Desc3 = plate.descrip3;
  asLine.ItemLength = plate.length;
  asLine.GradePrefix = plate.grade_prefix;
  asLine.Grade = plate.grade;
  asLine.GradeSuffix = plate.grade_suffix;
  asLine.Camber = plate.camber;
  TLineLayout layout;
  layout.InchesOnly = inchesOnly;
  layout.Metric = metric;
  // The renderer looks up a price unit for valid types, so the array is filled, though no price
  // cell is taken from this line.
  layout.PriceUnits.fill(puEach);
  layout.ShowMiscWeight = false;
  const TRenderedItemLine rendered = RenderMaterialItemLine(asLine, layout);
  const RenderedLine& line = rendered.Line;
  const TItemLineColumns& c = rendered.Columns;
  // The item line has no kerf field, so the kerf is written to a line of its own from column 1. A
  // kerf of 8 in an inches job gives "1/2" and leaves kerfPos at 4, so columns 1 to 3 are taken.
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
  item.DescriptionParts = DescriptionPartsOf(
      rendered, kDescriptionStart, plate.mattype == kTypePlate || plate.mattype == kTypeCheckeredPlate);
  // Must follow the assignment above, which replaces the whole structure and would wipe the kerf
  // text.
  item.DescriptionParts.KerfText = TrimSpaces(kerf);
}

}  // namespace kv
