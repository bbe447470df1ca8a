// Length nesting of generated shop jobs (5-200 distinct lengths, quantities
// 1-50, standard stocks of 20 to 60 feet, kerf 0 or 1/8") at intensities 1,
// 3 and 10, on the clock as a shop runs it. Per instance it reports the
// stocks used, the waste, the gap to the material lower bound (total nest
// length over total stock length), the gap to the cutting-stock bound (the
// linear relaxation over every stock length the shop may use, and over the
// stocks up to the preferred longest stock alone) and the seconds taken.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "../tests/nesting/shop_job_generator.h"
#include "cutting_stock_bound.h"
#include "nesting/length_nesting.h"

namespace {

struct Figures {
  int pieces = 0;
  int stocks = 0;
  double stockLength = 0, nestLength = 0;
};

Figures Measure(const kv::TLengthNestingJob& job, const kv::TLengthNestingOutcome& outcome) {
  Figures f;
  std::map<int, const kv::TMaterialItem*> items;
  for (const auto& line : job.SortedLines[1]) {
    items[line.ItemNumber] = &line.Item;
    f.pieces += line.Item.Quantity;
  }
  for (const auto& type : outcome.Result.Types) {
    for (const auto& group : type.Groups) {
      for (const auto& p : group.Patterns) {
        ++f.stocks;
        f.stockLength += group.StockLengths[static_cast<std::size_t>(p.StockIndex - 1)];
        for (int item : p.ItemNumbers)
          f.nestLength += items[item]->ItemLength +
                          (items[item]->Remarks.empty() ? 0 : 2 * job.Values.MillingClearance[1]);
      }
    }
  }
  return f;
}

struct Bounds {
  double all = 0, preferred = 0;
};

// Bounds for the job's one group, computed outside the timed run.
Bounds CuttingStockBounds(const kv::TLengthNestingJob& job) {
  const auto& values = job.Values;
  std::map<int, int> counts;
  for (const auto& line : job.SortedLines[1])
    counts[line.Item.ItemLength + (line.Item.Remarks.empty() ? 0 : 2 * values.MillingClearance[1])] +=
        line.Item.Quantity;
  std::vector<kv::bench::TBoundPiece> pieces;
  for (const auto& [length, quantity] : counts) pieces.push_back({length, quantity});
  std::vector<int> all, preferred;
  for (int length : values.StockLengths[1]) {
    if (length <= 0 || length > values.AbsoluteLongestStock) continue;
    all.push_back(length);
    if (length <= values.PreferredLongestStock) preferred.push_back(length);
  }
  Bounds b;
  b.all =
      kv::bench::CuttingStockLowerBound(pieces, all, values.CutWidth[1], values.SafetyBuffer[1]).LowerBound;
  b.preferred =
      kv::bench::CuttingStockLowerBound(pieces, preferred, values.CutWidth[1], values.SafetyBuffer[1])
          .LowerBound;
  return b;
}

void BM_LengthNesting(benchmark::State& state) {
  const int distinct = static_cast<int>(state.range(0));
  const int intensity = static_cast<int>(state.range(1));
  const auto seed = static_cast<std::uint32_t>(state.range(2));
  kv::test::TShopJobShape shape;
  shape.distinctLengths = distinct;
  shape.maxQuantity = 50;
  shape.intensity = intensity;
  const kv::TLengthNestingJob job = kv::test::GenerateShopJob(seed, shape);
  kv::TLengthNestingOutcome outcome;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    outcome = kv::NestJobLengths(job, {});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const Figures f = Measure(job, outcome);
  const double waste = f.stockLength > 0 ? 100.0 * (1.0 - f.nestLength / f.stockLength) : 0.0;
  state.counters["pieces"] = f.pieces;
  state.counters["stocks"] = f.stocks;
  state.counters["waste_pct"] = waste;
  // The material lower bound is the total nest length itself.
  const double gap = f.nestLength > 0 ? 100.0 * (f.stockLength - f.nestLength) / f.nestLength : 0.0;
  state.counters["gap_pct"] = gap;
  const Bounds bounds = CuttingStockBounds(job);
  auto gapTo = [&](double bound) { return bound > 0 ? 100.0 * (f.stockLength - bound) / bound : 0.0; };
  state.counters["lp_gap_pct"] = gapTo(bounds.all);
  state.counters["lp_pref_gap_pct"] = gapTo(bounds.preferred);
  state.counters["s_per_1000"] = f.pieces > 0 ? seconds * 1000.0 / f.pieces : 0;
  std::fflush(stdout);
  // lp_gap: to the relaxation over every usable stock; lp_pref_gap: over the
  // stocks up to the preferred longest stock only (0 when no such stock fits).
  std::printf(
      "distinct=%d intensity=%d seed=%u pieces=%d stocks=%d waste=%.2f%% gap=%.2f%% lp_gap=%.2f%% "
      "lp_pref_gap=%.2f%% seconds=%.3f\n",
      distinct, intensity, seed, f.pieces, f.stocks, waste, gap, gapTo(bounds.all), gapTo(bounds.preferred),
      seconds);
  std::fflush(stdout);
}

void Instances(benchmark::internal::Benchmark* b) {
  for (int intensity : {1, 3, 10})
    for (int distinct : {5, 20, 50, 100, 200})
      for (int seed : {1, 2}) b->Args({distinct, intensity, seed});
}

BENCHMARK(BM_LengthNesting)->Apply(Instances)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
