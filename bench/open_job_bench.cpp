// Opening a job of 50,000 lines until the main window's list can show it:
// reading the job's files and handing the lines to the list's model, which
// renders the rows in view; the same open as the first one of a fresh
// process (the figure a user meets), and with the main window's gauge
// following the read, beside a plain read() of the job's files.
// And scrolling through all of it, row by row. And a job of 25,000 lines
// loaded right after the steps that come before it in a working session
// (locked, saved, another job merged into it), beside loading it again.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QProgressBar>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dimensions/material_list_rows.h"
#include "main/job_files_gauge.h"
#include "main/material_list_model.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_merge.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"

namespace {

constexpr int kJobLines = 50000;
constexpr int kRowsInView = 40;

// Sizes each type's record holds, so every line survives the save.
kv::TMaterialItem LineOfType(int type, int n, std::mt19937& random) {
  kv::TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = (n % 3 ? "b" : "B") + std::to_string(n % 9973);
  item.Quantity = 1 + static_cast<int>(random() % 400);
  const bool oneByteDesc1 = type == kv::kTypePlate || type == kv::kTypeCheckeredPlate ||
                            type == kv::kTypeAngle || type >= kv::kTypeRod;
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
  item.Camber = type <= kv::kTypeCheckeredPlate ? static_cast<int>(random() % 6)
                : type >= kv::kTypeMiscItem     ? 1
                                                : 0;
  item.MillMark = n % 7 == 0 ? "HEAT12" : "";
  item.Remarks = n % 3 == 0 ? "GALVANIZE AFTER FAB" : "";
  item.Sequence = std::to_string(n % 12);
  item.WholePrice = static_cast<int>(random() % 5000);
  item.DecimalPrice = static_cast<int>(random() % 100);
  item.WholeShop = static_cast<int>(random() % 20);
  return item;
}

class DataTree {
 public:
  DataTree() {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_open_job_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(kv::GetFolderDirectory(root_.string(), 1));
    kv::TMaterialList lines;
    std::mt19937 random(7);
    for (int n = 0; n < kJobLines; ++n)
      lines.push_back(LineOfType(1 + n % kv::kMaterialTypeCount, n, random));
    kv::WriteEmptyJobTypes(Root(), 1, 1, 'E');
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

kv::TPriceUnitArray Units() {
  kv::TPriceUnitArray units{};
  for (int type = 1; type <= kv::kMaterialTypeCount; ++type) units[type] = kv::puEach;
  return units;
}

std::vector<std::string> Row(const kv::TMaterialItem& item) {
  kv::ListViewRowTexts row;
  kv::FillMaterialItemListViewRow(row, false, false, 1, Units(), item, false);
  return row.SubItems;
}

DataTree& Tree() {
  static DataTree tree;
  return tree;
}

// The tree's one job in the open job's slot.
void OpenJobOne(kv::OpenJob& job) {
  job.FolderAndJobSlots[kv::kOpenJobSlot].Folder.Index = 1;
  job.FolderAndJobSlots[kv::kOpenJobSlot].Job.Index = 1;
}

// Reads the job and shows the rows of the first screen, as the view asks for
// them; the number of lines read.
int OpenUntilTheListCanShowIt(kv::OpenJob& job, kv::MaterialListModel& model,
                              const kv::JobFilesProgress& progress = {}) {
  OpenJobOne(job);
  job.LoadLines(progress);
  const int count = static_cast<int>(job.MaterialList().size());
  model.SetLines(&job.MaterialList(), Row);
  for (int row = count - kRowsInView; row < count; ++row) {
    for (int column = 0; column < kv::kMaterialListColumnCount; ++column) {
      benchmark::DoNotOptimize(model.data(model.index(row, column)));
    }
  }
  return count;
}

void BM_PlainReadOfTheJobFiles(benchmark::State& state) {
  kvbench::MeasurePlainReadOfJob(state, Tree().Root());
}
BENCHMARK(BM_PlainReadOfTheJobFiles)->Unit(benchmark::kMillisecond);

void BM_OpenJobUntilTheListCanShowIt(benchmark::State& state) {
  kv::OpenJob job;
  job.RootDir = Tree().Root();
  kv::MaterialListModel model;
  job.ObserveLines([&model] { model.ReloadAll(); });
  for (auto _ : state) {
    if (OpenUntilTheListCanShowIt(job, model) != kJobLines) state.SkipWithError("the job did not read whole");
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines read and listed");
}
BENCHMARK(BM_OpenJobUntilTheListCanShowIt)->Unit(benchmark::kMillisecond);

// As the main window opens it: its gauge shown and following the read.
void BM_OpenJobWithTheWindowsGauge(benchmark::State& state) {
  kv::OpenJob job;
  job.RootDir = Tree().Root();
  kv::MaterialListModel model;
  job.ObserveLines([&model] { model.ReloadAll(); });
  QProgressBar gauge;
  gauge.resize(300, 20);
  gauge.show();
  for (auto _ : state) {
    const kv::JobFilesProgress progress = kv::PacedGaugeProgress(gauge, [](int) {});
    if (OpenUntilTheListCanShowIt(job, model, progress) != kJobLines)
      state.SkipWithError("the job did not read whole");
  }
  state.SetItemsProcessed(state.iterations() * kJobLines);
  state.SetLabel("items = job lines read and listed");
}
BENCHMARK(BM_OpenJobWithTheWindowsGauge)->Unit(benchmark::kMillisecond);

// In a fresh process: the first open, then a later one for the ratio.
const kvbench::RegisterFirstRun kFirstOpen("open", [](const std::string& root) {
  kv::OpenJob job;
  job.RootDir = root;
  kv::MaterialListModel model;
  job.ObserveLines([&model] { model.ReloadAll(); });
  auto start = std::chrono::steady_clock::now();
  const bool whole = OpenUntilTheListCanShowIt(job, model) == kJobLines;
  const double first = kvbench::MillisecondsSince(start);
  start = std::chrono::steady_clock::now();
  OpenUntilTheListCanShowIt(job, model);
  const double later = kvbench::MillisecondsSince(start);
  if (!whole) return kvbench::Figures{};
  return kvbench::Figures{{"first open ms", first}, {"later open ms", later}, {"first/later", first / later}};
});

void BM_FirstOpenInAFreshProcess(benchmark::State& state) {
  kvbench::MeasureFirstRuns(state, "open", Tree().Root());
  state.SetLabel("time = the first open of the process");
}
BENCHMARK(BM_FirstOpenInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ScrollThroughTheWholeList(benchmark::State& state) {
  kv::OpenJob job;
  job.RootDir = Tree().Root();
  OpenJobOne(job);
  job.LoadLines();
  const int count = static_cast<int>(job.MaterialList().size());
  kv::MaterialListModel model;
  for (auto _ : state) {
    model.SetLines(&job.MaterialList(), Row);
    for (int row = 0; row < count; ++row) {
      for (int column = 0; column < kv::kMaterialListColumnCount; ++column) {
        benchmark::DoNotOptimize(model.data(model.index(row, column)));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel("items = rows rendered and shown once");
}
BENCHMARK(BM_ScrollThroughTheWholeList)->Unit(benchmark::kMillisecond);

// Processor time (user and system) of this thread, in milliseconds.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each run: job 1 of folder 2 (25,000 lines) locked, saved and job 2 (20
// lines) merged into it, untimed; then its load, right after those steps,
// and the same load again, each timed in wall and processor time.
void BM_LoadAfterLockSaveAndMerge(benchmark::State& state) {
  constexpr int kFolder = 2;
  constexpr int kLines = 25000;
  const std::string root = Tree().Root();
  std::filesystem::create_directories(kv::GetFolderDirectory(root, kFolder));
  kv::TMaterialList lines;
  std::mt19937 random(11);
  for (int n = 0; n < kLines; ++n) lines.push_back(LineOfType(1 + n % kv::kMaterialTypeCount, n, random));
  kv::TMaterialList small(lines.begin(), lines.begin() + 20);
  kv::TTypesPresent all;
  all.fill(true);
  kv::TTypesPresent presentOfOther{};
  kv::WriteEmptyJobTypes(root, kFolder, 2, 'E');
  kv::SaveJobMaterialFiles(root, kFolder, 2, 'E', small, 20, presentOfOther, all);
  kv::WriteEmptyJobTypes(root, kFolder, 1, 'E');
  kv::TTypesPresent present{};
  kv::TFolderAndJobCombo open;
  open.Folder.Index = kFolder;
  open.Job.Index = 1;
  kv::TFolderAndJobCombo other = open;
  other.Job.Index = 2;
  kv::OpenJob job;
  job.RootDir = root;
  job.FolderAndJobSlots[kv::kOpenJobSlot] = open;
  double afterMs = 0, afterCpuMs = 0, againMs = 0, againCpuMs = 0;
  for (auto _ : state) {
    kv::FileVariable lock;
    if (!kv::LockJob(root, kFolder, 1, lock)) state.SkipWithError("the job could not be locked");
    kv::TMaterialList toSave = lines;
    kv::SaveJobMaterialFiles(root, kFolder, 1, 'E', toSave, kLines, present, all);
    kv::TMergeConflicts conflicts;
    if (kv::MergeJobFiles(root, open, other, {}, conflicts, {}) != kv::kMergeDone)
      state.SkipWithError("the merge was refused");
    for (int pass = 0; pass < 2; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuMilliseconds();
      job.LoadLines();
      (pass == 0 ? afterCpuMs : againCpuMs) += ThreadCpuMilliseconds() - cpuStart;
      (pass == 0 ? afterMs : againMs) += kvbench::MillisecondsSince(start);
      if (job.MaterialList().size() != kLines + 20) state.SkipWithError("the job did not read whole");
    }
    kv::TFolderAndJobCombo record = open;
    kv::UnlockJob(record, lock);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["load after ms"] = afterMs / runs;
  state.counters["load after cpu ms"] = afterCpuMs / runs;
  state.counters["load again ms"] = againMs / runs;
  state.counters["load again cpu ms"] = againCpuMs / runs;
  state.SetLabel("time = lock, save, merge and both loads");
}
BENCHMARK(BM_LoadAfterLockSaveAndMerge)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// The application lives in main(), so it is gone before Qt's own globals are.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return kvbench::RunBenchmarks(argc, argv);
}
