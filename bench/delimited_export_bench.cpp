// Exporting a job of 50,000 lines to an ASCII-delimited file: the whole
// command from the job's files to the written file, as the first run of a
// fresh process too (the figure a user meets), and the text alone in memory,
// in plain and sorted Master Shipper mode. The mark of every fourth line is a
// major mark, the others are its details.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "exchange/delimited_export.h"
#include "processing/price_unit_routines.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

// Generates one fixed set of job lines and times their export along two routes. Tree() saves the
// lines to a temporary data root once per process, and ExportWholeJob runs the command on it,
// either in this process or in a child that receives the root as its argument. BM_ExportTextOfJob
// skips the files and builds the text straight from the lines. A plain read of the job's files
// serves as the floor.
constexpr int kJobLines = 50000;

// Sizes each type's record holds, so every line survives the save.
kv::TMaterialItem LineOfType(int type, int n, std::mt19937& random) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = (n % 4 ? "b" : "B") + std::to_string(n % 9973);
  item.Quantity = 1 + static_cast<int>(random() % 400);
  // The comparisons with kTypeRod here and below depend on the numeric order of the type
  // constants; renumbering them changes which sizes a type gets.
  const bool oneByteDesc1 = type == kv::kTypePlate || type == kv::kTypeCheckeredPlate ||
                            type == kv::kTypeAngle || type >= kv::kTypeRod;
  // 1 to 200 fits one byte; the other types get 400 to 3399.
  item.Desc1 = oneByteDesc1 ? 1 + static_cast<int>(random() % 200) : 400 + static_cast<int>(random() % 3000);
  item.Desc2 = type >= kv::kTypeRod ? 0 : 1 + static_cast<int>(random() % 200);
  item.Desc3 = (type == kv::kTypeBarGrating || type == kv::kTypeAngle || type == kv::kTypeTube ||
                type == kv::kTypeRectHSS)
                   ? 1 + static_cast<int>(random() % 20)
                   : 0;
  item.ItemLength = static_cast<int>(random() % 60000);
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.GradeSuffix = n % 5 == 0 ? "-50" : "";
  // 0 to 5 up to checkered plate, 1 from kTypeMiscItem on, 0 for the types between.
  item.Camber = type <= kv::kTypeCheckeredPlate ? static_cast<int>(random() % 6)
                : type >= kv::kTypeMiscItem     ? 1
                                                : 0;
  item.MillMark = n % 7 == 0 ? "HEAT12" : "";
  // The comma and the quotes exercise the encapsulator: with quote doubling the field becomes
  // "GALVANIZE, ""AFTER"" FAB".
  item.Remarks = n % 3 == 0 ? "GALVANIZE, \"AFTER\" FAB" : "";
  item.Sequence = std::to_string(n % 12);
  item.WholePrice = static_cast<int>(random() % 5000);
  item.DecimalPrice = static_cast<int>(random() % 100);
  item.WholeShop = static_cast<int>(random() % 20);
  return item;
}

kv::TMaterialList JobLines() {
  kv::TMaterialList lines;
  // The fixed seed gives the same lines on each call, so the saved job and the in-memory text
  // start from equal data. An added or removed random() call in LineOfType shifts the values of
  // what follows.
  std::mt19937 random(7);
  for (int n = 0; n < kJobLines; ++n) lines.push_back(LineOfType(1 + n % kv::kMaterialTypeCount, n, random));
  return lines;
}

kv::TExportJobSettings Settings() {
  kv::TExportJobSettings settings;
  // Types count from 1, so slot 0 is left as constructed.
  for (int type = 1; type <= kv::kMaterialTypeCount; ++type) settings.PriceUnits[type] = kv::puLb;
  return settings;
}

class DataTree {
 public:
  DataTree() {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_export_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), 1));
    kv::TMaterialList lines = JobLines();
    kv::TTypesPresent before{};
    kv::TTypesPresent all;
    all.fill(true);
    kv::SaveJobMaterialFiles(Root(), 1, 1, 'E', lines, kJobLines, before, all);
  }
  ~DataTree() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// Built on the first call and deleted when the process exits normally. The child of a first run
// never calls this, so it neither builds a second tree nor removes its parent's.
DataTree& Tree() {
  static DataTree tree;
  return tree;
}

// The whole command: the job's files read, the text built, the file written.
bool ExportWholeJob(const std::string& root) {
  kv::TExportOptions options;
  options.DelimitingMethod = kv::TExportDelimitingMethod::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling;
  // The output lies under the data root, so it disappears with the tree.
  return kv::ExportJobToDelimitedFile(root, 1, 1, Settings(), root + "/export.txt", options) ==
         kv::TExportOutcome::Written;
}

void BM_ExportJobFromItsFilesToAFile(benchmark::State& state) {
  for (auto _ : state) {
    if (!ExportWholeJob(Tree().Root())) state.SkipWithError("the export was not written");
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines; CSV with quote doubling");
}
BENCHMARK(BM_ExportJobFromItsFilesToAFile)->Unit(benchmark::kMillisecond);

// Registered before main() runs, under the name BM_ExportJobInAFreshProcess asks for; the two must
// match. A failed export returns no figures, the child prints nothing, and the parent reads that
// as a failure.
const kvbench::RegisterFirstRun kFirstExport("export", [](const std::string& root) {
  const auto start = std::chrono::steady_clock::now();
  if (!ExportWholeJob(root)) return kvbench::Figures{};
  return kvbench::Figures{{"first export ms", kvbench::MillisecondsSince(start)}};
});

void BM_ExportJobInAFreshProcess(benchmark::State& state) {
  kvbench::MeasureFirstRuns(state, "export", Tree().Root());
  state.SetLabel("time = the first export of the process");
}
// Manual time is needed because the child measures itself: MeasureFirstRuns passes on its
// milliseconds divided by 1000. Each of the three iterations starts one process.
BENCHMARK(BM_ExportJobInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PlainReadOfTheJobFiles(benchmark::State& state) {
  kvbench::MeasurePlainReadOfJob(state, Tree().Root());
}
BENCHMARK(BM_PlainReadOfTheJobFiles)->Unit(benchmark::kMillisecond);

void BM_ExportTextOfJob(benchmark::State& state) {
  // Made before the loop, so neither generating the lines nor reading files counts.
  const kv::TMaterialList lines = JobLines();
  kv::TExportOptions options;
  options.DelimitingMethod = kv::TExportDelimitingMethod::TabDelimitedNoEncapsulator;
  if (state.range(0) == 1) {
    options.AlphaSortedMasterShipper = true;
    options.QuantityRepeatedly = false;
  }
  for (auto _ : state) benchmark::DoNotOptimize(kv::BuildDelimitedExportText(lines, Settings(), options));
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel(state.range(0) == 1 ? "sorted Master Shipper" : "plain");
}
BENCHMARK(BM_ExportTextOfJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The first-run option is handled before Google Benchmark parses the arguments; otherwise the
// child would be turned away for an unrecognized one.
int main(int argc, char** argv) { return kvbench::RunBenchmarks(argc, argv); }
