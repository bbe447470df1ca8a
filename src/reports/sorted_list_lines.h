#pragma once
// The lines of a sorted report body: the item line of a material line, the
// caption that opens a material type, and the group line under each group
// of one size and grade. The walk over the job (sorted_list_report.h)
// decides when each is due; these only lay them out.
//
// Every line goes through the print writers, so a failed write is the print
// file's business: it may cancel printing, which the walk polls.
#include <cstdint>

#include "dimensions/material_line_rendering.h"
#include "reports/report_page.h"
#include "store/material_item.h"

namespace kv {

// Where the body goes: the report's page (its heading is the sorted list's
// or the sorted estimating list's), and how the lines are laid out.
struct TSortedListPage : TReportPage {
  bool Estimating;
  bool Metric;
};

// A material line as the report prints it: the line (its quantity already
// the combined one), its rendering and the values worked out for it.
struct TSortedListLine {
  TMaterialItem Item;
  TRenderedItemLine Rendered;
  double PieceWeight = 0;  // one piece, to hundredths
  double LineWeight = 0;   // rounded to the report's decimals
  double UnitPrice = 0;
  std::uint8_t PriceUnit = 0;
  double Cost = 0;
  double ShopHours = 0;  // per piece
  double FieldHours = 0;
  double EquipmentHours = 0;
  double CraneHours = 0;
};

// The running totals of the group being printed.
struct TSortedListGroup {
  double Weight = 0;
  double Price = 0;
  long long Length = 0;  // quantity x length, summed
  int BoltCount = 0;
  int MiscCount = 0;
};

// The caption of material type t; "(CONTD.)" when linesProcessed > 1.
void PrintSortedTypeCaption(TSortedListPage& page, int materialType, int linesProcessed);

// The item line of line, the linesProcessed-th line of its type. The first
// line of a type brings its caption, on a new page when the caption and the
// first lines would not fit; lastOfGroup underlines the summed columns.
void PrintSortedItemLine(TSortedListPage& page, const TSortedListLine& line, int linesProcessed,
                         bool lastOfGroup, const TSortedListGroup& group);

// The group line of a group of materialType, after which the group's totals
// start again from 0.
void PrintSortedGroupLine(TSortedListPage& page, int materialType, TSortedListGroup& group);

}  // namespace kv
