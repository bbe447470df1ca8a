#pragma once
// A material line as fixed-width text: the one renderer behind the list
// view, the printed reports and labels, the delimited export and the
// pricing dialog. The report layout keeps the description within columns
// 36..55 (tightened to end by 54 where it can); the screen layout gives it
// 36..62 and moves every later column 7 to the right.
//
// A pure function: the rendered line carries its own columns and
// description part marks, so threads may render at once.
#include "dimensions/line_writers.h"
#include "store/material_item.h"
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

// Where each field of a rendered line lands (1-based, inclusive).
struct TItemLineColumns {
  int DescriptionEnd = 0;
  int LengthStart = 0;
  int LengthEnd = 0;
  int LengthWidth = 0;
  int MillMarkStart = 0;
  int MillMarkEnd = 0;
  int GradeStart = 0;  // also the grade prefix's column
  int GradePrefixEnd = 0;
  int GradeNumberStart = 0;
  int GradeEnd = 0;
  int CamberStart = 0;
  int CamberEnd = 0;
  int RemarksStart = 0;
  int RemarksEnd = 0;
  int PriceStart = 0;
  int PriceEnd = 0;
  int PriceUnitStart = 0;
  int PriceUnitEnd = 0;
  int ShopStart = 0;
  int ShopEnd = 0;
  int FieldHoursStart = 0;
  int FieldHoursEnd = 0;
  int EquipmentStart = 0;
  int EquipmentEnd = 0;
  int CraneStart = 0;
  int CraneEnd = 0;
  int SequenceStart = 0;
  int SequenceEnd = 0;
};

// The columns of a layout, without rendering anything.
TItemLineColumns ItemLineColumnsOfLayout(bool reportLayout);

// First column of every description: 31 for miscellaneous items and main
// members, which have no type code, else 36.
constexpr int kDescriptionStart = 36;
constexpr int kUntypedDescriptionStart = 31;

// The parts of a rendered description: an end mark is the column after the
// part's last character, a start mark the part's first column; 0 where the
// description has no such part.
struct TDescriptionPartMarks {
  int Part1End = 0;
  int Part2Start = 0;
  int Part2End = 0;
  int Part3Start = 0;
  int Part3End = 0;
};

// How a line is laid out: the report or the screen columns, the job's
// dimension system (InchesOnly and Metric both false: feet and inches), the
// row number in front, the job's price unit of each type, and whether a
// miscellaneous item shows the unit weight kept in its remarks.
struct TLineLayout {
  bool Report = false;
  bool InchesOnly = false;
  bool Metric = false;
  int RowNumber = 1;
  TPriceUnitArray PriceUnits{};
  bool ShowMiscWeight = true;
};

struct TRenderedItemLine {
  RenderedLine Line;
  TItemLineColumns Columns;
  TDescriptionPartMarks Parts;
};

// One material line in the layout. Texts longer than their field are cut
// to the record's widths (piece mark 19, mill mark 8, remarks 30,
// sequence 4).
TRenderedItemLine RenderMaterialItemLine(const TMaterialItem& item, const TLineLayout& layout);

}  // namespace kv
