#include "nesting/plate_guillotine.h"

#include <algorithm>
#include <numeric>

namespace kv {
namespace {

// Pieces as closed boxes on the sheet's grid lines: a piece at x of width a
// spans the lines x - 1 .. x - 1 + a, so cuts run along those lines.
struct Box {
  int X0, X1, Y0, Y1;
};

Box BoxOf(const PlacedPiece& p) { return {p.X - 1, p.X - 1 + p.Across, p.Y - 1, p.Y - 1 + p.Along}; }

// A line lies across a box when it passes strictly inside the box's span.
// Vertical line at x = c over y in (from, to): the boxes it crosses.
bool VerticalLineClear(const std::vector<Box>& boxes, int c, int from, int to) {
  for (const Box& b : boxes)
    if (b.X0 < c && c < b.X1 && b.Y0 < to && b.Y1 > from) return false;
  return true;
}

bool HorizontalLineClear(const std::vector<Box>& boxes, int c, int from, int to) {
  for (const Box& b : boxes)
    if (b.Y0 < c && c < b.Y1 && b.X0 < to && b.X1 > from) return false;
  return true;
}

// A vertical line at x = c from y = start, downward (toward 0) or upward
// (toward length): straight to the border, or stopped by the nearest box it
// crosses and continued both ways along that box's near edge.
bool VerticalCutReachesEdge(const std::vector<Box>& boxes, int c, int start, bool downward, int width,
                            int length) {
  const Box* nearest = nullptr;
  for (const Box& b : boxes) {
    if (!(b.X0 < c && c < b.X1)) continue;
    if (downward ? b.Y0 < start : b.Y1 > start) {
      if (nearest == nullptr || (downward ? b.Y1 > nearest->Y1 : b.Y0 < nearest->Y0)) nearest = &b;
    }
  }
  if (nearest == nullptr) return true;
  const int edge = downward ? nearest->Y1 : nearest->Y0;
  return HorizontalLineClear(boxes, edge, 0, c) && HorizontalLineClear(boxes, edge, c, width);
}

bool HorizontalCutReachesEdge(const std::vector<Box>& boxes, int c, int start, bool leftward, int width,
                              int length) {
  const Box* nearest = nullptr;
  for (const Box& b : boxes) {
    if (!(b.Y0 < c && c < b.Y1)) continue;
    if (leftward ? b.X0 < start : b.X1 > start) {
      if (nearest == nullptr || (leftward ? b.X1 > nearest->X1 : b.X0 < nearest->X0)) nearest = &b;
    }
  }
  if (nearest == nullptr) return true;
  const int edge = leftward ? nearest->X1 : nearest->X0;
  return VerticalLineClear(boxes, edge, 0, c) && VerticalLineClear(boxes, edge, c, length);
}

// Finds a cut of the kerf's width across the boxes idx along one axis;
// fills the two sides.
bool SplitAlong(const std::vector<Box>& boxes, std::vector<int>& idx, bool vertical, int kerf,
                std::vector<int>& low, std::vector<int>& high) {
  auto lo = [&](int i) { return vertical ? boxes[i].X0 : boxes[i].Y0; };
  auto hi = [&](int i) { return vertical ? boxes[i].X1 : boxes[i].Y1; };
  std::sort(idx.begin(), idx.end(), [&](int a, int b) { return lo(a) < lo(b); });
  int reach = hi(idx[0]);
  for (std::size_t k = 1; k < idx.size(); ++k) {
    if (lo(idx[k]) >= reach + kerf) {
      low.assign(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(k));
      high.assign(idx.begin() + static_cast<std::ptrdiff_t>(k), idx.end());
      return true;
    }
    reach = std::max(reach, hi(idx[k]));
  }
  return false;
}

bool Separable(const std::vector<Box>& boxes, std::vector<int> idx, int kerf) {
  if (idx.size() <= 1) return true;
  std::vector<int> low, high;
  if (SplitAlong(boxes, idx, true, kerf, low, high) || SplitAlong(boxes, idx, false, kerf, low, high))
    return Separable(boxes, std::move(low), kerf) && Separable(boxes, std::move(high), kerf);
  return false;
}

}  // namespace

bool CheckLayoutShearable(const std::vector<PlacedPiece>& pieces, int sheetWidth, int sheetLength) {
  if (pieces.size() <= 2) return true;
  std::vector<Box> boxes;
  boxes.reserve(pieces.size());
  for (const PlacedPiece& p : pieces) boxes.push_back(BoxOf(p));
  const Box n = boxes.back();
  const int w = sheetWidth, l = sheetLength;
  return VerticalCutReachesEdge(boxes, n.X0, n.Y0, true, w, l) &&     // lower left, down
         HorizontalCutReachesEdge(boxes, n.Y0, n.X0, true, w, l) &&   // lower left, left
         VerticalCutReachesEdge(boxes, n.X0, n.Y1, false, w, l) &&    // upper left, up
         HorizontalCutReachesEdge(boxes, n.Y1, n.X0, true, w, l) &&   // upper left, left
         VerticalCutReachesEdge(boxes, n.X1, n.Y0, true, w, l) &&     // lower right, down
         HorizontalCutReachesEdge(boxes, n.Y0, n.X1, false, w, l) &&  // lower right, right
         VerticalCutReachesEdge(boxes, n.X1, n.Y1, false, w, l) &&    // upper right, up
         HorizontalCutReachesEdge(boxes, n.Y1, n.X1, false, w, l);    // upper right, right
}

bool LayoutIsGuillotineSeparable(const std::vector<PlacedPiece>& pieces, int kerf) {
  std::vector<Box> boxes;
  boxes.reserve(pieces.size());
  for (const PlacedPiece& p : pieces) boxes.push_back(BoxOf(p));
  std::vector<int> idx(boxes.size());
  std::iota(idx.begin(), idx.end(), 0);
  return Separable(boxes, std::move(idx), kerf);
}

}  // namespace kv
