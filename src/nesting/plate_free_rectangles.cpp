/*
 * Finds the free rectangles of a partly filled sheet in which a further piece might go. Cells are
 * counted from 1 and both ends of a span belong to it. FindSmallestPieceDimensions comes first, as
 * its result lets FindCandidateRectangles drop rectangles too small for the pieces left. That
 * search looks at the line just outside each piece edge, splits it into free stretches, grows each
 * one away from the edge until a piece or the border stops it, takes off the kerf, and keeps a
 * limited list of distinct results.
 */
#include "nesting/plate_free_rectangles.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "nesting/nesting_rounding.h"

namespace kv {
namespace {

// The side of a piece on which the scanned line lies, and also the way the rectangle grows. Below
// means smaller Y. The first two scan rows, the other two columns.
enum Direction { kBelow, kAbove, kLeftOf, kRightOf };

struct Stretch {
  int Line;
  int Start;
  int End;
};

struct Interval {
  int Start;
  int End;
};

// Rounds half to even, as the system's Round does.
int PieceLow(const PlacedPiece& p, bool horizontalLine) { return horizontalLine ? p.X : p.Y; }
// The last cell covered, not the one after it: X 5 with Across 3 covers 5..7.
int PieceHigh(const PlacedPiece& p, bool horizontalLine) {
  return horizontalLine ? p.X + p.Across - 1 : p.Y + p.Along - 1;
}
// Whether the piece covers the line (a row for horizontal lines, a column for vertical ones).
bool PieceOnLine(const PlacedPiece& p, int line, bool horizontalLine) {
  return horizontalLine ? (p.Y <= line && line <= p.Y + p.Along - 1)
                        : (p.X <= line && line <= p.X + p.Across - 1);
}

// The result is sorted and free of overlaps, with at least one free cell between neighbours. The
// gap search and TouchedFraction both depend on that.
std::vector<Interval> CoveredIntervals(const std::vector<PlacedPiece>& pieces, int line,
                                       bool horizontalLine) {
  std::vector<Interval> covered;
  for (const PlacedPiece& p : pieces)
    if (PieceOnLine(p, line, horizontalLine))
      covered.push_back({PieceLow(p, horizontalLine), PieceHigh(p, horizontalLine)});
  std::sort(covered.begin(), covered.end(),
            [](const Interval& a, const Interval& b) { return a.Start < b.Start; });
  std::vector<Interval> merged;
  for (const Interval& i : covered) {
    // The + 1 joins intervals that merely abut: 1..4 and 5..9 become 1..9. The maximum is needed
    // because an earlier interval can reach past the end of a later one.
    if (!merged.empty() && i.Start <= merged.back().End + 1)
      merged.back().End = std::max(merged.back().End, i.End);
    else
      merged.push_back(i);
  }
  return merged;
}

bool Overlap(int a0, int a1, int b0, int b1) { return a0 <= b1 && b0 <= a1; }

// A quick test that can only rule out: the minima may stem from different pieces, so a rectangle
// that passes may still hold none of them. Without flip, width and length must also fit in their
// own directions.
bool CanHoldSmallest(const FreeRectangle& r, bool flip, const SmallestPieceDimensions& s) {
  const int shorter = std::min(r.Across, r.Along);
  const int longer = std::max(r.Across, r.Along);
  if (shorter < s.Smallest || longer < s.SecondSmallest) return false;
  if (!flip && (r.Across < s.Width || r.Along < s.Length)) return false;
  return r.Area >= s.Area;
}

// Pulls each side that does not lie on the sheet border away from the
// pieces beyond it, so that exactly the kerf stays between them.
void KeepKerfFromNeighbours(FreeRectangle& r, const std::vector<PlacedPiece>& pieces, int width, int length,
                            int kerf) {
  // The sides as they were before any pull; every piece is measured against these, so the order of
  // the pieces does not matter.
  const int x0 = r.X, x1 = r.X + r.Across - 1, y0 = r.Y, y1 = r.Y + r.Along - 1;
  int left = 0, right = 0, bottom = 0, top = 0;
  for (const PlacedPiece& p : pieces) {
    const int px0 = p.X, px1 = p.X + p.Across - 1, py0 = p.Y, py1 = p.Y + p.Along - 1;
    if (Overlap(py0, py1, y0, y1)) {
      // Touching cells are at distance 1. With kerf 3 a touching piece pulls the side in by 3, and
      // one at distance 2, with one free cell between, by 2; either way 3 free cells remain.
      if (x0 > 1 && px1 < x0 && x0 - px1 <= kerf) left = std::max(left, kerf - (x0 - px1) + 1);
      if (x1 < width && px0 > x1 && px0 - x1 <= kerf) right = std::max(right, kerf - (px0 - x1) + 1);
    }
    if (Overlap(px0, px1, x0, x1)) {
      if (y0 > 1 && py1 < y0 && y0 - py1 <= kerf) bottom = std::max(bottom, kerf - (y0 - py1) + 1);
      if (y1 < length && py0 > y1 && py0 - y1 <= kerf) top = std::max(top, kerf - (py0 - y1) + 1);
    }
  }
  // Pulls from both sides can exceed the extent, so at least one cell is left. The caller must
  // then test the size again.
  const int across = std::max(1, r.Across - left - right);
  const int along = std::max(1, r.Along - bottom - top);
  // The origin moves before Across and Along are overwritten, since its bound needs the old
  // extents.
  r.X += std::min(left, r.Across - 1);
  r.Y += std::min(bottom, r.Along - 1);
  r.Across = across;
  r.Along = along;
  r.Area = static_cast<long long>(across) * along;
}

// The part of a side's length that placed pieces touch on the line just outside it.
double TouchedFraction(const std::vector<PlacedPiece>& pieces, int line, bool horizontalLine, int from,
                       int to) {
  // The covered intervals do not overlap, so no cell counts twice. The span from..to must not be
  // empty, as its length is the divisor.
  long long touched = 0;
  for (const Interval& i : CoveredIntervals(pieces, line, horizontalLine)) {
    const int a = std::max(i.Start, from), b = std::min(i.End, to);
    if (a <= b) touched += b - a + 1;
  }
  return static_cast<double>(touched) / (to - from + 1);
}

// Favours large rectangles and snug sides: a side on the border earns 1.2, another at most 1 when
// pieces touch all of it. A whole empty sheet gets 1 + 1 + 2 + 4.8 = 8.8, which becomes 88 and,
// divided by 3, 29.
int ScoreOf(const FreeRectangle& r, const std::vector<PlacedPiece>& pieces, int width, int length) {
  const double sheetArea = static_cast<double>(width) * length;
  double s = static_cast<double>(r.Across) / width + static_cast<double>(r.Along) / length +
             2.0 * static_cast<double>(r.Area) / sheetArea;
  const int x0 = r.X, x1 = r.X + r.Across - 1, y0 = r.Y, y1 = r.Y + r.Along - 1;
  s += x0 == 1 ? 1.2 : TouchedFraction(pieces, x0 - 1, false, y0, y1);
  s += x1 == width ? 1.2 : TouchedFraction(pieces, x1 + 1, false, y0, y1);
  s += y0 == 1 ? 1.2 : TouchedFraction(pieces, y0 - 1, true, x0, x1);
  s += y1 == length ? 1.2 : TouchedFraction(pieces, y1 + 1, true, x0, x1);
  return RoundHalfEven(s * 10) / 3;
}

// Rectangles of equal extents, turned or not, whose scores differ by at most 1 count as the same
// even at different places, and the one found first stays.
void AddRectangle(std::vector<FreeRectangle>& rects, const FreeRectangle& r) {
  for (const FreeRectangle& held : rects) {
    const bool sameExtents = (held.Across == r.Across && held.Along == r.Along) ||
                             (held.Across == r.Along && held.Along == r.Across);
    if (sameExtents && std::abs(held.Score - r.Score) <= 1) return;
  }
  if (static_cast<int>(rects.size()) < kMaxFreeRectangles) {
    rects.push_back(r);
    return;
  }
  auto lowest =
      std::min_element(rects.begin(), rects.end(),
                       [](const FreeRectangle& a, const FreeRectangle& b) { return a.Score < b.Score; });
  // In a full list the newcomer must beat the lowest score outright; on a tie the held one stays.
  if (r.Score > lowest->Score) *lowest = r;
}

// The rectangle over the free stretch [fs, fe] of the line, grown away from
// the edge it lies outside of.
FreeRectangle GrowFromStretch(const std::vector<PlacedPiece>& pieces, Direction d, int line, int fs, int fe,
                              int width, int length) {
  // The stretch must be free on the line itself, so each piece in its way lies wholly on one side
  // of it.
  const bool horizontalLine = d == kBelow || d == kAbove;
  FreeRectangle r;
  if (horizontalLine) {
    r.X = fs;
    r.Across = fe - fs + 1;
    if (d == kBelow) {
      int bound = 1;
      for (const PlacedPiece& p : pieces)
        if (Overlap(p.X, p.X + p.Across - 1, fs, fe) && p.Y + p.Along - 1 < line)
          bound = std::max(bound, p.Y + p.Along);
      r.Y = bound;
      r.Along = line - bound + 1;
    } else {
      int bound = length;
      for (const PlacedPiece& p : pieces)
        if (Overlap(p.X, p.X + p.Across - 1, fs, fe) && p.Y > line) bound = std::min(bound, p.Y - 1);
      r.Y = line;
      r.Along = bound - line + 1;
    }
  } else {
    r.Y = fs;
    r.Along = fe - fs + 1;
    if (d == kLeftOf) {
      int bound = 1;
      for (const PlacedPiece& p : pieces)
        if (Overlap(p.Y, p.Y + p.Along - 1, fs, fe) && p.X + p.Across - 1 < line)
          bound = std::max(bound, p.X + p.Across);
      r.X = bound;
      r.Across = line - bound + 1;
    } else {
      int bound = width;
      for (const PlacedPiece& p : pieces)
        if (Overlap(p.Y, p.Y + p.Along - 1, fs, fe) && p.X > line) bound = std::min(bound, p.X - 1);
      r.X = line;
      r.Across = bound - line + 1;
    }
  }
  r.Area = static_cast<long long>(r.Across) * r.Along;
  return r;
}

}  // namespace

SmallestPieceDimensions FindSmallestPieceDimensions(const std::vector<SheetSearchItem>& items) {
  SmallestPieceDimensions s;
  s.Area = LLONG_MAX;
  // With no pieces left these stay at their maximum, so CanHoldSmallest turns down ordinary
  // rectangles.
  s.Width = s.Length = s.Smallest = s.SecondSmallest = INT_MAX;
  for (const SheetSearchItem& item : items) {
    if (item.PiecesLeft <= 0) continue;
    s.Area = std::min(s.Area, static_cast<long long>(item.Width) * item.Length);
    s.Width = std::min(s.Width, item.Width);
    s.Length = std::min(s.Length, item.Length);
    // Both sides of each item enter one ranking: 30 x 50 and 20 x 60 give 20 and 30, taken from
    // different items.
    for (int v : {item.Width, item.Length}) {
      if (v < s.Smallest) {
        s.SecondSmallest = s.Smallest;
        s.Smallest = v;
      } else if (v < s.SecondSmallest) {
        s.SecondSmallest = v;
      }
    }
  }
  return s;
}

std::vector<FreeRectangle> FindCandidateRectangles(const std::vector<PlacedPiece>& pieces, int width,
                                                   int length, bool flip, int kerf,
                                                   const SmallestPieceDimensions& smallest, bool scoring) {
  std::vector<FreeRectangle> rects;
  // Without pieces there are no edges to start from, so the whole sheet is the one candidate, and
  // no kerf is taken off.
  if (pieces.empty()) {
    FreeRectangle whole{1, 1, width, length, static_cast<long long>(width) * length, 0};
    if (CanHoldSmallest(whole, flip, smallest)) {
      if (scoring) whole.Score = ScoreOf(whole, pieces, width, length);
      rects.push_back(whole);
    }
    return rects;
  }
  for (Direction d : {kBelow, kAbove, kLeftOf, kRightOf}) {
    const bool horizontalLine = d == kBelow || d == kAbove;
    const int lineCount = horizontalLine ? length : width;
    const int lineLength = horizontalLine ? width : length;
    std::vector<Stretch> stretches;
    for (const PlacedPiece& p : pieces) {
      int line = 0;
      switch (d) {
        case kBelow:
          line = p.Y - 1;
          break;
        case kAbove:
          line = p.Y + p.Along;
          break;
        case kLeftOf:
          line = p.X - 1;
          break;
        case kRightOf:
          line = p.X + p.Across;
          break;
      }
      // Edges on the sheet border have nothing outside them.
      if (line < 1 || line > lineCount) continue;
      stretches.push_back({line, PieceLow(p, horizontalLine), PieceHigh(p, horizontalLine)});
    }
    // The merge below looks only at the last stretch, so equal lines must be adjacent and starts
    // ascending.
    std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) {
      return a.Line != b.Line ? a.Line < b.Line : a.Start < b.Start;
    });
    std::vector<Stretch> merged;
    for (const Stretch& s : stretches) {
      if (!merged.empty() && merged.back().Line == s.Line && s.Start <= merged.back().End + 1)
        merged.back().End = std::max(merged.back().End, s.End);
      else
        merged.push_back(s);
    }
    for (const Stretch& m : merged) {
      const std::vector<Interval> covered = CoveredIntervals(pieces, m.Line, horizontalLine);
      std::vector<Interval> free;
      // The bare stretch can grow deeper than the wider free interval around it, because fewer
      // pieces stand in its way. For kAbove it is left out and only the wider intervals are tried.
      const bool stretchItself = d != kAbove;
      if (covered.empty()) {
        if (stretchItself) free.push_back({m.Start, m.End});
        free.push_back({1, lineLength});
      } else {
        for (std::size_t i = 0; i + 1 < covered.size(); ++i)
          free.push_back({covered[i].End + 1, covered[i + 1].Start - 1});
        bool overlapped = false;
        for (const Interval& c : covered) overlapped = overlapped || Overlap(c.Start, c.End, m.Start, m.End);
        if (stretchItself && !overlapped) free.push_back({m.Start, m.End});
        if (covered.front().Start > 1) free.push_back({1, covered.front().Start - 1});
        if (covered.back().End < lineLength) free.push_back({covered.back().End + 1, lineLength});
      }
      for (const Interval& f : free) {
        // A free interval elsewhere on the line does not border this edge and is passed over.
        if (f.End < f.Start || !Overlap(f.Start, f.End, m.Start, m.End)) continue;
        // This length becomes one side of the rectangle, so a shorter one would fail
        // CanHoldSmallest anyway; stopping here saves the walk over the pieces.
        if (f.End - f.Start + 1 < smallest.Smallest) continue;
        FreeRectangle r = GrowFromStretch(pieces, d, m.Line, f.Start, f.End, width, length);
        if (!CanHoldSmallest(r, flip, smallest)) continue;
        if (kerf >= 1) {
          KeepKerfFromNeighbours(r, pieces, width, length, kerf);
          // The kerf may have made it too small. The score comes after this, so that it rates the
          // final extents.
          if (!CanHoldSmallest(r, flip, smallest)) continue;
        }
        if (scoring) r.Score = ScoreOf(r, pieces, width, length);
        AddRectangle(rects, r);
      }
    }
  }
  return rects;
}

}  // namespace kv
