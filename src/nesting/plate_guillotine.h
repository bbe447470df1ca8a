#pragma once
// Guillotine tests of a sheet layout: a shear makes straight cuts from edge
// to edge, so the pieces of a sheared sheet must come apart by cuts right
// across the sheet, then right across each part, and so on.
#include <vector>

#include "nesting/plate_sheet_layout.h"

namespace kv {

// A local test on the newest (last) piece: the four lines along its edges,
// carried outward from its corners, must reach the sheet border, each
// either straight or with one bend along the near edge of the first piece
// that lies across it. Layouts of two pieces or fewer pass. It turns down
// many layouts that deeper cut sequences could separate, so the sheet
// search places by the exact test below.
bool CheckLayoutShearable(const std::vector<PlacedPiece>& pieces, int sheetWidth, int sheetLength);

// The exact test: the pieces can be separated by a recursive series of cuts
// right across the part being cut. A cut is as wide as the kerf, so the
// pieces on its two sides must lie at least the kerf apart along it; pieces
// kept the kerf apart pairwise may still stagger so that no cut fits.
// Every sub-layout of a separable layout is separable, so testing after
// each placement keeps a whole layout separable.
bool LayoutIsGuillotineSeparable(const std::vector<PlacedPiece>& pieces, int kerf);

}  // namespace kv
