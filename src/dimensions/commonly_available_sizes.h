#pragma once
// Sizes that can actually be bought: the bar widths mills and warehouses
// stock for each bar thickness, and the square and rectangular HSS sizes
// the weight tables list. The job-wide conversions ask these before they
// turn a plate into a bar or a tube into HSS. No file, no failure.

namespace kv {

// A bar of this thickness code and width is a size commonly sold. The width
// is sixteenths of an inch, or millimetres in a metric job (turned into the
// nearest sixteenth first). A thickness with no stocked widths is never one.
bool IsCommonlyAvailableBarSize(int thicknessCode, int width, bool metric);

// The millimetre width as the nearest sixteenth of an inch, the way the bar
// check measures it.
int MillimetresToNearestSixteenth(int millimetres);

// A square or rectangular HSS of these sides (sixteenths), wall code and
// grade is a listed size: its weight is known without falling back on the
// formula for any size.
bool IsListedHSSSize(int desc1, int desc2, int wallCode, int grade);

}  // namespace kv
