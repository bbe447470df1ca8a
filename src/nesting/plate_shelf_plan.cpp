/*
 * Plans whole sheets by greedy shelf packing: pieces lie side by side in rows across the sheet,
 * each row as deep as the piece that opened it. PlanSheetsOnShelves expands the items into single
 * pieces, sorts them deepest first, and has a ShelfPacker place them one by one on sheets from its
 * own copy of the stock. It then tries a smaller sheet for the last one's pieces and folds equal
 * neighbouring sheets into one entry. The sorting matters because a shelf never grows once opened.
 */
#include "nesting/plate_shelf_plan.h"

#include <algorithm>
#include <cstdint>

#include "nesting/plate_sheet_choice.h"

namespace kv {
namespace {

struct Piece {
  int Width = 0;
  int Length = 0;
};

// Used ends at the last piece's edge without a kerf; the kerf is added only when another piece
// follows, so the last piece may lie flush with the sheet's edge.
struct Shelf {
  int Y = 0;  // from 0
  int Height = 0;
  int Used = 0;  // across, from 0
};

// UsedAlong is the far edge of the last shelf, again without the kerf that a further shelf needs.
struct OpenSheet {
  int Stock = 0;
  int UsedAlong = 0;
  std::vector<Shelf> Shelves;
  std::vector<PlacedPiece> Pieces;
  std::vector<Piece> Items;  // the pieces as listed, for a repack
};

struct Packing {
  std::vector<OpenSheet> Sheets;
  int Unplaced = 0;
};

std::int64_t AreaOf(const ShelfPlanStock& s) { return static_cast<std::int64_t>(s.Width) * s.Length; }

// The extents (across, along) a piece may lie in, flat first.
std::vector<std::pair<int, int>> Orientations(const Piece& p, const ShelfPlanStock& s) {
  // Long side across comes first because it gives the shallower shelf. Without turning, or for a
  // square, there is just one way to lie.
  if (!s.Flip || p.Width == p.Length) return {{p.Width, p.Length}};
  const int shortSide = std::min(p.Width, p.Length), longSide = std::max(p.Width, p.Length);
  return {{longSide, shortSide}, {shortSide, longSide}};
}

bool Holds(const ShelfPlanStock& s, const Piece& p) {
  for (auto [across, along] : Orientations(p, s))
    if (across <= s.Width && along <= s.Length) return true;
  return false;
}

int LongestSide(const Piece& p) { return std::max(p.Width, p.Length); }

int LongestSideOf(const std::vector<Piece>& pieces) {
  int longest = 0;
  for (const Piece& p : pieces) longest = std::max(longest, LongestSide(p));
  return longest;
}

class ShelfPacker {
 public:
  ShelfPacker(std::vector<ShelfPlanStock> stocks, int maxPieces, int absoluteLongest)
      : stocks_(std::move(stocks)), maxPieces_(maxPieces), absoluteLongest_(absoluteLongest) {}

  Packing Pack(const std::vector<Piece>& pieces) {
    // The longest side of the pieces from each one on: those not yet placed.
    std::vector<int> longestLeft(pieces.size() + 1, 0);
    // A running maximum from the back: longest sides 60, 96, 40 give 96, 96, 40 and a closing 0.
    // The test before the decrement lets the unsigned index stop after 0.
    for (std::size_t i = pieces.size(); i-- > 0;)
      longestLeft[i] = std::max(longestLeft[i + 1], LongestSide(pieces[i]));
    Packing packing;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      // The order saves stock: a new shelf is tried only when no open one takes the piece, and a
      // new sheet only when no open sheet has room. A piece that fails all three is counted and
      // left out of the packing.
      if (!PlaceOnOpenShelf(packing, p) && !PlaceOnNewShelf(packing, p) &&
          !PlaceOnNewSheet(packing, p, longestLeft[i]))
        ++packing.Unplaced;
    }
    return packing;
  }

 private:
  static void Put(OpenSheet& sheet, Shelf& shelf, const Piece& p, int across, int along, int start) {
    // Shelves count from 0 but placed pieces from 1. With Used 30 and a kerf of 2 the start is 32,
    // so X becomes 33, and a piece 20 across moves Used to 52.
    sheet.Pieces.push_back({0, start + 1, shelf.Y + 1, across, along});
    sheet.Items.push_back(p);
    shelf.Used = start + across;
  }

  // The open shelf with the least height to spare.
  bool PlaceOnOpenShelf(Packing& packing, const Piece& p) {
    OpenSheet* bestSheet = nullptr;
    Shelf* bestShelf = nullptr;
    int bestAcross = 0, bestAlong = 0, bestStart = 0, bestSpare = 0;
    for (OpenSheet& sheet : packing.Sheets) {
      if (static_cast<int>(sheet.Pieces.size()) >= maxPieces_) continue;
      const ShelfPlanStock& s = stocks_[sheet.Stock];
      for (Shelf& shelf : sheet.Shelves)
        for (auto [across, along] : Orientations(p, s)) {
          const int start = shelf.Used == 0 ? 0 : shelf.Used + s.Kerf;
          if (along > shelf.Height || start + across > s.Width) continue;
          // On equal spare height the first shelf and position found stay. The pointers remain
          // valid because nothing is added to the sheets or shelves during this scan.
          if (bestShelf == nullptr || shelf.Height - along < bestSpare) {
            bestSheet = &sheet;
            bestShelf = &shelf;
            bestAcross = across;
            bestAlong = along;
            bestStart = start;
            bestSpare = shelf.Height - along;
          }
        }
    }
    if (bestShelf == nullptr) return false;
    Put(*bestSheet, *bestShelf, p, bestAcross, bestAlong, bestStart);
    return true;
  }

  bool PlaceOnNewShelf(Packing& packing, const Piece& p) {
    for (OpenSheet& sheet : packing.Sheets) {
      if (static_cast<int>(sheet.Pieces.size()) >= maxPieces_) continue;
      const ShelfPlanStock& s = stocks_[sheet.Stock];
      // With UsedAlong 48 and a kerf of 2 the shelf starts at 50; a piece 30 along then moves
      // UsedAlong to 80.
      const int y = sheet.Shelves.empty() ? 0 : sheet.UsedAlong + s.Kerf;
      // Takes the first open sheet and position that fit, without comparing the rest.
      for (auto [across, along] : Orientations(p, s)) {
        if (across > s.Width || y + along > s.Length) continue;
        sheet.Shelves.push_back({y, along, 0});
        sheet.UsedAlong = y + along;
        Put(sheet, sheet.Shelves.back(), p, across, along, 0);
        return true;
      }
    }
    return false;
  }

  // Called only after the open sheets have turned the piece down. The stocks that can hold it are
  // narrowed by SheetsTheShopMayTake, and the largest by area of those left is opened.
  bool PlaceOnNewSheet(Packing& packing, const Piece& p, int longestPieceLeft) {
    std::vector<int> candidates;
    std::vector<CandidateSheet> sheets;
    for (int i = 0; i < static_cast<int>(stocks_.size()); ++i)
      if (stocks_[i].Quantity > 0 && Holds(stocks_[i], p)) {
        candidates.push_back(i);
        sheets.push_back({stocks_[i].Width, stocks_[i].Length});
      }
    int chosen = -1;
    for (std::size_t k : SheetsTheShopMayTake(sheets, longestPieceLeft, absoluteLongest_)) {
      // The returned positions refer to the filtered list, so candidates, filled in step with
      // sheets, leads back to the stock.
      const int i = candidates[k];
      if (chosen < 0 || AreaOf(stocks_[i]) > AreaOf(stocks_[chosen])) chosen = i;
    }
    if (chosen < 0) return false;
    --stocks_[chosen].Quantity;
    packing.Sheets.push_back({chosen, 0, {}, {}, {}});
    // The older sheets have just refused this piece, so it lands on the new one, where Holds has
    // shown that it fits.
    return PlaceOnNewShelf(packing, p);
  }

  // The packer's own copy: its quantities fall as sheets open, while the caller's stay as they
  // were.
  std::vector<ShelfPlanStock> stocks_;
  int maxPieces_;
  int absoluteLongest_;
};

}  // namespace

std::vector<ShelfPlanSheet> PlanSheetsOnShelves(const std::vector<SheetSearchItem>& items,
                                                const std::vector<ShelfPlanStock>& stocks,
                                                int maxPiecesPerSheet, int absoluteLongest) {
  const bool anyFlip =
      std::any_of(stocks.begin(), stocks.end(), [](const ShelfPlanStock& s) { return s.Flip; });
  std::vector<Piece> pieces;
  for (const SheetSearchItem& item : items)
    for (int q = 0; q < item.PiecesLeft; ++q) pieces.push_back({item.Width, item.Length});
  // Tallest shelf first: a piece's short side where pieces may turn, else its length.
  auto height = [&](const Piece& p) { return anyFlip ? std::min(p.Width, p.Length) : p.Length; };
  // Equal depths go longest first, and the stable sort leaves full ties in the order of the items.
  std::stable_sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) {
    if (height(a) != height(b)) return height(a) > height(b);
    return std::max(a.Width, a.Length) > std::max(b.Width, b.Length);
  });
  Packing packing = ShelfPacker(stocks, maxPiecesPerSheet, absoluteLongest).Pack(pieces);

  // The last sheet opened is often part empty: a smaller sheet left in stock
  // may hold all of its pieces.
  if (!packing.Sheets.empty()) {
    // The packer lowered only its own quantities, so the sheets taken are counted again here to
    // know what is left in stock.
    std::vector<int> used(stocks.size(), 0);
    for (const OpenSheet& s : packing.Sheets) ++used[s.Stock];
    OpenSheet& last = packing.Sheets.back();
    // Already in packing order.
    const std::vector<Piece> lastPieces = last.Items;
    const int longestOfLast = LongestSideOf(lastPieces);
    const CandidateSheet lastSheet{stocks[last.Stock].Width, stocks[last.Stock].Length};
    int smallest = -1;
    std::vector<OpenSheet> smallestSheets;
    for (int i = 0; i < static_cast<int>(stocks.size()); ++i) {
      if (stocks[i].Quantity - used[i] <= 0 || AreaOf(stocks[i]) >= AreaOf(stocks[last.Stock])) continue;
      // Only a sheet smaller than the best found so far is worth a trial; of equal areas the first
      // one stays.
      if (smallest >= 0 && AreaOf(stocks[i]) >= AreaOf(stocks[smallest])) continue;
      // Only a sheet the shop would take beside the last one.
      const std::vector<std::size_t> mayTake = SheetsTheShopMayTake(
          {lastSheet, {stocks[i].Width, stocks[i].Length}}, longestOfLast, absoluteLongest);
      // The candidate is second in the pair passed above, so it may be taken only if position 1 is
      // among those returned.
      if (std::find(mayTake.begin(), mayTake.end(), std::size_t{1}) == mayTake.end()) continue;
      // Kept as long as the full stock list so that index i means the same stock in the trial and
      // in the plan.
      std::vector<ShelfPlanStock> one(stocks.size());
      one[i] = stocks[i];
      one[i].Quantity = 1;
      Packing trial = ShelfPacker(one, maxPiecesPerSheet, absoluteLongest).Pack(lastPieces);
      // The swap counts only if every piece of the last sheet fits on this single one.
      if (trial.Unplaced == 0 && trial.Sheets.size() == 1) {
        trial.Sheets.front().Stock = i;
        smallest = i;
        smallestSheets = std::move(trial.Sheets);
      }
    }
    if (smallest >= 0) last = smallestSheets.front();
  }

  std::vector<ShelfPlanSheet> plan;
  for (const OpenSheet& open : packing.Sheets) {
    const ShelfPlanStock& s = stocks[open.Stock];
    // Only neighbours are compared: the same layout coming back after a different sheet gets an
    // entry of its own.
    if (!plan.empty() && plan.back().Stock == open.Stock) {
      const std::vector<PlacedPiece>& held = plan.back().Layout.Pieces;
      const bool same =
          held.size() == open.Pieces.size() &&
          std::equal(held.begin(), held.end(), open.Pieces.begin(), [](const auto& a, const auto& b) {
            return a.X == b.X && a.Y == b.Y && a.Across == b.Across && a.Along == b.Along;
          });
      if (same) {
        ++plan.back().Repeats;
        continue;
      }
    }
    ShelfPlanSheet sheet;
    sheet.Stock = open.Stock;
    sheet.Layout.Width = s.Width;
    sheet.Layout.Length = s.Length;
    sheet.Layout.Area = AreaOf(s);
    sheet.Layout.Flip = s.Flip;
    sheet.Layout.Kerf = s.Kerf;
    sheet.Layout.Pieces = open.Pieces;
    // Starts from the full area and loses each piece's, so what the kerf takes stays in the waste.
    sheet.Layout.Waste = sheet.Layout.Area;
    for (const PlacedPiece& p : open.Pieces)
      sheet.Layout.Waste -= static_cast<std::int64_t>(p.Across) * p.Along;
    plan.push_back(std::move(sheet));
  }
  return plan;
}

}  // namespace kv
