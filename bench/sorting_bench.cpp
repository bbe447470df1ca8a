// Sorting a job of 50,000 lines entered in no order: by size (every type,
// as the sorted reports and nesting ask for it) and physically by piece mark,
// each as a whole run (read the files, sort, write the new files) and as the
// sort in memory alone. Reading the job, as opening it does, is timed too:
// the reference the sorts are measured against.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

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
  const bool oneByteDesc1 = type == kv::kTypePlate || type == kv::kTypeCheckeredPlate || type == kv::kTypeAngle ||
                            type >= kv::kTypeRod;
  // Few sizes, as real jobs have: many lines share their size keys.
  item.Desc1 = oneByteDesc1 ? 1 + static_cast<int>(random() % 24) : 400 + static_cast<int>(random() % 60) * 20;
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
                 : random() % 3 == 0      ? "GALVANIZE AFTER FAB"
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
  DataTree() : lines_(JobLines()) {
    root_ = std::filesystem::temp_directory_path() / ("kv_sorting_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), 1));
    Rewrite();
  }
  ~DataTree() { std::filesystem::remove_all(root_); }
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
};

DataTree& Tree() {
  static DataTree tree;
  return tree;
}

void BM_ReadJob(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    kv::TMaterialList lines;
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
    const kv::TSortingResult result = kv::SortJob({Tree().Root(), 1, 1, true}, kv::TSortingMethod::NonPhysicallyBySize);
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
    if (result.Outcome != kv::TSortingOutcome::Sorted || result.MajorMarkRefusal) state.SkipWithError("not sorted");
  }
}
BENCHMARK(BM_SortJobByMajorMarkOnly)->Unit(benchmark::kMillisecond);

// The sorts alone, on lines already in memory.
void BM_SizeSortInMemory(benchmark::State& state) {
  std::vector<std::vector<kv::TMaterialItem>> byType(kv::kMaterialTypeCount + 1);
  for (const kv::TMaterialItem& line : Tree().Lines()) byType[static_cast<std::size_t>(line.MaterialType)].push_back(line);
  for (auto _ : state) {
    for (int type = 1; type <= 23; ++type)
      benchmark::DoNotOptimize(kv::SortTypeLinesBySize(type, byType[static_cast<std::size_t>(type)]).Entries.data());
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
