#pragma once
// How much effort a group of plates gets and how its passes share it. The
// whole group spends from one budget; each pass gets its weight's share of
// what is left when it starts, so a pass that ends early leaves its time to
// the passes after it.
namespace kv {

// Seconds a group of pieces may spend in all: intensity x 60 + 120,
// plus 60, 90 or 120 (intensity 1-4, 5-7, 8-10) for every 50 pieces past
// the first 50 (a rest over 20 counts as 50), times 0.875.
int ComputePlateGroupTimeBudget(int pieces, int intensityLevel);
// Seconds added to a group's budget for its stage that may take any sheet
// (made only where plans within the shop's absolute longest leave pieces
// unplaced after the limit kept sheets from the search): the weight of the
// first pass of stage 2 below. A group so spends at most the seconds above
// and these.
int PlateAnySheetStageSeconds(int groupSeconds, int intensityLevel);
// Passes of a group's search: 2 when it has more than one stock sheet and
// the intensity is 3 or above, so that the default intensity too gets the
// second pass, which scores sheets by their share of waste (a single
// candidate for the first sheet drops it to 1 during the run).
int PlateGroupPasses(int stockSheets, int intensityLevel);
// Layouts kept for the first sheet (min(intensity div 2 + 1, 6)) and the
// second (min(intensity div 3 + 1, 4)) to start other attempts from.
int PlateFirstSheetAlternatives(int intensityLevel);
int PlateSecondSheetAlternatives(int intensityLevel);
// The share, in thousandths, of what the group has left that this pass of
// this stage (1 or 2) may spend, with passes passes a stage. The weights are
// the pass times of the group: pass 1 of stage 1 the group's seconds, pass 1
// of stage 2 half of them (intensity tenths of them above intensity 5),
// every pass 2 half of them.
int PlatePassShareOfWhatIsLeft(int groupSeconds, int intensityLevel, int stage, int pass, int passes);

}  // namespace kv
