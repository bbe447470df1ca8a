// Backing up a folder of 100 jobs of 500 lines each to an archive, and
// restoring the folder from it (test, extract to the staging folder, swap).
// Beside them, the floor: a plain read() of every file the backup archives.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace {

constexpr int kFolder = 7;
constexpr int kJobs = 100;
constexpr int kLinesPerJob = 500;
const std::string kArchive = "Oru172.MORVANE";

kv::TMaterialItem Line(int type, int n) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = "M" + std::to_string(n);
  item.Quantity = 1 + n % 40;
  item.Desc1 = type == kv::kTypePlate ? 8 : 1200;
  item.Desc2 = type == kv::kTypeBar ? 40 : 260;
  item.ItemLength = 960 + 16 * (n % 300);
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.Sequence = "S" + std::to_string(100 + n % 9);
  item.Remarks = n % 3 ? "" : "shop weld both ends";
  item.WholePrice = n % 70;
  return item;
}

class BigFolder {
 public:
  BigFolder() {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_folder_backup_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), kFolder));
    std::filesystem::create_directories(Destination());
    std::vector<std::string> names(kv::kListSlotCount);
    const kv::TTypesPresent all = [] {
      kv::TTypesPresent t;
      t.fill(true);
      return t;
    }();
    const int types[] = {kv::kTypeW, kv::kTypePlate, kv::kTypeBar, kv::kTypeS};
    for (int job = 1; job <= kJobs; ++job) {
      names[static_cast<std::size_t>(job - 1)] = "Job " + std::to_string(job);
      kv::TMaterialList lines;
      for (int n = 0; n < kLinesPerJob; ++n) lines.push_back(Line(types[n % 4], n + job));
      kv::TTypesPresent before{};
      kv::SaveJobMaterialFiles(Root(), kFolder, job, 'E', lines, kLinesPerJob, before, all);
    }
    std::string bytes = kv::EncodeListSlotNames(names);
    FILE* list = std::fopen(kv::GetJobDirectoryPath(Root(), kFolder).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), list);
    std::fclose(list);
  }
  ~BigFolder() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  std::string Folder() const { return kv::GetFolderDirectory(Root(), kFolder); }
  std::string Destination() const { return (root_ / "Backups" / "Shop").string(); }

 private:
  std::filesystem::path root_;
};

void BM_BackUpFolder(benchmark::State& state) {
  BigFolder folder;
  for (auto _ : state) {
    const kv::BackupOutcome outcome = kv::BackUpFolderToFile(folder.Destination(), kArchive, folder.Folder());
    if (outcome.Result != kv::BackupResult::Done) state.SkipWithError(outcome.Details.c_str());
  }
  state.counters["archive bytes"] =
      static_cast<double>(std::filesystem::file_size(folder.Destination() + "/" + kArchive));
}
BENCHMARK(BM_BackUpFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainReadOfTheFolderFiles(benchmark::State& state) {
  BigFolder folder;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Folder()))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(kvbench::PlainReadOfFiles(paths, buffer));
  state.counters["files"] = static_cast<double>(paths.size());
  state.SetLabel("the reference: open, one read() and close of each file");
}
BENCHMARK(BM_PlainReadOfTheFolderFiles)->Unit(benchmark::kMillisecond);

void BM_RestoreFolder(benchmark::State& state) {
  BigFolder folder;
  kv::BackUpFolderToFile(folder.Destination(), kArchive, folder.Folder());
  const std::string archive = folder.Destination() + "/" + kArchive;
  for (auto _ : state) {
    const kv::RestoreOutcome outcome =
        kv::RestoreFolderFromArchive(archive, 172, folder.Root(), kFolder, "Shop");
    if (outcome.Result != kv::RestoreResult::Done) state.SkipWithError(outcome.Details.c_str());
  }
}
BENCHMARK(BM_RestoreFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
