// Writing and reading back a job of 50,000 lines spread over the 24 material
// types: the item codec in memory, and the item files on disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_paths.h"

namespace {

constexpr int kJobLines = 50000;

// Lines of every type, with texts and numbers of the sizes real jobs have.
std::vector<std::vector<kv::TMaterialItem>> MixedJob() {
  // One slot more than there are types, as the material type is the index; slot 0 stays empty and
  // the loops over types start at 1.
  std::vector<std::vector<kv::TMaterialItem>> byType(kv::kMaterialTypeCount + 1);
  std::mt19937 random(12);
  for (int n = 0; n < kJobLines; ++n) {
    kv::TMaterialItem item;
    // Deals the lines to the types in turn: 50,000 is 2,083 rounds of 24 and 8 more, so types 1 to
    // 8 get 2,084 lines and the others 2,083.
    item.MaterialType = 1 + n % kv::kMaterialTypeCount;
    item.PieceMark = "B" + std::to_string(n % 9973);
    item.Quantity = 1 + static_cast<int>(random() % 400);
    item.Desc1 = static_cast<int>(random() % 250);
    item.Desc2 = static_cast<int>(random() % 250);
    item.Desc3 = static_cast<int>(random() % 20);
    item.ItemLength = static_cast<int>(random() % 65000);
    item.GradePrefix = 'A';
    item.Grade = 36;
    item.GradeSuffix = n % 5 == 0 ? "-50" : "";
    item.Camber = static_cast<int>(random() % 6);
    item.MillMark = n % 7 == 0 ? "HEAT12" : "";
    // Tied to the type, since 3 divides 24: each line of types 1, 4, 7 and so on up to 22 carries
    // the remark, and no line of the others does. The sequence below is likewise the same for a
    // whole type.
    item.Remarks = n % 3 == 0 ? "GALVANIZE AFTER FAB" : "";
    item.Sequence = std::to_string(n % 12);
    item.WholePrice = static_cast<int>(random() % 5000);
    item.DecimalPrice = static_cast<int>(random() % 100);
    item.WholeShop = static_cast<int>(random() % 20);
    byType[item.MaterialType].push_back(item);
  }
  return byType;
}

void BM_EncodeAndDecodeJobInMemory(benchmark::State& state) {
  auto job = MixedJob();
  for (auto _ : state) {
    int decoded = 0;
    for (int type = 1; type <= kv::kMaterialTypeCount; ++type) {
      // Declared before the reader that is loaded from it, so the bytes outlive the reader.
      const std::string bytes = kv::EncodeMaterialItemFile(type, job[type]);
      kv::MaterialItemFileReader reader(type);
      reader.LoadBytes(bytes);
      kv::TMaterialItem item;
      int length = 0;
      // Summing the results, together with DoNotOptimize below, keeps the compiler from dropping
      // the decoding as unused.
      for (int i = 0; i < reader.Count(); ++i) decoded += reader.ReadNext(true, item, length);
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines written and read back");
}
BENCHMARK(BM_EncodeAndDecodeJobInMemory)->Unit(benchmark::kMillisecond);

// A temporary data tree for one benchmark, removed when it goes out of scope. Pass it by
// reference: the destructor of a copy would delete the folder the original still uses.
class JobFolder {
 public:
  JobFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("kv_store_codec_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(path_.string(), 1));
  }
  ~JobFolder() { std::filesystem::remove_all(path_); }
  // In a job's folder of a data tree, where the reader opens the folder.
  std::string File(int type) const {
    return kv::GetFolderDirectory(path_.string(), 1) + "/Items_" + std::to_string(type);
  }

 private:
  std::filesystem::path path_;
};

// Leaves one closed file for each type at the path File gives, where the read benchmarks open it
// again. The record size of 1 makes the single byte the unit of the file.
void WriteJob(const JobFolder& folder, std::vector<std::vector<kv::TMaterialItem>>& job) {
  for (int type = 1; type <= kv::kMaterialTypeCount; ++type) {
    kv::FileVariable file(kv::FileKind::Untyped);
    kv::AssignFile(file, folder.File(type));
    kv::RewriteWithRetries(file, 1);
    kv::WriteMaterialItemFile(file, type, job[type]);
    kv::CloseFileWithRetries(file);
  }
}

// The folder outlives the loop, so passes after the first rewrite files that already exist.
void BM_WriteJobFiles(benchmark::State& state) {
  auto job = MixedJob();
  JobFolder folder;
  for (auto _ : state) WriteJob(folder, job);
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines");
}
BENCHMARK(BM_WriteJobFiles)->Unit(benchmark::kMillisecond);

void BM_ReadJobFiles(benchmark::State& state) {
  auto job = MixedJob();
  JobFolder folder;
  WriteJob(folder, job);
  for (auto _ : state) {
    std::size_t lines = 0;
    for (int type = 1; type <= kv::kMaterialTypeCount; ++type) {
      lines += kv::ReadMaterialItemFile(folder.File(type), type, true).Items.size();
    }
    // A reader that dropped lines would look faster, so the total over the types must be the full
    // 50,000.
    if (lines != static_cast<std::size_t>(kJobLines)) state.SkipWithError("lines were lost");
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines");
}
BENCHMARK(BM_ReadJobFiles)->Unit(benchmark::kMillisecond);

// The record-at-a-time reader on an open file, as features that take a few
// records from a file use it.
void BM_ReadJobRecordByRecord(benchmark::State& state) {
  auto job = MixedJob();
  JobFolder folder;
  WriteJob(folder, job);
  for (auto _ : state) {
    for (int type = 1; type <= kv::kMaterialTypeCount; ++type) {
      kv::FileVariable file(kv::FileKind::Untyped);
      kv::AssignFile(file, folder.File(type));
      kv::ResetWithRetries(file, 1);
      // Counted in bytes because of the record size of 1 above: the records start after the first
      // two bytes.
      kv::SeekWithRetries(file, 2);
      kv::TMaterialItem item;
      int length = 0;
      // The number of records comes from the job in memory, which must be the one WriteJob wrote
      // to this folder.
      for (std::size_t i = 0; i < job[type].size(); ++i)
        kv::ReadMaterialItemRecord(true, file, type, item, length);
      kv::CloseFileWithRetries(file);
    }
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines");
}
BENCHMARK(BM_ReadJobRecordByRecord)->Unit(benchmark::kMillisecond);

}  // namespace
