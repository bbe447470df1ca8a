// Saving a small job, and removing what interrupted saves left behind as a
// job is opened, in a folder that holds the files of many other jobs: the
// removal lists the whole folder once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

// Times two store calls on job 1 against a throwaway data tree under the system temp directory.
// Each benchmark builds its own CrowdedFolder before the timed loop and drops it on return, so
// neither filling nor deleting the tree is measured. The benchmark argument is the number of
// neighbouring jobs, so comparing the runs shows what the crowding costs.
constexpr int kOwnJob = 1;

kv::TMaterialItem Line(int type, int n) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = "M" + std::to_string(n);
  item.Quantity = 1 + n;
  item.Desc1 = type == kv::kTypePlate ? 8 : 1200;
  item.Desc2 = type == kv::kTypeBar ? 40 : 260;
  item.ItemLength = 3840;
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.Sequence = "S001";
  return item;
}

// Even n gives a plate and odd n a W shape, so the list alternates ten of each, with quantities 1
// to 20.
kv::TMaterialList SmallJob() {
  kv::TMaterialList lines;
  for (int n = 0; n < 20; ++n) lines.push_back(Line(n % 2 ? kv::kTypeW : kv::kTypePlate, n));
  return lines;
}

// A data tree whose folder also holds otherJobs jobs of twelve files each.
class CrowdedFolder {
 public:
  explicit CrowdedFolder(int otherJobs) {
    // The random suffix keeps runs from sharing a tree, which matters because the destructor
    // deletes everything under it.
    root_ = std::filesystem::temp_directory_path() /
            ("kv_job_save_bench_" + std::to_string(std::random_device{}()));
    const std::string folder = kv::GetFolderDirectory(root_.string(), 1);
    std::filesystem::create_directories(folder);
    const char* kinds[] = {"Ww",     "Pl",    "Bb",      "Ll",       "WwS",     "PlS",
                           "Unsort", "Types", "ItmQuan", "LenVals.", "Shipped", "PrntInfo."};
    // Numbering starts at 2 to leave job 1 to kOwnJob; an argument of 500 makes jobs 2 to 501.
    for (int job = 2; job < 2 + otherJobs; ++job)
      for (const char* kind : kinds) std::ofstream(folder + "/" + kind + kv::GetJobFileSuffix(job)) << "x";
  }
  ~CrowdedFolder() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

void BM_SaveSmallJob(benchmark::State& state) {
  CrowdedFolder tree(static_cast<int>(state.range(0)));
  kv::TTypesPresent all;
  all.fill(true);
  kv::TTypesPresent present{};
  for (auto _ : state) {
    // Built afresh inside the timed loop, so making the twenty items counts towards the result.
    kv::TMaterialList lines = SmallJob();
    kv::SaveJobMaterialFiles(tree.Root(), 1, kOwnJob, 'E', lines, static_cast<int>(lines.size()), present,
                             all);
  }
  state.SetLabel("other jobs in the folder = " + std::to_string(state.range(0)));
}
BENCHMARK(BM_SaveSmallJob)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_RemoveAbandonedSaveFiles(benchmark::State& state) {
  CrowdedFolder tree(static_cast<int>(state.range(0)));
  // Nothing here writes a file for job 1, so the passes time the search rather than deletions.
  for (auto _ : state) kv::RemoveAbandonedJobSaveFiles(tree.Root(), 1, kOwnJob);
  state.SetLabel("other jobs in the folder = " + std::to_string(state.range(0)));
}
BENCHMARK(BM_RemoveAbandonedSaveFiles)->Arg(0)->Arg(500)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
