// Pricing a 50,000-line job from a 20,000-entry master price list with no
// questions asked (every line has an entry and confirmations are off): the
// whole run, from reading the job's and the list's item files to writing
// the new prices back in place. Each run starts from the unpriced job, so
// every item file is rewritten. The lookup alone is timed too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "processing/price_job_items.h"
#include "processing/price_list_matching.h"
#include "processing/price_unit_routines.h"
#include "store/data_tree.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

constexpr int kJobLines = 50000;
constexpr int kLengthsPerProduct = 10;
constexpr int kProducts = 2000;  // x 10 lengths = 20,000 entries

// The list's stock lengths: 5 ft to 50 ft.
int StockLength(int k) { return 960 * (k + 1); }

const int kTypes[] = {kv::kTypeW, kv::kTypePlate, kv::kTypeAngle, kv::kTypeBolt, kv::kTypeMiscItem};

// Product p: a material type and its sizes.
kv::TMaterialItem Product(int p) {
  kv::TMaterialItem item;
  item.MaterialType = kTypes[p % 5];
  const int n = p / 5;
  item.Desc1 = item.MaterialType == kv::kTypeW ? 400 + n % 60 * 20 : 1 + n % 24;
  item.Desc2 =
      item.MaterialType == kv::kTypeBolt || item.MaterialType == kv::kTypeMiscItem ? 0 : 1 + n / 24 % 30;
  if (item.MaterialType == kv::kTypePlate) item.Desc2 = 16 * (24 + n % 48);
  item.Desc3 = item.MaterialType == kv::kTypeAngle ? 1 + n % 8 : 0;
  item.GradePrefix = 'A';
  item.Grade = n % 2 ? 36 : 50;
  item.Camber = item.MaterialType == kv::kTypeMiscItem ? kv::puEach : 0;
  if (item.MaterialType == kv::kTypeMiscItem)
    item.Remarks = "ASSEMBLY " + std::to_string(n) + "           000100";
  item.Sequence = "1";
  return item;
}

std::vector<kv::TMaterialItem> PriceListLines() {
  std::vector<kv::TMaterialItem> lines;
  for (int p = 0; p < kProducts; ++p) {
    for (int k = 0; k < kLengthsPerProduct; ++k) {
      kv::TMaterialItem entry = Product(p);
      entry.PieceMark = "L" + std::to_string(lines.size());
      entry.Quantity = 1;
      entry.ItemLength = StockLength(k);
      entry.WholePrice = 1 + (p + k) % 900;
      entry.DecimalPrice = k * 7 % 100;
      lines.push_back(entry);
    }
  }
  return lines;
}

std::vector<kv::TMaterialItem> JobLines() {
  std::vector<kv::TMaterialItem> lines;
  std::mt19937 random(11);
  while (lines.size() < kJobLines) {
    kv::TMaterialItem line = Product(static_cast<int>(random() % kProducts));
    line.PieceMark = "p" + std::to_string(lines.size());
    line.Quantity = 1 + static_cast<int>(random() % 40);
    const int k = static_cast<int>(random() % kLengthsPerProduct);
    // Bolts and misc items need the very length; the rest any length the list covers.
    const bool exact = line.MaterialType == kv::kTypeBolt || line.MaterialType == kv::kTypeMiscItem;
    line.ItemLength = exact ? StockLength(k) : StockLength(k) - static_cast<int>(random() % 960);
    lines.push_back(line);
  }
  return lines;
}

class NoQuestions final : public kv::TPricingPrompter {
 public:
  kv::TPromptAnswer Ask(const kv::TPricePrompt&) override {
    ++asked;
    return {kv::TPromptAction::Accept, "1"};
  }
  int asked = 0;
};

class DataTree {
 public:
  DataTree() {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_pricing_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root_ / "Data");
    kv::CreateFolderDirectoryIn(kv::OpenedFoldersFolder(Root()).folders, 1);
    kv::CreateFolderDirectoryIn(kv::OpenedFoldersFolder(Root()).folders, 9);
    kv::TPriceUnitArray units{};
    units.fill(kv::puFt);
    kv::WritePriceUnitsFile(Root(), units);
    Save(9, PriceListLines());
    ResetJob();
  }
  ~DataTree() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  void ResetJob() { Save(1, JobLines()); }

 private:
  void Save(int folder, kv::TMaterialList lines) {
    kv::TTypesPresent before{};
    kv::TTypesPresent all;
    all.fill(true);
    kv::SaveJobMaterialFiles(Root(), folder, 1, 'E', lines, static_cast<int>(lines.size()), before, all);
  }
  std::filesystem::path root_;
};

DataTree& Tree() {
  static DataTree tree;
  return tree;
}

void BM_PriceJobFromPriceList(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    state.PauseTiming();
    Tree().ResetJob();
    state.ResumeTiming();
    NoQuestions prompter;
    kv::TPricingRunOptions options;
    options.AppyingPricesFromMasterPriceList = true;
    options.PriceConfirmationMode = kv::TPriceConfirmationMode::Never;
    kv::TPricingRun run({Tree().Root(), 1, 1, 9, 1}, options, prompter);
    run.ApplyPrices();
    if (prompter.asked != 0) state.SkipWithError("a line had no entry");
    if (!run.JobWasChanged) state.SkipWithError("nothing priced");
  }
}
BENCHMARK(BM_PriceJobFromPriceList)->Unit(benchmark::kMillisecond);

// The lookups alone: every job line against its type's entries.
void BM_FindEntries(benchmark::State& state) {
  const std::vector<kv::TMaterialItem> entries = PriceListLines();
  const std::vector<kv::TMaterialItem> lines = JobLines();
  std::vector<kv::TPriceListTable> tables;
  for (int type = 0; type <= kv::kMaterialTypeCount; ++type) tables.emplace_back(type);
  for (const auto& entry : entries) tables[entry.MaterialType].Add(kv::PriceListEntryOfLine(entry));
  for (auto _ : state) {
    int found = 0;
    for (const auto& line : lines)
      found += tables[line.MaterialType].Find(kv::PricingLineOf(line, false), 1, true) != 0;
    if (found != kJobLines) state.SkipWithError("a line had no entry");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindEntries)->Unit(benchmark::kMillisecond);

}  // namespace
