// A data tree on an SMB share as a shop's desktop reaches it: through an
// smbnetfs client of a Samba server of its own (tests/support/smb_share.h),
// where each readable open of a folder fetches the folder's whole listing
// from the server. Measured as a user meets them: the Open Job dialog's list
// of a folder of 834 jobs and of 200, the opening of a job of a folder of 200 (its
// list read and held, the job checked and locked, put in the open job's
// slot and its lines read), and letting go of the job again.
//
// The share needs root, /dev/fuse, smbd, smbpasswd, smbnetfs and
// fusermount, as the tests' shares do; where one is missing every case
// says which and is skipped.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/smb_share.h"
#include "bench_support.h"
#include "files/file_variable.h"
#include "hold/lock_file_hold.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"

namespace {

constexpr int kFolderOfManyJobs = 1;
constexpr int kManyJobs = 834;
constexpr int kFolderOfSomeJobs = 2;
constexpr int kSomeJobs = 200;
constexpr int kLinesOfEachJob = 40;
constexpr const char* kTreeName = "Kelvatro";
// The openings and lettings go measured, a fixed number: each needs the
// other as its untimed set-up, which a run by minimum time would not count
// and so would repeat for minutes.
constexpr int kIterations = 20;

// Lines of a few types, so that each job has several item files beside its
// list of types and its entry order, as a shop's jobs have.
kv::TMaterialList LinesOfAJob(int job) {
  kv::TMaterialList lines;
  std::mt19937 random(static_cast<unsigned>(job));
  for (int n = 0; n < kLinesOfEachJob; ++n) {
    kv::TMaterialItem item;
    item.MaterialType = 1 + n % 4;
    item.PieceMark = "b" + std::to_string(n);
    item.Quantity = 1 + static_cast<int>(random() % 40);
    item.Desc1 = 400 + static_cast<int>(random() % 3000);
    item.Desc2 = 1 + static_cast<int>(random() % 200);
    item.ItemLength = static_cast<int>(random() % 60000);
    item.GradePrefix = 'A';
    item.Grade = 36;
    lines.push_back(item);
  }
  return lines;
}

// A folder of jobs written straight into the folder the server serves (a
// set-up, not measured): its first job saved as a run saves it, the others
// copies of its files, and its list.
void WriteFolderOfJobs(const std::string& servedRoot, int folder, int jobs) {
  namespace fs = std::filesystem;
  const fs::path directory = kv::GetFolderDirectory(servedRoot, folder);
  fs::create_directories(directory);
  kv::WriteEmptyJobTypes(servedRoot, folder, 1, 'E');
  kv::TMaterialList lines = LinesOfAJob(1);
  kv::TTypesPresent before{};
  kv::TTypesPresent all;
  all.fill(true);
  kv::SaveJobMaterialFiles(servedRoot, folder, 1, 'E', lines, kLinesOfEachJob, before, all);
  const std::string first = kv::GetJobFileSuffix(1);
  std::vector<std::string> namesOfTheFirst;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    if (kv::IsFileNameOfJob(entry.path().filename().string(), first))
      namesOfTheFirst.push_back(entry.path().filename().string());
  for (int job = 2; job <= jobs; ++job)
    for (const std::string& name : namesOfTheFirst) {
      std::string copy = name;
      copy.replace(copy.rfind(first), first.size(), kv::GetJobFileSuffix(job));
      fs::copy_file(directory / name, directory / copy);
    }
  kv::FileVariable list(kv::FileKind::Untyped);
  kv::TJobList listed(kv::kListSlotCount);
  for (int job = 1; job <= jobs; ++job) {
    listed[static_cast<std::size_t>(job - 1)].Name = "Job " + std::to_string(job);
    listed[static_cast<std::size_t>(job - 1)].Index = job;
  }
  kv::WriteJobDirectory(list, listed, servedRoot, folder, false, true);
}

class ShareTree {
 public:
  ShareTree() {
    if (!share_.Ready()) return;
    const std::string served = kv::test::SmbShare::BaseFolder() + "/share/" + kTreeName;
    std::filesystem::create_directories(served);
    WriteFolderOfJobs(served, kFolderOfManyJobs, kManyJobs);
    WriteFolderOfJobs(served, kFolderOfSomeJobs, kSomeJobs);
    root_ = share_.Path() + "/" + kTreeName;
  }
  // Why the share is missing, or empty when it serves the tree.
  std::string Missing() const { return share_.Ready() ? std::string() : share_.Reason(); }
  const std::string& Root() const { return root_; }

 private:
  kv::test::SmbShare share_;
  std::string root_;
};

// Made in main(), while the application stands, and gone before it.
ShareTree* tree = nullptr;

ShareTree& Tree() { return *tree; }

bool SkippedWithoutShare(benchmark::State& state) {
  const std::string missing = Tree().Missing();
  if (missing.empty()) return false;
  state.SkipWithError(("no SMB share to measure on: " + missing).c_str());
  return true;
}

// The list of the folder of as many jobs as the case's argument: the large
// folder, and the small one the openings are measured in.
void BM_OpenJobDialogsListOfAFolder(benchmark::State& state) {
  if (SkippedWithoutShare(state)) return;
  const int listed = static_cast<int>(state.range(0));
  const int folder = listed == kManyJobs ? kFolderOfManyJobs : kFolderOfSomeJobs;
  for (auto _ : state) {
    kv::FileVariable file(kv::FileKind::Untyped);
    kv::TJobList jobs;
    int used = 0;
    int free = 0;
    if (kv::ReadJobListForOpening(file, Tree().Root(), folder, jobs, used, free, false) !=
            kv::kFileOpenDone ||
        used != listed)
      state.SkipWithError("the list was not read whole");
  }
  state.SetLabel("the list as the Open Job dialog reads it, through smbnetfs");
}
BENCHMARK(BM_OpenJobDialogsListOfAFolder)->Arg(kManyJobs)->Arg(kSomeJobs)->Unit(benchmark::kMillisecond);

// The open job's slot emptied again, untimed or timed by the caller.
void LetGo(kv::OpenJob& job) {
  kv::UnlockJob(job.FolderAndJobSlots[kv::kOpenJobSlot], job.JobLockFiles[kv::kOpenJobSlot]);
}

// As the Open Job dialog and the main window open a listed job: the list
// read and held while the job is looked for, the job checked and locked,
// put in the open job's slot, and its lines read. False where a step was
// refused.
bool OpenAJob(kv::OpenJob& job, int folder, int number) {
  {
    kv::HeldJobList held;
    kv::TJobList jobs;
    int used = 0;
    int free = 0;
    if (kv::ReadJobListForOpening(held.File(), job.RootDir, folder, jobs, used, free, true) !=
        kv::kFileOpenDone)
      return false;
  }
  kv::FileVariable lock(kv::FileKind::Untyped);
  kv::HeldLockFileMark mark;
  if (kv::OpenExistingJob(job, folder, number, {}, lock, mark).Refused()) return false;
  kv::FillJobSlot(job, kv::kOpenJobSlot, "Folder", folder, "Job " + std::to_string(number), number,
                  std::move(lock), mark);
  job.LoadLines();
  return job.MaterialList().size() == kLinesOfEachJob;
}

void BM_OpeningOfAJobOfAFolderOf200(benchmark::State& state) {
  if (SkippedWithoutShare(state)) return;
  kv::OpenJob job;
  job.RootDir = Tree().Root();
  int number = 0;
  for (auto _ : state) {
    number = number % kSomeJobs + 1;
    if (!OpenAJob(job, kFolderOfSomeJobs, number)) state.SkipWithError("the job was not opened");
    state.PauseTiming();
    LetGo(job);
    state.ResumeTiming();
  }
  state.SetLabel("list held, job checked and locked, slot filled, lines read, through smbnetfs");
}
BENCHMARK(BM_OpeningOfAJobOfAFolderOf200)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_LettingGoOfAJob(benchmark::State& state) {
  if (SkippedWithoutShare(state)) return;
  kv::OpenJob job;
  job.RootDir = Tree().Root();
  int number = 0;
  for (auto _ : state) {
    state.PauseTiming();
    number = number % kSomeJobs + 1;
    if (!OpenAJob(job, kFolderOfSomeJobs, number)) state.SkipWithError("the job was not opened");
    state.ResumeTiming();
    LetGo(job);
  }
  state.SetLabel("the open job's lock let go, through smbnetfs");
}
BENCHMARK(BM_LettingGoOfAJob)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

// The application lives in main(), and the share within it: its server and
// clients are the application's processes.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ShareTree share;
  tree = &share;
  return kvbench::RunBenchmarks(argc, argv);
}
