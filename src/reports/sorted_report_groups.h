#pragma once
// Which lines of a sorted report form one group: consecutive lines of one
// material type whose size and grade keys are equal. The report underlines
// the summed columns of a group's last line and follows it with a group
// line, so the keys decide where every group total lands.
#include "store/material_item.h"

namespace kv {

// True when line belongs to the same group as previous (the line before it
// in sorted order, same type). Miscellaneous items group by grade, price
// unit, length and description (the remarks); the other types by their
// first size field and grade, plus what tells their sizes apart.
bool InSameSortedReportGroup(const TMaterialItem& previous, const TMaterialItem& line);

}  // namespace kv
