// The estimating summaries of a 50,000-line job: every line weighed, its
// area and cost at its price unit totalled by type and by sequence, then the
// job's table with the extended summary and one table per sequence written
// to a print file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "reports/estimating_summary.h"
#include "reports/print_writers.h"

namespace {

// Times collecting the summary figures of a generated job and printing them to a temporary file.
// MixedLines repeats a table of sample lines made by Line, which gives them all the same quantity,
// prices and labor values, and spreads them over sequences. Lines, pricing and page settings are
// prepared once, before the loop. Each iteration then collects the figures anew, prints the
// sequence tables first and the job's table last, and closes the file.
kv::TMaterialItem Line(int type, int desc1, int desc2, int desc3, int length, int grade) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.Desc1 = desc1;
  item.Desc2 = desc2;
  item.Desc3 = desc3;
  item.ItemLength = length;
  item.Grade = grade;
  item.Quantity = 2;
  item.WholePrice = 1;
  item.DecimalPrice = 25;
  item.WholeShop = 1;
  item.DecimalShop = 50;
  item.DecimalField = 25;
  return item;
}

std::vector<kv::TMaterialItem> MixedLines(int count) {
  const kv::TMaterialItem kinds[] = {
      Line(kv::kTypeW, 1400, 220, 0, 4608, 992),
      Line(kv::kTypeW, 800, 100, 0, 3840, 992),
      Line(kv::kTypeWT, 2200, 990, 0, 1920, 36),
      Line(kv::kTypeS, 2400, 12100, 0, 2400, 36),
      Line(kv::kTypeC, 1500, 5000, 0, 2880, 36),
      Line(kv::kTypeHP, 1800, 13500, 0, 7680, 50),
      Line(kv::kTypePlate, 8, 192, 0, 480, 36),
      Line(kv::kTypePlate, 219, 384, 0, 960, 36),
      Line(kv::kTypeCheckeredPlate, 4, 384, 0, 960, 36),
      Line(kv::kTypeBarGrating, 1603, 576, 5, 1920, 36),
      Line(kv::kTypeBar, 32, 4, 0, 384, 36),
      Line(kv::kTypeAngle, 96, 64, 4, 1152, 36),
      Line(kv::kTypeAngle, 64, 64, 8, 1152, 6061),
      Line(kv::kTypeTube, 64, 64, 4, 3840, 500),
      Line(kv::kTypeRoundHSS, 3455, 675, 0, 3840, 500),
      Line(kv::kTypePipe, 32, 1, 0, 4032, 53),
      Line(kv::kTypeRebar, 8, 0, 0, 3840, 615),
      Line(kv::kTypeBolt, 12, 0, 0, 32, 325),
      Line(kv::kTypeMiscItem, 100, 100, 0, 0, 0),
  };
  std::vector<kv::TMaterialItem> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    kv::TMaterialItem item = kinds[static_cast<std::size_t>(i) % std::size(kinds)];
    item.Sequence = std::to_string(1 + i / 1000);  // 50 sequences
    lines.push_back(item);
  }
  return lines;
}

void BM_EstimatingSummariesOfAFullJob(benchmark::State& state) {
  const std::vector<kv::TMaterialItem> lines = MixedLines(50000);
  kv::TEstimatingSummaryPricing pricing;
  // The fill has to come before the two exceptions, or it would overwrite them. Checkered plate
  // keeps the pound unit; only kTypePlate changes to square feet.
  pricing.PriceUnits.fill(kv::puLb);
  pricing.PriceUnits[kv::kTypePlate] = kv::puSqFt;
  pricing.PriceUnits[kv::kTypeBolt] = kv::puEach;
  kv::TPrintoutInfo info;
  info.LinesPerPage = 60;
  info.DecimalPlaces = 2;
  info.WantExtraSummaryInfo = true;
  kv::extended_estimating_record values = kv::DefaultExtendedEstimatingValues();
  values.coats = 1;
  values.coat_info[0] = {400, 25, 10, 250, "PRIMER"};
  values.shop_labor_cost = 45;
  const kv::TReportHeadingTexts texts;
  const std::string path =
      (std::filesystem::temp_directory_path() / "kv_estimating_summary_bench.prn").string();
  for (auto _ : state) {
    kv::TPrintFile f;
    f.Create(path);
    // Starts at 0 in each iteration, along with a newly created file, so no run continues the page
    // of the one before.
    int pageRow = 0;
    kv::TReportPage out(f, {pageRow, info, texts, kv::rtEstimatingList});
    kv::TEstimatingSummaryFigures figures = kv::CollectEstimatingSummaryFigures(lines, pricing, true);
    for (auto& [sequence, totals] : figures.Sequences)
      kv::PrintEstimatingSummary(out, true, sequence, totals, false, true, values);
    kv::PrintEstimatingSummary(out, false, "    ", figures.Job, false, true, values);
    // Closing inside the loop makes finishing the file part of the measured time.
    f.Close();
  }
  std::filesystem::remove(path);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EstimatingSummariesOfAFullJob)->Unit(benchmark::kMillisecond);

}  // namespace
