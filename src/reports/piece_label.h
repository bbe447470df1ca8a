#pragma once
// The piece label: 18 lines for one piece, printed on continuous label stock
// by a dot-matrix printer at 6 lines per inch (the label file's opening
// codes, print_writers.h). The mark and the length stand in double width.
// The fields come from the columns of the rendered material line, as they
// stand there.
#include "reports/label_item_line.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"
#include "store/store_types.h"

namespace kv {

constexpr int kPieceLabelLines = 18;

// An assembly label shows the assembly weight and leaves the grade, mill
// mark and remarks lines empty; printSequence adds the sequence when the
// line has one. The weight is written with the options' decimal places.
void PrintPieceLabel(TPrintFile& f, const TPrintoutInfo& info, const TOruSystemInfo& site, int materialType,
                     const TLabelItemLine& itemLine, double weight, bool printSequence, bool assemblyLabel);

}  // namespace kv
