// Sorting a job of 50,000 lines entered in no order: by size (every type,
// as the sorted reports and nesting ask for it) and physically by piece mark,
// each as a whole run (read the files, sort, write the new files), as the
// first run of a fresh process, and as the sort in memory alone. Reading the
// job, as opening it does, is timed too, beside a plain read() of its files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/memory_use.h"
#include "processing/piece_mark_sort.h"
#include "processing/size_sort.h"
#include "processing/sorting_engine.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

constexpr int kJobLines = 50000;

// A shop's mix: mostly W shapes, plates and angles, an assembly heading
// (Main Member) now and then, every other type a little.
int TypeOfLine(std::mt19937& random) {
  const int pick = static_cast<int>(random() % 100);
  if (pick < 24) return kv::kTypeW;
  if (pick < 48) return kv::kTypePlate;
  if (pick < 60) return kv::kTypeAngle;
  if (pick < 68) return kv::kTypeBar;
  if (pick < 72) return kv::kTypeMiscItem;
  if (pick < 78) return kv::kTypeMainMember;
  return 1 + static_cast<int>(random() % 22);
}

kv::TMaterialItem LineOfType(int type, std::mt19937& random) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  const int n = static_cast<int>(random() % 20000);
  item.PieceMark = type == kv::kTypeMainMember ? "B" + std::to_string(n % 3000) : "p" + std::to_string(n);
  item.Quantity = 1 + static_cast<int>(random() % 40);
  const bool oneByteDesc1 = type == kv::kTypePlate || type == kv::kTypeCheckeredPlate ||
                            type == kv::kTypeAngle || type >= kv::kTypeRod;
  // Few sizes, as real jobs have: many lines share their size keys.
  item.Desc1 =
      oneByteDesc1 ? 1 + static_cast<int>(random() % 24) : 400 + static_cast<int>(random() % 60) * 20;
  item.Desc2 = type >= kv::kTypeRod ? 0 : 1 + static_cast<int>(random() % 30);
  item.Desc3 = (type == kv::kTypeBarGrating || type == kv::kTypeAngle || type == kv::kTypeTube ||
                type == kv::kTypeRectHSS)
                   ? 1 + static_cast<int>(random() % 8)
                   : 0;
  item.ItemLength = 96 * (1 + static_cast<int>(random() % 400));
  item.GradePrefix = 'A';
  item.Grade = random() % 4 ? 36 : 50;
  item.GradeSuffix = random() % 5 == 0 ? "-50" : "";
  item.MillMark = random() % 7 == 0 ? "HEAT12" : "";
  item.Remarks = type >= kv::kTypeMiscItem ? "ASSEMBLY " + std::to_string(random() % 500)
                 : random() % 3 == 0       ? "GALVANIZE AFTER FAB"
                                           : "";
  item.Sequence = std::to_string(1 + random() % 12);
  return item;
}

std::vector<kv::TMaterialItem> JobLines() {
  std::vector<kv::TMaterialItem> lines;
  std::mt19937 random(7);
  lines.push_back(LineOfType(kv::kTypeMainMember, random));  // a job begins with a major mark
  while (lines.size() < kJobLines) lines.push_back(LineOfType(TypeOfLine(random), random));
  return lines;
}

class DataTree {
 public:
  // Kept when named by the caller (for profiling a fresh process by hand).
  explicit DataTree(const std::string& root = {}) : lines_(JobLines()), keep_(!root.empty()) {
    root_ = keep_ ? std::filesystem::path(root)
                  : std::filesystem::temp_directory_path() /
                        ("kv_sorting_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), 1));
    Rewrite();
  }
  ~DataTree() {
    if (!keep_) std::filesystem::remove_all(root_);
  }
  std::string Root() const { return root_.string(); }
  const std::vector<kv::TMaterialItem>& Lines() const { return lines_; }

  // The job as first entered, unsorted.
  void Rewrite() {
    kv::TMaterialList lines = lines_;
    kv::TTypesPresent before{};
    kv::TTypesPresent all;
    all.fill(true);
    kv::SaveJobMaterialFiles(Root(), 1, 1, 'E', lines, kJobLines, before, all);
  }

 private:
  std::filesystem::path root_;
  std::vector<kv::TMaterialItem> lines_;
  bool keep_;
};

DataTree& Tree() {
  static DataTree tree;
  return tree;
}

void BM_PlainReadOfTheJobFiles(benchmark::State& state) {
  kvbench::MeasurePlainReadOfJob(state, Tree().Root());
}
BENCHMARK(BM_PlainReadOfTheJobFiles)->Unit(benchmark::kMillisecond);

void BM_ReadJob(benchmark::State& state) {
  Tree().Rewrite();
  kv::TMaterialList lines;
  for (auto _ : state) {
    int count = 0;
    kv::TMaterialLineCount counts{};
    kv::LoadJobMaterialFiles(Tree().Root(), 1, 1, lines, count, counts);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_ReadJob)->Unit(benchmark::kMillisecond);

// Reading the item files, sorting every type, writing the sorted files.
void BM_SortJobBySize(benchmark::State& state) {
  Tree().Rewrite();
  for (auto _ : state) {
    const kv::TSortingResult result =
        kv::SortJob({Tree().Root(), 1, 1, true}, kv::TSortingMethod::NonPhysicallyBySize);
    if (result.Outcome != kv::TSortingOutcome::Sorted) state.SkipWithError("not sorted");
  }
}
BENCHMARK(BM_SortJobBySize)->Unit(benchmark::kMillisecond);

// Reading the job, sorting it by every line's mark, the size sort of the
// result, writing the rewritten job; each run starts from the unsorted job.
void BM_SortJobByAnyPieceMark(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Tree().Rewrite();
    state.ResumeTiming();
    const kv::TSortingResult result =
        kv::SortJob({Tree().Root(), 1, 1, true}, kv::TSortingMethod::PhysicallyByAnyPieceMark);
    if (result.Outcome != kv::TSortingOutcome::Sorted) state.SkipWithError("not sorted");
  }
}
BENCHMARK(BM_SortJobByAnyPieceMark)->Unit(benchmark::kMillisecond);

void BM_SortJobByMajorMarkOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Tree().Rewrite();
    state.ResumeTiming();
    const kv::TSortingResult result =
        kv::SortJob({Tree().Root(), 1, 1, true}, kv::TSortingMethod::PhysicallyByMajorMarkOnly);
    if (result.Outcome != kv::TSortingOutcome::Sorted || result.MajorMarkRefusal)
      state.SkipWithError("not sorted");
  }
}
BENCHMARK(BM_SortJobByMajorMarkOnly)->Unit(benchmark::kMillisecond);

// The first sort of a fresh process, of the unsorted job, with the processor
// time and the pages it took (a fresh process pays for every new page).
kvbench::Figures SortOnce(const std::string& root, kv::TSortingMethod method) {
  const kv::posix::ProcessUse before = kv::posix::ProcessUseSoFar();
  const auto start = std::chrono::steady_clock::now();
  const kv::TSortingResult result = kv::SortJob({root, 1, 1, true}, method);
  const double ms = kvbench::MillisecondsSince(start);
  const kv::posix::ProcessUse after = kv::posix::ProcessUseSoFar();
  if (result.Outcome != kv::TSortingOutcome::Sorted) return {};
  return {{"first sort ms", ms},
          {"cpu ms", after.CpuMilliseconds - before.CpuMilliseconds},
          {"minor faults", static_cast<double>(after.MinorFaults - before.MinorFaults)}};
}
// --kv-first-run=unsorted-job ROOT writes the unsorted job there and keeps it.
const kvbench::RegisterFirstRun kUnsortedJob("unsorted-job", [](const std::string& root) {
  DataTree tree(root);
  return kvbench::Figures{{"written", 1}};
});
const kvbench::RegisterFirstRun kFirstSizeSort("size", [](const std::string& root) {
  return SortOnce(root, kv::TSortingMethod::NonPhysicallyBySize);
});
const kvbench::RegisterFirstRun kFirstPieceMarkSort("piece-mark", [](const std::string& root) {
  return SortOnce(root, kv::TSortingMethod::PhysicallyByAnyPieceMark);
});

void BM_SortJobBySizeInAFreshProcess(benchmark::State& state) {
  Tree().Rewrite();
  kvbench::MeasureFirstRuns(state, "size", Tree().Root());
}
BENCHMARK(BM_SortJobBySizeInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SortJobByAnyPieceMarkInAFreshProcess(benchmark::State& state) {
  kvbench::MeasureFirstRuns(state, "piece-mark", Tree().Root(), [] { Tree().Rewrite(); });
}
BENCHMARK(BM_SortJobByAnyPieceMarkInAFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The sorts alone, on lines already in memory.
void BM_SizeSortInMemory(benchmark::State& state) {
  std::vector<std::vector<kv::TMaterialItem>> byType(kv::kMaterialTypeCount + 1);
  for (const kv::TMaterialItem& line : Tree().Lines())
    byType[static_cast<std::size_t>(line.MaterialType)].push_back(line);
  for (auto _ : state) {
    for (int type = 1; type <= 23; ++type)
      benchmark::DoNotOptimize(
          kv::SortTypeLinesBySize(type, byType[static_cast<std::size_t>(type)]).Entries.data());
  }
}
BENCHMARK(BM_SizeSortInMemory)->Unit(benchmark::kMillisecond);

void BM_PieceMarkSortInMemory(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        kv::SortLinesByPieceMark(Tree().Lines(), kv::TPieceMarkSortKind::AnyPieceMark, true).Lines.data());
}
BENCHMARK(BM_PieceMarkSortInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kvbench::RunBenchmarks(argc, argv); }
