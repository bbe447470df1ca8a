// Plate nesting of generated plate lists, series by series, each against a
// plain guillotine shelf packer (guillotine_shelf_packer.h) as the floor.
//
// Series: the mixed lists (parts 4" to 48", 8 sizes of 1 to 50 pieces, kerf
// 0 or 1/8", turning on or off) on unlimited 4 x 8, 5 x 10 or 8 x 20 ft
// sheets or on all three sizes, at intensities 1, 3 and 5; the same on a
// limited stock of the three sizes; sheared groups: long strips on three
// 8 x 20 ft sheets, the mixed lists sheared, sheared on limited stock, and
// parts of odd sizes on 5 x 24 ft sheets with a wide kerf (one list of them
// with five times the work budget).
// These run with a fixed work budget (the layouts are the same on every
// machine; the seconds are this machine's). Two more rows run on the clock:
// small parts with the clock sped up a thousandfold (the budget is then
// milliseconds), and an Abort during a long run.
//
// Counters per series: pieces unplaced by the engine and by the floor; sheets
// used by each and the area bound on sheets (piece area over the largest
// sheet, rounded up, per list); utilisation (placed piece area over the area
// of the sheets used) of the engine, of the floor and of a plan that met the
// area bound; search steps against the group budgets, and the worst run's
// share of its budget; sheared sheets that shear cuts cannot separate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "../tests/nesting/guillotine_cut_check.h"
#include "guillotine_shelf_packer.h"
#include "nesting/plate_nesting_engine.h"
#include "nesting/plate_nesting_files.h"
#include "shared/clock.h"

namespace {

constexpr int kFoot = 192;
constexpr int kInch = 16;
constexpr std::int64_t kStepsPerBudgetSecond = 200;
constexpr int kThickness = 4;  // 1/4": sheared under the sheared thresholds below

struct SheetKind {
  int width, length;
};
constexpr SheetKind k4x8{4 * kFoot, 8 * kFoot}, k5x10{5 * kFoot, 10 * kFoot}, k8x20{8 * kFoot, 20 * kFoot};

struct Instance {
  kv::PlateNestingJobLines job;
  kv::TPlateNestingValues values;
  bool sheared = false;
  // The work budget of a series run.
  std::int64_t stepsPerBudgetSecond = kStepsPerBudgetSecond;
};

kv::TMaterialItem Line(int width, int length, int quantity) {
  kv::TMaterialItem line;
  line.MaterialType = kv::kTypePlate;
  line.Desc1 = kThickness;
  line.Grade = 36;
  line.Desc2 = width;
  line.ItemLength = length;
  line.Quantity = quantity;
  return line;
}

kv::StockPlateRecord Sheet(const SheetKind& kind, int quantity, bool flip, int kerf) {
  kv::StockPlateRecord sheet;
  sheet.mattype = kv::kTypePlate;
  sheet.quantity = quantity;
  sheet.descrip1 = kThickness;
  sheet.grade = 36;
  sheet.descrip2 = kind.width;
  sheet.length = kind.length;
  sheet.cut_or_kerf = kerf;
  sheet.flip_indicator = flip;
  return sheet;
}

std::int64_t PieceArea(const Instance& instance) {
  std::int64_t area = 0;
  for (const auto& line : instance.job.Lines[0])
    area += static_cast<std::int64_t>(line.Quantity) * line.Desc2 * line.ItemLength;
  return area;
}

Instance Start(bool sheared) {
  Instance instance;
  instance.job.TypesPresent[0] = true;
  instance.values.AbsoluteLongestStock = 40 * kFoot;
  instance.values.PreferredLongestStock = 20 * kFoot;
  instance.sheared = sheared;
  return instance;
}

// Parts 4" to 48", 8 sizes, 1 to 50 pieces each (the lists of earlier runs).
Instance MixedList(unsigned seed, const std::vector<SheetKind>& kinds, int kerf, bool flip, bool sheared) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Instance instance = Start(sheared);
  for (int i = 0; i < 8; ++i) {
    const int width = pick(4, 48) * kInch, length = pick(4, 48) * kInch;
    instance.job.Lines[0].push_back(Line(width, length, pick(1, 50)));
  }
  for (const SheetKind& kind : kinds) instance.values.Plates.push_back(Sheet(kind, 999, flip, kerf));
  return instance;
}

// Stock of each kind for about 45 % of the pieces' area: 35 % to spare.
void LimitStock(Instance& instance) {
  const std::int64_t area = PieceArea(instance);
  for (auto& sheet : instance.values.Plates) {
    const std::int64_t sheetArea = static_cast<std::int64_t>(sheet.descrip2) * sheet.length;
    sheet.quantity = static_cast<int>((area * 45 / 100 + sheetArea - 1) / sheetArea);
  }
}

// About 90 strips of ten sizes, 8" to 12" wide and 27" to 42" long, on three
// 8 x 20 ft sheets, turning allowed, no kerf: two sheets hold them.
Instance Strips(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Instance instance = Start(true);
  for (int i = 0; i < 10; ++i)
    instance.job.Lines[0].push_back(Line(pick(8, 12) * kInch, pick(27, 42) * kInch, pick(6, 12)));
  instance.values.Plates.push_back(Sheet(k8x20, 3, true, 0));
  return instance;
}

// The strips of the engine's test: 70 of them, two sheets' worth.
Instance TestStrips() {
  const int strips[][3] = {{8, 27, 7},  {8, 42, 6},  {9, 30, 8},  {9, 38, 7},  {10, 28, 7},
                           {10, 35, 6}, {11, 33, 7}, {11, 40, 7}, {12, 29, 8}, {12, 36, 7}};
  Instance instance = Start(true);
  for (const auto& s : strips) instance.job.Lines[0].push_back(Line(s[0] * kInch, s[1] * kInch, s[2]));
  instance.values.Plates.push_back(Sheet(k8x20, 3, true, 0));
  return instance;
}

// Parts of any sixteenth, 3" to 51" wide and 12" to 100" long, 5 to 10
// sizes of 1 to 7 pieces, sheared on unlimited 5 x 24 ft sheets with a
// kerf of 7/16", turning allowed: cut lines that miss by less than the kerf.
Instance OddSizes(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Instance instance = Start(true);
  const int lines = pick(5, 10);
  for (int i = 0; i < lines; ++i)
    instance.job.Lines[0].push_back(Line(pick(48, 816), pick(200, 1600), pick(1, 7)));
  instance.values.Plates.push_back(Sheet({5 * kFoot, 24 * kFoot}, 999, true, 7));
  return instance;
}

// A list that goes on one sheet with a larger budget, where pieces
// staggered by less than the kerf left no cut right across.
Instance OddSizesOnOneSheet() {
  const int pieces[][3] = {{234, 325, 5}, {197, 535, 7}, {211, 282, 4},  {52, 212, 6}, {139, 1049, 5},
                           {63, 647, 1},  {309, 791, 2}, {117, 1581, 3}, {815, 648, 1}};
  Instance instance = Start(true);
  for (const auto& p : pieces) instance.job.Lines[0].push_back(Line(p[0], p[1], p[2]));
  instance.values.Plates.push_back(Sheet({5 * kFoot, 24 * kFoot}, 999, true, 7));
  instance.stepsPerBudgetSecond = 1000;
  return instance;
}

// Small parts, 2" to 8", 60 pieces, on 4 x 8 ft sheets.
Instance SmallParts(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Instance instance = Start(false);
  for (int i = 0; i < 12; ++i)
    instance.job.Lines[0].push_back(Line(pick(4, 16) * kInch / 2, pick(4, 16) * kInch / 2, 5));
  instance.values.Plates.push_back(Sheet(k4x8, 999, true, 2));
  return instance;
}

kv::TShearingThresholds Thresholds(bool sheared) {
  kv::TShearingThresholds t;
  for (auto& family : t.Families) family = {-1, -1, true};
  if (sheared) t.CarbonSteel() = {0, 6.35, false};
  return t;
}

struct Folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kv_plate_bench_" + std::to_string(getpid()));
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() { std::filesystem::remove_all(path); }
  kv::PlateNestingFileNames Files() const {
    const std::string f = path.string();
    return {f + "/Plates_0001.Nst", f + "/b_Plate-_0001.Wip", f + "/b_Plate-_0001.Bst",
            f + "/b_Plate-_0001.Non"};
  }
  int FilesLeft() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path)) ++n;
    return n;
  }
};

struct Totals {
  double unplaced = 0, floorUnplaced = 0, sheets = 0, floorSheets = 0, boundSheets = 0;
  double pieceArea = 0, placedArea = 0, sheetArea = 0, floorPlacedArea = 0, floorSheetArea = 0, boundArea = 0;
  double steps = 0, budgetSteps = 0, worstBudgetPct = 0;
  double uncuttable = 0;
};

// Reads the engine's result back and adds it, the floor and the bound in.
void Account(const Instance& instance, const kv::PlateNestingResult& result,
             const kv::PlateNestingOutcome& outcome, int intensity, Totals& t) {
  const auto& lines = instance.job.Lines[0];
  for (const auto& group : result.Groups[0]) {
    for (const auto& layout : group.Layouts) {
      const auto& stock = group.Stocks[layout.StockIndex - 1];
      t.sheets += layout.Repeats;
      t.sheetArea += static_cast<double>(layout.Repeats) * stock.Width * stock.Length;
      std::vector<kv::test::CheckedRect> rects;
      for (const auto& piece : layout.Pieces) {
        const auto& line = lines[piece.ItemNumber - 1];
        t.placedArea += static_cast<double>(layout.Repeats) * line.Desc2 * line.ItemLength;
        const long long across = piece.Rotated ? line.ItemLength : line.Desc2;
        const long long along = piece.Rotated ? line.Desc2 : line.ItemLength;
        rects.push_back({piece.X - 1LL, piece.Y - 1LL, piece.X - 1LL + across, piece.Y - 1LL + along});
      }
      if (instance.sheared && !kv::test::GuillotineSeparable(rects, stock.Kerf))
        t.uncuttable += layout.Repeats;
    }
    for (const auto& row : group.Unnested) t.unplaced += row.Quantity;
    for (const auto& row : group.NonNestable) t.unplaced += row.Quantity;
  }
  std::vector<kv::bench::TShelfPiece> pieces;
  int pieceCount = 0;
  for (const auto& line : lines) {
    pieces.push_back({line.Desc2, line.ItemLength, line.Quantity});
    pieceCount += line.Quantity;
  }
  std::vector<kv::bench::TShelfStock> stocks;
  std::int64_t largest = 0;
  for (const auto& sheet : instance.values.Plates) {
    stocks.push_back({sheet.descrip2, sheet.length, sheet.quantity, sheet.flip_indicator, sheet.cut_or_kerf});
    largest = std::max<std::int64_t>(largest, static_cast<std::int64_t>(sheet.descrip2) * sheet.length);
  }
  const kv::bench::TShelfResult floor = kv::bench::PackOnShelves(pieces, stocks);
  t.floorUnplaced += static_cast<double>(floor.Unplaced);
  t.floorSheets += static_cast<double>(floor.Sheets);
  t.floorPlacedArea += static_cast<double>(floor.PlacedArea);
  t.floorSheetArea += static_cast<double>(floor.SheetArea);
  const std::int64_t area = PieceArea(instance);
  const std::int64_t bound = (area + largest - 1) / largest;
  t.boundSheets += static_cast<double>(bound);
  t.boundArea += static_cast<double>(bound * largest);
  t.pieceArea += static_cast<double>(area);
  // One group a list: its budget in steps.
  const double budget = static_cast<double>(kv::ComputePlateGroupTimeBudget(pieceCount, intensity)) *
                        instance.stepsPerBudgetSecond;
  t.steps += static_cast<double>(outcome.SearchSteps);
  t.budgetSteps += budget;
  t.worstBudgetPct = std::max(t.worstBudgetPct, 100.0 * static_cast<double>(outcome.SearchSteps) / budget);
}

void Report(benchmark::State& state, const Totals& t) {
  auto pct = [](double a, double b) { return b > 0 ? 100.0 * a / b : 0.0; };
  state.counters["unplaced"] = t.unplaced;
  state.counters["floor_unplaced"] = t.floorUnplaced;
  state.counters["sheets"] = t.sheets;
  state.counters["floor_sheets"] = t.floorSheets;
  state.counters["bound_sheets"] = t.boundSheets;
  state.counters["util_pct"] = pct(t.placedArea, t.sheetArea);
  state.counters["floor_util_pct"] = pct(t.floorPlacedArea, t.floorSheetArea);
  state.counters["bound_util_pct"] = pct(t.pieceArea, t.boundArea);
  state.counters["steps"] = t.steps;
  state.counters["budget_steps"] = t.budgetSteps;
  state.counters["worst_budget_pct"] = t.worstBudgetPct;
  // Sheets of sheared lists that no series of shear cuts can separate.
  state.counters["uncuttable"] = t.uncuttable;
}

void NestSeries(benchmark::State& state, std::vector<Instance> instances, int intensity) {
  Folder folder;
  kv::NestingRunControl control;
  Totals t;
  for (auto _ : state) {
    t = Totals{};
    for (const Instance& instance : instances) {
      control.WorkStepsPerSecond = instance.stepsPerBudgetSecond;
      const kv::PlateNestingOutcome outcome = kv::PlateNesting(
          instance.job, instance.values, Thresholds(instance.sheared), intensity, folder.Files(), control);
      Account(instance, kv::ReadPlateNestingResult(folder.Files().Result), outcome, intensity, t);
    }
  }
  Report(state, t);
}

// The machine's steady clock, sped up: a budget of T seconds passes in T ms.
class FastClock final : public kv::Clock {
 public:
  static constexpr std::int64_t kSpeedUp = 1000;
  kv::TLocalDateTime LocalNow() override { return kv::CurrentClock().LocalNow(); }
  std::int64_t SteadyMilliseconds() override { return kv::CurrentClock().SteadyMilliseconds() * kSpeedUp; }
};

void NestOnTheClock(benchmark::State& state, Instance instance, int intensity) {
  Folder folder;
  FastClock clock;
  kv::NestingRunControl control;
  control.TimeSource = &clock;
  Totals t;
  double elapsedMs = 0;
  for (auto _ : state) {
    t = Totals{};
    const auto start = std::chrono::steady_clock::now();
    const kv::PlateNestingOutcome outcome = kv::PlateNesting(
        instance.job, instance.values, Thresholds(instance.sheared), intensity, folder.Files(), control);
    elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Account(instance, kv::ReadPlateNestingResult(folder.Files().Result), outcome, intensity, t);
  }
  Report(state, t);
  int pieces = 0;
  for (const auto& line : instance.job.Lines[0]) pieces += line.Quantity;
  const double budgetMs = kv::ComputePlateGroupTimeBudget(pieces, intensity) * 1000.0 / FastClock::kSpeedUp;
  state.counters["elapsed_ms"] = elapsedMs;
  state.counters["budget_ms"] = budgetMs;
  state.counters["worst_budget_pct"] = 100.0 * elapsedMs / budgetMs;
}

// Abort 200 ms into a long run on the real clock, five times: how long until
// it returns (the longest), and whether any file is left behind.
void AbortLatency(benchmark::State& state, Instance instance) {
  Folder folder;
  double latencyMs = 0, filesLeft = 0, aborted = 1;
  for (auto _ : state)
    for (int trial = 0; trial < 5; ++trial) {
      std::atomic<bool> abort{false};
      kv::NestingRunControl control;
      control.Abort = &abort;
      kv::PlateNestingOutcome outcome;
      std::chrono::steady_clock::time_point returned;
      std::thread worker([&] {
        outcome = kv::PlateNesting(instance.job, instance.values, Thresholds(instance.sheared), 10,
                                   folder.Files(), control);
        returned = std::chrono::steady_clock::now();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto set = std::chrono::steady_clock::now();
      abort = true;
      worker.join();
      latencyMs = std::max(latencyMs, std::chrono::duration<double, std::milli>(returned - set).count());
      if (!outcome.Aborted) aborted = 0;
      filesLeft += folder.FilesLeft();
    }
  state.counters["abort_ms"] = latencyMs;
  state.counters["aborted"] = aborted;
  state.counters["files_left"] = filesLeft;
}

void Register(const std::string& name, std::vector<Instance> instances,
              std::initializer_list<int> intensities) {
  for (int intensity : intensities)
    benchmark::RegisterBenchmark(("PlateNesting/" + name + "/intensity" + std::to_string(intensity)).c_str(),
                                 NestSeries, instances, intensity)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

const bool registered = [] {
  const struct {
    const char* name;
    std::vector<SheetKind> kinds;
  } stocks[] = {{"4x8", {k4x8}}, {"5x10", {k5x10}}, {"8x20", {k8x20}}, {"three_sizes", {k4x8, k5x10, k8x20}}};
  unsigned seed = 1;
  for (const auto& stock : stocks) {
    std::vector<Instance> plain, limited, sheared, shearedLimited;
    for (int kerf : {0, 2})
      for (bool flip : {false, true}) {
        plain.push_back(MixedList(seed, stock.kinds, kerf, flip, false));
        sheared.push_back(MixedList(seed, stock.kinds, kerf, flip, true));
        ++seed;
      }
    Register(std::string("mixed/") + stock.name, plain, {1, 3, 5});
    Register(std::string("sheared/mixed/") + stock.name, sheared, {3});
    if (stock.kinds.size() > 1) {
      limited = plain;
      shearedLimited = sheared;
      for (Instance& i : limited) LimitStock(i);
      for (Instance& i : shearedLimited) LimitStock(i);
      Register(std::string("limited/") + stock.name, limited, {3});
      Register(std::string("sheared/limited/") + stock.name, shearedLimited, {3});
    }
  }
  std::vector<Instance> strips;
  for (unsigned s = 1; s <= 6; ++s) strips.push_back(Strips(100 + s));
  Register("sheared/strips_on_three_8x20", strips, {3, 5});
  Register("sheared/test_strips", {TestStrips()}, {1, 3});
  std::vector<Instance> oddSizes;
  for (unsigned s = 1; s <= 8; ++s) oddSizes.push_back(OddSizes(200 + s));
  Register("sheared/odd_sizes_5x24_kerf7", oddSizes, {3});
  Register("sheared/odd_sizes_on_one_sheet", {OddSizesOnOneSheet()}, {3});

  benchmark::RegisterBenchmark("PlateNesting/clock/small_parts/intensity3", NestOnTheClock, SmallParts(7), 3)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("PlateNesting/clock/mixed_three_sizes/intensity3", NestOnTheClock,
                               MixedList(42, {k4x8, k5x10, k8x20}, 2, true, false), 3)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("PlateNesting/clock/abort", AbortLatency,
                               MixedList(99, {k4x8, k5x10, k8x20}, 2, true, false))
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
