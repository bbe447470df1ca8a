// Rendering material lines to text, as the list view and the reports do for
// a whole job (at most 50,000 lines).
#include <benchmark/benchmark.h>

#include <vector>

#include "dimensions/material_line_rendering.h"
#include "dimensions/material_list_rows.h"
#include "store/material_item.h"

namespace {

// Times three ways of turning the same generated job into text: the whole line in the report
// layout, the whole line in the screen layout, and the cells of a list view row. Each case builds
// the job and its price units before the timed loop, so an iteration is one pass over all the
// lines and nothing else. The cases share no state, so they can run in any order or alone.
constexpr int kJobLines = 50000;

// A job of every material type, with sizes and lengths that vary.
std::vector<kv::TMaterialItem> MixedJob() {
  struct Size {
    int type, desc1, desc2, desc3;
  } sizes[] = {
      {kv::kTypeW, 1400, 220, 0},
      {kv::kTypeS, 2400, 12100, 0},
      {kv::kTypeM, 1250, 1190, 0},
      {kv::kTypeHP, 1800, 13500, 0},
      {kv::kTypeWT, 700, 115, 0},
      {kv::kTypeST, 300, 862, 0},
      {kv::kTypeMT, 600, 590, 0},
      {kv::kTypeC, 1500, 5000, 0},
      {kv::kTypeMC, 1800, 4270, 0},
      {kv::kTypePlate, 219, 768, 0},
      {kv::kTypeCheckeredPlate, 4, 576, 0},
      {kv::kTypeBarGrating, 3203, 584, 5},
      {kv::kTypeBar, 64, 8, 0},
      {kv::kTypeAngle, 64, 48, 6},
      {kv::kTypeTube, 64, 64, 4},
      {kv::kTypeRectHSS, 96, 64, 8},
      {kv::kTypeRoundTube, 1605, 20, 0},
      {kv::kTypeRoundHSS, 2360, 425, 0},
      {kv::kTypePipe, 40, 2, 0},
      {kv::kTypeRod, 12, 0, 0},
      {kv::kTypeRebar, 8, 0, 0},
      {kv::kTypeBolt, 12, 0, 0},
      {kv::kTypeMiscItem, 100, 100, 0},
      {kv::kTypeMainMember, 100, 100, 0},
  };
  std::vector<kv::TMaterialItem> job;
  job.reserve(kJobLines);
  for (int i = 0; i < kJobLines; ++i) {
    const Size& s = sizes[i % std::size(sizes)];
    kv::TMaterialItem m;
    m.MaterialType = s.type;
    m.PieceMark = "B" + std::to_string(1000 + i % 5000);
    m.Quantity = 1 + i % 40;
    m.Desc1 = s.desc1;
    m.Desc2 = s.desc2;
    m.Desc3 = s.desc3;
    m.ItemLength = 192 + (i * 37) % 9000;
    m.GradePrefix = 'A';
    // As 24 is a multiple of 3, a type keeps one grade throughout: W, at index 0, is always
    // 572-50, and S, at index 1, always 36.
    m.Grade = i % 3 ? 36 : 572;
    m.GradeSuffix = i % 3 ? "" : "-50";
    // From kTypeMiscItem on, this field carries a price unit instead of a camber, so a running
    // number would not do there.
    m.Camber = s.type >= kv::kTypeMiscItem ? kv::puEach : i % 20;
    m.MillMark = "MM" + std::to_string(i % 100);
    m.Remarks = s.type == kv::kTypeMiscItem ? "ANCHOR PLATE ASSEMBLY   001250" : "SHOP REMARK";
    m.Sequence = std::to_string(1 + i % 9);
    m.WholePrice = i % 500;
    m.DecimalPrice = i % 100;
    m.WholeShop = i % 10;
    m.DecimalShop = i % 100;
    job.push_back(m);
  }
  return job;
}

kv::TPriceUnitArray Units() {
  kv::TPriceUnitArray units;
  units.fill(kv::puCWT);
  return units;
}

void RenderJob(benchmark::State& state, bool reportLayout) {
  const std::vector<kv::TMaterialItem> job = MixedJob();
  const kv::TPriceUnitArray units = Units();
  kv::TLineLayout layout;
  layout.Report = reportLayout;
  layout.PriceUnits = units;
  for (auto _ : state) {
    int row = 0;
    for (const kv::TMaterialItem& m : job) {
      // Keeps the number to two digits: row 99 gives 99, row 100 gives 0. The count restarts with
      // each pass, so every iteration renders the same text.
      layout.RowNumber = ++row % 100;
      kv::TRenderedItemLine line = kv::RenderMaterialItemLine(m, layout);
      // Nothing reads the line, so without this the compiler could drop the work being measured.
      benchmark::DoNotOptimize(line);
    }
  }
  state.SetItemsProcessed(state.iterations() * job.size());
  // The benchmark library multiplies this by the iterations and divides by the time: 10 passes in
  // 2 seconds show 250,000 lines per second.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(job.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderFiftyThousandLinesReport(benchmark::State& state) { RenderJob(state, true); }
void BM_RenderFiftyThousandLinesScreen(benchmark::State& state) { RenderJob(state, false); }

// The list view's rows: the rendered line cut into cells.
void BM_FillFiftyThousandListRows(benchmark::State& state) {
  const std::vector<kv::TMaterialItem> job = MixedJob();
  const kv::TPriceUnitArray units = Units();
  // One row is refilled for every line, so its construction stays out of the timing.
  kv::ListViewRowTexts row;
  for (auto _ : state) {
    int number = 0;
    for (const kv::TMaterialItem& m : job) {
      kv::FillMaterialItemListViewRow(row, false, false, ++number, units, m, true);
      benchmark::DoNotOptimize(row);
    }
  }
  state.SetItemsProcessed(state.iterations() * job.size());
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(job.size()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// One iteration is 50,000 lines, so 5 ms here means 100 ns a line.
BENCHMARK(BM_RenderFiftyThousandLinesReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFiftyThousandLinesScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFiftyThousandListRows)->Unit(benchmark::kMillisecond);
