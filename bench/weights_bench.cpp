// Weight and painted area of a job's worth of mixed material lines, as a
// report or an estimate totals them.
#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#include "dimensions/weight_dispatch.h"
#include "store/material_item.h"

namespace {

// Every line gets a quantity of 2, and fields not set here keep the defaults of TMaterialItem.
kv::TMaterialItem Line(int type, int desc1, int desc2, int desc3, int length, int grade) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.Desc1 = desc1;
  item.Desc2 = desc2;
  item.Desc3 = desc3;
  item.ItemLength = length;
  item.Grade = grade;
  item.Quantity = 2;
  return item;
}

std::vector<kv::TMaterialItem> MixedLines(int count) {
  const kv::TMaterialItem kinds[] = {
      Line(kv::kTypeW, 1400, 220, 0, 4608, 992),
      Line(kv::kTypeW, 800, 100, 0, 3840, 992),
      Line(kv::kTypeWT, 2200, 990, 0, 1920, 36),
      Line(kv::kTypeS, 2400, 12100, 0, 2400, 36),
      Line(kv::kTypeST, 250, 737, 0, 960, 36),
      Line(kv::kTypeC, 1500, 5000, 0, 2880, 36),
      Line(kv::kTypeMC, 1800, 4270, 0, 2880, 36),
      Line(kv::kTypeHP, 1800, 13500, 0, 7680, 50),
      Line(kv::kTypePlate, 8, 192, 0, 480, 36),
      Line(kv::kTypePlate, 219, 384, 0, 960, 36),
      Line(kv::kTypeCheckeredPlate, 4, 384, 0, 960, 36),
      Line(kv::kTypeBarGrating, 1603, 576, 5, 1920, 36),
      Line(kv::kTypeBar, 32, 4, 0, 384, 36),
      Line(kv::kTypeAngle, 96, 64, 4, 1152, 36),
      Line(kv::kTypeAngle, 64, 64, 8, 1152, 6061),
      Line(kv::kTypeTube, 64, 64, 4, 3840, 500),
      Line(kv::kTypeRectHSS, 128, 64, 2, 3840, 500),
      Line(kv::kTypeRoundTube, 1960, 245, 0, 2304, 1020),
      Line(kv::kTypeRoundHSS, 3455, 675, 0, 3840, 500),
      Line(kv::kTypePipe, 32, 1, 0, 4032, 53),
      Line(kv::kTypeRod, 16, 0, 0, 2304, 36),
      Line(kv::kTypeRebar, 8, 0, 0, 3840, 615),
      Line(kv::kTypeBolt, 12, 0, 0, 32, 325),
      Line(kv::kTypeMiscItem, 100, 100, 0, 0, 0),
  };
  std::vector<kv::TMaterialItem> lines;
  lines.reserve(count);
  // Goes round the 24 kinds, so the type changes at nearly every line instead of coming in long
  // runs. 50,000 lines are 2,083 rounds and 8 more, which gives the first eight kinds one line
  // more than the rest.
  for (int i = 0; i < count; ++i) lines.push_back(kinds[i % std::size(kinds)]);
  return lines;
}

void BM_WeightAndAreaOfMixedLines(benchmark::State& state) {
  const std::vector<kv::TMaterialItem> lines = MixedLines(50000);
  for (auto _ : state) {
    // Both totals restart on each pass, so every pass does the same additions.
    double weight = 0.0;
    double area = 0.0;
    for (const kv::TMaterialItem& line : lines) {
      weight += kv::MaterialItemLineWeight(line, false);
      area += kv::MaterialItemLineArea(line, false);
    }
    // The totals are used nowhere else; without these two calls the compiler could drop the work
    // that leads to them.
    benchmark::DoNotOptimize(weight);
    benchmark::DoNotOptimize(area);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  // This flag multiplies the count by the iterations and divides by the time, which gives the same
  // figure as the items rate above: 50,000 lines in 5 ms would be 10 million a second.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WeightAndAreaOfMixedLines)->Unit(benchmark::kMillisecond);

}  // namespace
