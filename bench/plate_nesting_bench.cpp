// Plate nesting of generated plate lists: parts 4" to 48", 8 part sizes with
// 1 to 50 pieces each, on sheets of 4 x 8, 5 x 10 or 8 x 20 ft, kerf 0 or
// 1/8", turning on or off, at intensities 1 and 3 with a fixed work budget
// (so the layouts are the same on every machine; the time is this machine's).
// Counters: sheets used, the area lower bound on sheets, utilisation (piece
// area over the area of the sheets used) and pieces left unplaced.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "nesting/plate_nesting_engine.h"
#include "nesting/plate_nesting_files.h"

namespace {

constexpr int kFoot = 192;
constexpr int kInch = 16;
constexpr std::int64_t kStepsPerBudgetSecond = 200;

struct Instance {
  kv::PlateNestingJobLines job;
  kv::TPlateNestingValues values;
  std::int64_t pieceArea = 0;
  std::int64_t sheetArea = 0;
};

Instance Generate(unsigned seed, int sheetWidth, int sheetLength, int kerf, bool flip) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Instance instance;
  instance.job.TypesPresent[0] = true;
  for (int i = 0; i < 8; ++i) {
    kv::TMaterialItem line;
    line.MaterialType = kv::kTypePlate;
    line.Desc1 = 8;
    line.Grade = 36;
    line.Desc2 = pick(4, 48) * kInch;
    line.ItemLength = pick(4, 48) * kInch;
    line.Quantity = pick(1, 50);
    instance.pieceArea += static_cast<std::int64_t>(line.Quantity) * line.Desc2 * line.ItemLength;
    instance.job.Lines[0].push_back(line);
  }
  kv::StockPlateRecord sheet;
  sheet.mattype = kv::kTypePlate;
  sheet.quantity = 999;
  sheet.descrip1 = 8;
  sheet.grade = 36;
  sheet.descrip2 = sheetWidth;
  sheet.length = sheetLength;
  sheet.cut_or_kerf = kerf;
  sheet.flip_indicator = flip;
  instance.values.Plates = {sheet};
  instance.values.AbsoluteLongestStock = 40 * kFoot;
  instance.values.PreferredLongestStock = 20 * kFoot;
  instance.sheetArea = static_cast<std::int64_t>(sheetWidth) * sheetLength;
  return instance;
}

void NestPlates(benchmark::State& state, Instance instance, int intensity) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kv_plate_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string f = folder.string();
  const kv::PlateNestingFileNames files{f + "/Plates_0001.Nst", f + "/b_Plate-_0001.Wip", f + "/b_Plate-_0001.Bst",
                                        f + "/b_Plate-_0001.Non"};
  kv::TShearingThresholds nothingSheared;
  for (auto& family : nothingSheared.Families) family = {-1, -1, true};
  kv::NestingRunControl control;
  control.WorkStepsPerSecond = kStepsPerBudgetSecond;
  kv::PlateNestingOutcome outcome;
  for (auto _ : state)
    outcome = kv::PlateNesting(instance.job, instance.values, nothingSheared, intensity, files, control);
  const kv::PlateNestingResult result = kv::ReadPlateNestingResult(files.Result);
  std::int64_t sheets = 0, unplaced = 0;
  for (const auto& group : result.Groups[0]) {
    for (const auto& layout : group.Layouts) sheets += layout.Repeats;
    for (const auto& row : group.Unnested) unplaced += row.Quantity;
    for (const auto& row : group.NonNestable) unplaced += row.Quantity;
  }
  state.counters["sheets"] = static_cast<double>(sheets);
  state.counters["lower_bound"] =
      static_cast<double>((instance.pieceArea + instance.sheetArea - 1) / instance.sheetArea);
  state.counters["utilisation_pct"] =
      sheets > 0 ? 100.0 * static_cast<double>(instance.pieceArea) / static_cast<double>(sheets * instance.sheetArea)
                 : 0;
  state.counters["unplaced"] = static_cast<double>(unplaced);
  state.counters["steps"] = static_cast<double>(outcome.SearchSteps);
  std::filesystem::remove_all(folder);
}

const bool registered = [] {
  const struct {
    const char* name;
    int width, length;
  } sheets[] = {{"4x8", 4 * kFoot, 8 * kFoot}, {"5x10", 5 * kFoot, 10 * kFoot}, {"8x20", 8 * kFoot, 20 * kFoot}};
  unsigned seed = 1;
  for (const auto& sheet : sheets)
    for (int kerf : {0, 2})
      for (bool flip : {false, true}) {
        const Instance instance = Generate(seed++, sheet.width, sheet.length, kerf, flip);
        for (int intensity : {1, 3}) {
          const std::string name = std::string("PlateNesting/") + sheet.name + "/kerf" + std::to_string(kerf) +
                                   (flip ? "/turning" : "/upright") + "/intensity" + std::to_string(intensity);
          benchmark::RegisterBenchmark(name.c_str(), NestPlates, instance, intensity)
              ->Iterations(1)
              ->Unit(benchmark::kSecond);
        }
      }
  return true;
}();

}  // namespace
