// A buy list of the largest size a job holds: a nested job whose W result
// has one stock line per stock position (groups x stocks), collected, then
// written anew into the buy-list job and sorted by size as one change: what
// the user waits for after Build Buy List.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "files/file_folder_ops.h"
#include "nesting/buy_list_files.h"
#include "nesting/buy_list_generator.h"
#include "nesting/length_nest_files.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

// Times the generator and the sorted writer together against a data tree on disk. NestedJobTree
// writes job 1's lines and its nest result and gives job 2 empty type files, all before the timed
// loop starts. The benchmark hands over the lines from memory, while the nest result is identified
// only by root, folder and job number. Later iterations write to the same job 2 as the first.
constexpr int kJob = 1;
constexpr int kBuyListJob = 2;
constexpr int kItems = 2000;

kv::TMaterialItem Beam(int n) {
  kv::TMaterialItem item;
  item.MaterialType = kv::kTypeW;
  item.PieceMark = "B" + std::to_string(n);
  item.Quantity = 1 + n % 7;
  item.Desc1 = 1200;
  item.Desc2 = 260;
  item.ItemLength = 1000 + n;
  item.Grade = 50;
  item.Sequence = "S001";
  return item;
}

// Owns a directory under the system's temporary path, filled by the constructor and deleted by the
// destructor. The random suffix keeps runs started side by side apart.
class NestedJobTree {
 public:
  explicit NestedJobTree(int stockLines) {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_buy_list_bench_" + std::to_string(std::random_device{}()));
    kv::ForceDirectoriesWithRetries(root_.string() + "/Data");
    kv::CreateFolderDirectoryIn(kv::OpenedFoldersFolder(Root()).folders, 1);
    for (int n = 1; n <= kItems; ++n) lines_.push_back(Beam(n));
    kv::TTypesPresent before{};
    kv::TTypesPresent all;
    all.fill(true);
    for (int job : {kJob, kBuyListJob}) kv::WriteEmptyJobTypes(Root(), 1, job, 'E');
    // The save works on a list of its own, because lines_ is what the benchmark later gives the
    // generator.
    kv::TMaterialList lines = lines_;
    kv::SaveJobMaterialFiles(Root(), 1, kJob, 'E', lines, kItems, before, all);
    // 100 stock positions per group, each cut twice.
    kv::TLengthNestResultFile result;
    kv::TLengthNestTypeResult type;
    type.MaterialType = kv::kTypeW;
    // Whole groups of 100 only: 1000 gives 10 groups, 1050 would give 11. Arguments should stay
    // multiples of 100, or the item count reported at the end no longer matches the tree.
    for (int g = 0; g * 100 < stockLines; ++g) {
      kv::TLengthNestGroupResult group;
      for (int s = 1; s <= 100; ++s) {
        group.StockLengths.push_back(1920 + s * 16);
        // The piece number wraps within 1 to 2000: group 0, stock 1 cuts piece 2, and group 19,
        // stock 100 gives 1 + 2000 % 2000 = piece 1.
        for (int cut = 0; cut < 2; ++cut)
          group.Patterns.push_back({s, kv::kSourceSupplierOrStandard, {1 + (g * 100 + s) % kItems}, 1900, 0});
      }
      type.Groups.push_back(std::move(group));
    }
    result.Types.push_back(std::move(type));
    kv::WriteLengthNestResultFile(kv::LengthNestingResultFileName(Root(), 1, kJob), result);
  }
  ~NestedJobTree() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  const kv::TMaterialList& Lines() const { return lines_; }

 private:
  std::filesystem::path root_;
  kv::TMaterialList lines_;
};

void BM_BuildAndWriteBuyList(benchmark::State& state) {
  NestedJobTree tree(static_cast<int>(state.range(0)));
  kv::TBuyListSourceJob job;
  job.DataRoot = tree.Root();
  job.FolderNumber = 1;
  job.JobNumber = kJob;
  // A pointer into the tree, so the tree has to outlive the job; declaring it first ensures that.
  job.Lines = &tree.Lines();
  job.LineCount = kItems;
  const kv::TBuyListIndicators options = kv::AllBuyListOptionsSet();
  for (auto _ : state) {
    const kv::TBuyList list = kv::GenerateBuyList(job, options);
    const kv::TSortingResult sorted =
        kv::WriteSortedBuyListFiles(kv::TJobToSort{tree.Root(), 1, kBuyListJob, true, {}}, list, true);
    if (sorted.Outcome != kv::TSortingOutcome::Sorted) {
      state.SkipWithError("the buy list was not sorted");
      break;
    }
    benchmark::DoNotOptimize(list.TotalQuantity);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10 groups with 2,000 patterns, then 300 groups with 60,000.
BENCHMARK(BM_BuildAndWriteBuyList)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
