/*
 * Builds a length-nesting job from a seed and a shape; the same two repeat the same draws and so
 * the same job. Stocks and clearances are drawn first, then the lines of each group and, if asked
 * for, its inventory. The draws share one generator, so adding or moving one changes the values
 * drawn after it.
 */
#pragma once
// Generated shop jobs for the length nesting: one or more W-shape groups of
// whole-inch or sixteenth lengths, standard stocks from 20 to 60 feet, kerf 0
// or 1/8", some milled ends, and optionally a limited in-house inventory.
// Shared by the validity test and the benchmark.
#include <algorithm>
#include <random>
#include <vector>

#include "nesting/length_nesting.h"

namespace kv::test {

struct TShopJobShape {
  // The number of lines per group; two draws can give the same length.
  int distinctLengths = 20;
  int maxQuantity = 10;
  int groups = 1;
  bool inventory = false;  // a limited in-house inventory, then standard lengths
  int intensity = 3;
};

inline TLengthNestingJob GenerateShopJob(std::uint32_t seed, const TShopJobShape& shape) {
  std::mt19937 random(seed);
  // Gives 0 to n - 1, so n must be at least 1, and with it maxQuantity.
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TLengthNestingJob job;
  auto& values = job.Values;
  values.AbsoluteLongestStock = 60 * 192;
  values.PreferredLongestStock = 40 * 192;
  const int feet[] = {20, 25, 30, 35, 40, 45, 50, 60};
  std::vector<int> stockFeet;
  for (int f : feet)
    if (below(3) != 0) stockFeet.push_back(f);
  if (stockFeet.empty()) stockFeet.push_back(40);
  // Feet become sixteenths of an inch, 192 to the foot.
  for (std::size_t i = 0; i < stockFeet.size() && i < 9; ++i) values.StockLengths[1][i] = stockFeet[i] * 192;
  values.PreferredStock[1] = stockFeet[stockFeet.size() / 2] * 192;
  values.CutWidth[1] = below(2) == 0 ? 0 : 2;
  values.MillingClearance[1] = 4;
  values.SquaringClearance[1] = 2;
  values.SafetyBuffer[1] = below(2) == 0 ? 0 : 8;
  job.Options.IntensityLevel = shape.intensity;
  // The stocks were added in ascending order, so the last is the longest. With a 60-foot stock the
  // cap is 40 * 192 - 16 = 7664, an inch under 40 feet.
  const int longestPiece = std::min(40, stockFeet.back()) * 192 - 16;

  int itemNumber = 0;
  for (int g = 0; g < shape.groups; ++g) {
    const bool wholeInches = below(2) == 0;
    for (int d = 0; d < shape.distinctLengths; ++d) {
      TNestLine line;
      line.ItemNumber = ++itemNumber;
      line.Item.MaterialType = 1;
      line.Item.Desc1 = 100 + g;
      line.Item.Desc2 = 22;
      line.Item.Grade = 50;
      int length = 192 + below(longestPiece - 192);
      // Rounds down to the inch, 1000 to 992; one foot, 192, is a multiple of 16, so no piece gets
      // shorter than that.
      if (wholeInches) length -= length % 16;
      line.Item.ItemLength = length;
      line.Item.Quantity = 1 + below(shape.maxQuantity);
      if (below(10) == 0) line.Item.Remarks = "MILL 2 ENDS";
      job.SortedLines[1].push_back(line);
    }
    if (shape.inventory) {
      for (int s = 0; s < 4; ++s) {
        TMaterialItem stock;
        stock.MaterialType = 1;
        stock.Desc1 = 100 + g;
        stock.Desc2 = 22;
        stock.Grade = 50;
        stock.ItemLength = (10 + below(40)) * 192;
        stock.Quantity = 1 + below(4);
        job.InHouseStocks[1].push_back(stock);
      }
    }
  }
  job.Options.InventorySource = shape.inventory ? TInventorySource::InHouseInventoryThenStandardStocks
                                                : TInventorySource::StandardStocks;
  return job;
}

}  // namespace kv::test
