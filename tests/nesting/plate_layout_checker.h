/*
 * Walks a finished nesting result by plate type, group and layout, and compares it with figures
 * worked out here from the job's lines and stock plates. Each group's matching stock and its
 * shearing are found first, because the kerf, quantity and cutting checks on its layouts depend on
 * them. Placed and unplaced rows add to one tally per item, which is settled once all groups of
 * the type are read. Mismatches are reported as non-fatal test failures, so the totals come back
 * either way and callers can look at both.
 */
#pragma once
// An independent check of a plate-nesting result against the job's lines and
// stock plates: every piece inside its sheet, no two pieces closer than the
// kerf, turned only where the sheet allows it, every piece of every item
// accounted for exactly once, no stock sheet used more often than it is on
// hand, and the sheets of a sheared group separable by guillotine cuts of
// the kerf's width (guillotine_cut_check.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "guillotine_cut_check.h"
#include "nesting/plate_nesting_files.h"
#include "nesting/plate_nesting_items.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"
#include "store/metric_values.h"

namespace kv::test {

// Totals for a whole result. Sheets, areas and placed pieces count a layout once per repeat, while
// shearedLayouts counts it once however often it repeats. Sheet area less piece area is the waste.
struct CheckSummary {
  long long sheets = 0;
  long long sheetArea = 0;
  long long pieceArea = 0;
  long long piecesPlaced = 0;
  long long piecesUnplaced = 0;
  int shearedLayouts = 0;
};

inline CheckSummary CheckPlateNestingResult(const PlateNestingResult& result, const PlateNestingJobLines& job,
                                            const TPlateNestingValues& values,
                                            const TShearingThresholds& thresholds) {
  CheckSummary summary;
  for (int t = 0; t < kPlateTypeCount; ++t) {
    const int type = kFirstPlateType + t;
    const auto& lines = job.Lines[t];
    EXPECT_EQ(result.TypesPresent[t], job.TypesPresent[t]) << "type " << type;
    // Item numbers start at 1, so slot 0 stays unused in both vectors. In groupOfItem, -1 means
    // the item has not been met yet.
    std::vector<long long> accounted(lines.size() + 1, 0);
    std::vector<int> groupOfItem(lines.size() + 1, -1);
    // Sizes are compared in sixteenths of an inch, so a metric job's are converted first. The item
    // number is used as an index unchecked, hence noteItem has to accept it before.
    auto width = [&](int item) {
      return job.Metric ? MillimetersToSixteenths(lines[item - 1].Desc2) : lines[item - 1].Desc2;
    };
    auto length = [&](int item) {
      return job.Metric ? MillimetersToSixteenths(lines[item - 1].ItemLength) : lines[item - 1].ItemLength;
    };
    for (std::size_t g = 0; g < result.Groups[t].size(); ++g) {
      const PlateResultGroup& group = result.Groups[t][g];
      auto noteItem = [&](int item) {
        if (item < 1 || item > static_cast<int>(lines.size())) {
          ADD_FAILURE() << "item " << item << " of type " << type << " does not exist";
          return false;
        }
        // The first sighting ties the item to this group; a later one from another group fails.
        if (groupOfItem[item] == -1) groupOfItem[item] = static_cast<int>(g);
        EXPECT_EQ(groupOfItem[item], static_cast<int>(g)) << "item " << item << " in two groups";
        return true;
      };
      // The stock sheets the group may use, found here from the list itself.
      int firstItem = 0;
      // One item stands for the whole group when its stock is looked up. A group with nothing
      // placed falls back on its leftover rows; if those are empty too, no stock is matched and
      // the group counts as not sheared.
      for (const auto& l : group.Layouts)
        if (!l.Pieces.empty()) firstItem = l.Pieces[0].ItemNumber;
      if (firstItem == 0 && !group.Unnested.empty()) firstItem = group.Unnested[0].ItemNumber;
      if (firstItem == 0 && !group.NonNestable.empty()) firstItem = group.NonNestable[0].ItemNumber;
      std::vector<const StockPlateRecord*> matching;
      bool sheared = false;
      if (firstItem >= 1 && firstItem <= static_cast<int>(lines.size())) {
        const TMaterialItem& key = lines[firstItem - 1];
        // Bar grating is matched on its third dimension with camber held at 0, other types on
        // camber with the third dimension held at 0. List order is kept, since stocks are compared
        // by position below, and matching ends at 75 plates.
        for (const StockPlateRecord& p : values.Plates)
          if (p.mattype == type && p.descrip1 == key.Desc1 && p.grade == key.Grade &&
              p.grade_prefix == key.GradePrefix && p.grade_suffix == key.GradeSuffix &&
              p.descrip3 == (type == kTypeBarGrating ? key.Desc3 : 0) &&
              p.camber == (type == kTypeBarGrating ? 0 : key.Camber) && matching.size() < 75)
            matching.push_back(&p);
        sheared = PlateIsShearable(type, key.Desc1, key.Grade, thresholds);
        EXPECT_EQ(group.Stocks.size(), matching.size()) << "type " << type << " group " << g;
        // The smaller size bounds the loop because a differing count, reported above, does not
        // stop the check.
        for (std::size_t s = 0; s < std::min(group.Stocks.size(), matching.size()); ++s) {
          EXPECT_EQ(group.Stocks[s].Width, matching[s]->descrip2);
          EXPECT_EQ(group.Stocks[s].Length, matching[s]->length);
          EXPECT_EQ(group.Stocks[s].Flip, matching[s]->flip_indicator);
          const bool zero = sheared && ZeroKerfWhenShearing(type, key.Grade, thresholds);
          EXPECT_EQ(group.Stocks[s].Kerf, zero ? 0 : matching[s]->cut_or_kerf);
        }
      }
      std::map<int, long long> sheetsUsed;
      for (const PlateResultLayout& layout : group.Layouts) {
        EXPECT_GE(layout.Repeats, 1);
        if (layout.StockIndex < 1 || layout.StockIndex > static_cast<int>(group.Stocks.size())) {
          ADD_FAILURE() << "stock index " << layout.StockIndex;
          // The index would reach outside Stocks, so the layout is skipped; its pieces then also
          // go missing from the tally.
          continue;
        }
        const PlateResultStock& stock = group.Stocks[layout.StockIndex - 1];
        // Several layouts may draw on one stock, so use is summed here and held against the
        // quantity after the last layout.
        sheetsUsed[layout.StockIndex] += layout.Repeats;
        summary.sheets += layout.Repeats;
        summary.sheetArea += static_cast<long long>(layout.Repeats) * stock.Width * stock.Length;
        std::vector<CheckedRect> rects;
        for (const PlateResultPiece& piece : layout.Pieces) {
          if (!noteItem(piece.ItemNumber)) continue;
          const int w = width(piece.ItemNumber), l = length(piece.ItemNumber);
          if (piece.Rotated) {
            EXPECT_TRUE(stock.Flip) << "turned on a sheet that allows no turning";
            EXPECT_NE(w, l) << "a square piece counted as turned";
          }
          // Turning swaps the sides: a 100 x 300 piece takes 300 across and 100 along.
          const int across = piece.Rotated ? l : w, along = piece.Rotated ? w : l;
          EXPECT_GE(piece.X, 1);
          EXPECT_GE(piece.Y, 1);
          // Positions start at 1, so a piece 100 wide at X 669 ends on 768 and just fits a sheet
          // that wide.
          EXPECT_LE(piece.X + across - 1, stock.Width) << "outside the sheet";
          EXPECT_LE(piece.Y + along - 1, stock.Length) << "outside the sheet";
          // Stored from 0 with the end exclusive, so gaps are plain differences: 100 wide at X 1
          // spans 0 to 100, and a neighbour at X 103 starts at 102, a gap of 2.
          rects.push_back({piece.X - 1LL, piece.Y - 1LL, piece.X - 1LL + across, piece.Y - 1LL + along});
          accounted[piece.ItemNumber] += layout.Repeats;
          summary.pieceArea += static_cast<long long>(layout.Repeats) * w * l;
          summary.piecesPlaced += layout.Repeats;
        }
        for (std::size_t a = 0; a < rects.size(); ++a)
          for (std::size_t b = a + 1; b < rects.size(); ++b) {
            const CheckedRect &p = rects[a], &q = rects[b];
            // Whichever piece comes first, the larger difference is the gap; it is negative when
            // the two overlap in that direction. Being a kerf apart in one direction is enough.
            const long long gapX = std::max(q.x0 - p.x1, p.x0 - q.x1);
            const long long gapY = std::max(q.y0 - p.y1, p.y0 - q.y1);
            EXPECT_TRUE(gapX >= stock.Kerf || gapY >= stock.Kerf)
                << "pieces " << a << " and " << b << " closer than the kerf " << stock.Kerf << " (gaps "
                << gapX << ", " << gapY << ")";
            EXPECT_TRUE(gapX >= 0 || gapY >= 0) << "pieces overlap";
          }
        if (sheared) {
          ++summary.shearedLayouts;
          EXPECT_TRUE(GuillotineSeparable(rects, stock.Kerf))
              << "a sheared sheet that a shear cannot cut (kerf " << stock.Kerf << ")";
        }
      }
      for (const auto& [index, used] : sheetsUsed) {
        // Stocks may be longer than the list matched here, so the index is tested again.
        if (index <= static_cast<int>(matching.size())) {
          EXPECT_LE(used, matching[index - 1]->quantity) << "more sheets than on hand";
        }
      }
      for (const PlateResultRow& row : group.Unnested) {
        if (!noteItem(row.ItemNumber)) continue;
        EXPECT_EQ(row.Reason, kUnnestedNoStockLeft);
        accounted[row.ItemNumber] += row.Quantity;
        summary.piecesUnplaced += row.Quantity;
      }
      for (const PlateResultRow& row : group.NonNestable) {
        if (!noteItem(row.ItemNumber)) continue;
        accounted[row.ItemNumber] += row.Quantity;
        const int w = width(row.ItemNumber), l = length(row.ItemNumber);
        if (row.Reason == kNonNestableUnderOneInch) {
          EXPECT_TRUE(w < 16 || l < 16);
        } else {
          EXPECT_EQ(row.Reason, kNonNestableNoSheetHoldsIt);
          // The sheet must be too small for the piece as it lies and, where turning is allowed,
          // turned as well.
          for (const PlateResultStock& s : group.Stocks)
            EXPECT_FALSE((s.Width >= w && s.Length >= l) || (s.Flip && s.Width >= l && s.Length >= w))
                << "item " << row.ItemNumber << " called too large for a sheet that holds it";
        }
        summary.piecesUnplaced += row.Quantity;
      }
    }
    // Placed and leftover pieces must add up to the ordered quantity: of 4 pieces, one on a layout
    // repeated 3 times leaves 1 to be listed. A type not marked present must have none.
    for (std::size_t i = 1; i <= lines.size(); ++i)
      EXPECT_EQ(accounted[i], job.TypesPresent[t] ? lines[i - 1].Quantity : 0)
          << "type " << type << " item " << i << " pieces not accounted for once";
  }
  return summary;
}

}  // namespace kv::test
