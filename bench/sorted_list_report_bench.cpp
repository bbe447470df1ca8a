// The sorted list and the sorted estimating list (with a summary for each of
// its twelve sequences) of a sorted job of 50,000 lines: reading each type's
// item and sorted item files, rendering every line and writing the print
// file. Reading the job, as opening it does, is timed as the reference.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "processing/price_unit_routines.h"
#include "processing/sorting_engine.h"
#include "reports/printout_info.h"
#include "reports/sorted_list_report.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

constexpr int kJobLines = 50000;

// Sizes the weight tables know, in a shop's mix.
kv::TMaterialItem Line(std::mt19937& random) {
  kv::TMaterialItem item;
  const int pick = static_cast<int>(random() % 100);
  // The cut points are cumulative, so of a hundred equally likely draws 35 give W, 30 plate, 20
  // angle and 15 rod.
  item.MaterialType = pick < 35   ? kv::kTypeW
                      : pick < 65 ? kv::kTypePlate
                      : pick < 85 ? kv::kTypeAngle
                                  : kv::kTypeRod;
  switch (item.MaterialType) {
    case kv::kTypeW:
      item.Desc1 = random() % 2 ? 1200 : 1400;
      // Follows the first number, so only the pairs 1200/260 and 1400/300 occur.
      item.Desc2 = item.Desc1 == 1200 ? 260 : 300;
      break;
    case kv::kTypePlate:
      // Draws of 0, 1 and 2 give 4, 8 and 12; the second number below runs from 48 to 120 in steps
      // of 8.
      item.Desc1 = 4 + static_cast<int>(random() % 3) * 4;
      item.Desc2 = 48 + static_cast<int>(random() % 10) * 8;
      break;
    case kv::kTypeAngle:
      item.Desc1 = 96;
      item.Desc2 = 64;
      item.Desc3 = 4;
      break;
    default:
      item.Desc1 = 8;
      break;
  }
  item.PieceMark = "p" + std::to_string(random() % 20000);
  item.Quantity = 1 + static_cast<int>(random() % 40);
  item.ItemLength = 96 * (1 + static_cast<int>(random() % 400));
  item.GradePrefix = 'A';
  item.Grade = random() % 4 ? 36 : 572;
  item.Sequence = std::to_string(1 + random() % 12);
  item.WholePrice = static_cast<int>(random() % 60);
  item.WholeShop = static_cast<int>(random() % 3);
  return item;
}

// Owns a temporary data tree with one saved, priced and sorted job. The constructor does all the
// preparation, so the benchmarks find the job ready to read, and the destructor removes the tree.
class SortedJob {
 public:
  SortedJob() {
    // The random suffix gives each process its own folder, so that two runs at once do not
    // overwrite or delete each other's job.
    root_ = std::filesystem::temp_directory_path() /
            ("kv_sorted_list_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), 1));
    // A fixed seed repeats the same draws on every run, which keeps timings comparable; a draw
    // added or moved in Line changes the lines after it too.
    std::mt19937 random(11);
    kv::TMaterialList lines;
    while (lines.size() < kJobLines) lines.push_back(Line(random));
    kv::TTypesPresent before{};
    kv::TTypesPresent all;
    all.fill(true);
    kv::SaveJobMaterialFiles(Root(), 1, 1, 'E', lines, kJobLines, before, all);
    kv::TPriceUnitArray units{};
    units.fill(kv::puLb);
    kv::WritePriceUnitsFile(Root(), units);
    // Must follow the save, whose files it sorts. It is done here so that the report loops do not
    // pay for the sort.
    kv::SortJob({Root(), 1, 1, true}, kv::TSortingMethod::NonPhysicallyBySize);
  }
  ~SortedJob() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// The job is built on the first call, shared by the benchmarks and removed at program exit.
SortedJob& Job() {
  static SortedJob job;
  return job;
}

void BM_ReadJob(benchmark::State& state) {
  // Has the job built before the timed loop; a first call inside the loop would charge the whole
  // setup to reading.
  Job();
  for (auto _ : state) {
    kv::TMaterialList lines;
    int count = 0;
    kv::TMaterialLineCount counts{};
    kv::LoadJobMaterialFiles(Job().Root(), 1, 1, lines, count, counts);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_ReadJob)->Unit(benchmark::kMillisecond);

void PrintReport(benchmark::State& state, bool estimating) {
  const std::string printFile = Job().Root() + "/report.prn";
  kv::TSortedReportJob job;
  job.DataRoot = Job().Root();
  job.FolderNumber = 1;
  job.JobNumber = 1;
  for (auto _ : state) {
    kv::TPrintoutInfo info;
    kv::SetPrintoutInfoDefaults(Job().Root(), info, true, false);
    // These settings come after the defaults, so that they are the ones the report is laid out
    // with.
    info.LinesPerPage = 60;
    info.DoubleWidthCharsPerLine = 82;
    info.SortedReportSeparateSequenceSummaries = estimating;
    kv::TPrintFile file;
    kv::TSortedReportRun run{file, printFile, false, {}};
    if (kv::PrintSortedOrderReport(estimating, false, info, job, run) != kv::kSortedReportDone)
      state.SkipWithError("not printed");
  }
  // Size of the file the last pass left. A change between runs shows that the output changed, not
  // only its speed.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(printFile));
}

void BM_SortedList(benchmark::State& state) { PrintReport(state, false); }
BENCHMARK(BM_SortedList)->Unit(benchmark::kMillisecond);

void BM_SortedEstimatingListWithSequenceSummaries(benchmark::State& state) { PrintReport(state, true); }
BENCHMARK(BM_SortedEstimatingListWithSequenceSummaries)->Unit(benchmark::kMillisecond);

}  // namespace
