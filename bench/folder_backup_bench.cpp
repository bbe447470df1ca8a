// Backing up a folder of 100 jobs of 500 lines each to an archive, and
// restoring the folder from it (test, extract to the staging folder, flush,
// swap), beside unzip and the same flushes. The backup of folders of 10,000,
// 50,000 and 200,000 lines and of one of some 5,000 small files beside
// `zip -r` of the same folder followed by the flushes the backup makes (the
// archive, then its folder), both timed in the same run.
// The backup as a whole run, as the first run of a fresh process (the figure
// a user meets), and in memory alone: the same files, already read,
// compressed into an archive in memory. Beside them, the floor: a plain
// read() of every file the backup archives. And a backup while another
// process saves a job of the folder with no pause, beside the backup of the
// same folder left alone. And the backup of one and of six large files in a
// fresh process, with its peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "files/folder_flush.h"
#include "files/retry_policy.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "maintenance/zip_stream_writer.h"
#include "platform/posix_process.h"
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

std::string FolderOf(const std::string& root) { return kv::GetFolderDirectory(root, kFolder); }
std::string DestinationOf(const std::string& root) {
  return (std::filesystem::path(root) / "Backups" / "Shop").string();
}

class BigFolder {
 public:
  explicit BigFolder(int linesPerJob = kLinesPerJob, int jobs = kJobs) {
    root_ = std::filesystem::temp_directory_path() /
            ("kv_folder_backup_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(FolderOf(root_.string()));
    std::filesystem::create_directories(Destination());
    std::vector<std::string> names(kv::kListSlotCount);
    const kv::TTypesPresent all = [] {
      kv::TTypesPresent t;
      t.fill(true);
      return t;
    }();
    const int types[] = {kv::kTypeW, kv::kTypePlate, kv::kTypeBar, kv::kTypeS};
    for (int job = 1; job <= jobs; ++job) {
      names[static_cast<std::size_t>(job - 1)] = "Job " + std::to_string(job);
      kv::TMaterialList lines;
      for (int n = 0; n < linesPerJob; ++n) lines.push_back(Line(types[n % 4], n + job));
      kv::TTypesPresent before{};
      kv::SaveJobMaterialFiles(Root(), kFolder, job, 'E', lines, linesPerJob, before, all);
    }
    std::string bytes = kv::EncodeListSlotNames(names);
    FILE* list = std::fopen(kv::GetJobDirectoryPath(Root(), kFolder).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), list);
    std::fclose(list);
    // Left alone for a second, as a folder a user backs up mostly is.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  ~BigFolder() { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  std::string Folder() const { return FolderOf(Root()); }
  std::string Destination() const { return DestinationOf(Root()); }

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

// Processor time (user and system), minor page faults and the time spent
// ready but waiting for a processor (the scheduler's account, where the
// kernel keeps one) of this thread so far, and the processor time of the
// whole process (the archive's writer compresses on a thread of its own). A
// span's wall time less this thread's processor and waiting-for-a-processor
// times is the time it was blocked: on the disk, a lock, a pause or the
// writer's thread.
struct ThreadUse {
  double cpuMs = 0;
  double pageFaults = 0;
  double queuedMs = 0;
  double processCpuMs = 0;
};
double MillisecondsOf(const timespec& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}
ThreadUse ThreadUseNow() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  timespec processCpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processCpu);
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  double queuedNs = 0;
  if (std::ifstream schedstat("/proc/thread-self/schedstat"); schedstat) {
    double runNs = 0;
    schedstat >> runNs >> queuedNs;
  }
  return {MillisecondsOf(cpu), static_cast<double>(usage.ru_minflt), queuedNs / 1e6,
          MillisecondsOf(processCpu)};
}

// Where the time of a benchmark's backups of the folder went: wall,
// processor (the backup's thread's, and every thread's), waiting for a
// processor, blocked (the rest), the retry routine's pauses among that, and
// the page faults.
struct BackupSpans {
  double wallMs = 0;
  double cpuMs = 0;
  double allThreadsCpuMs = 0;
  double queuedMs = 0;
  double pauses = 0;
  double pausedMs = 0;
  double pageFaults = 0;

  // Backs up the folder, timed.
  kv::BackupOutcome BackUp(const BigFolder& folder) {
    // The real pauses, counted.
    kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
    policy.sleep = [this](int milliseconds) {
      ++pauses;
      pausedMs += milliseconds;
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    const kv::ScopedRetryPolicy counted(policy);
    const auto start = std::chrono::steady_clock::now();
    const ThreadUse before = ThreadUseNow();
    const kv::BackupOutcome outcome = kv::BackUpFolderToFile(folder.Destination(), kArchive, folder.Folder());
    const ThreadUse after = ThreadUseNow();
    wallMs += kvbench::MillisecondsSince(start);
    cpuMs += after.cpuMs - before.cpuMs;
    allThreadsCpuMs += after.processCpuMs - before.processCpuMs;
    queuedMs += after.queuedMs - before.queuedMs;
    pageFaults += after.pageFaults - before.pageFaults;
    return outcome;
  }

  void Report(benchmark::State& state, const std::string& side) const {
    const auto runs = static_cast<double>(state.iterations());
    state.counters[side + " ms"] = wallMs / runs;
    state.counters[side + " cpu ms"] = cpuMs / runs;
    state.counters[side + " all threads cpu ms"] = allThreadsCpuMs / runs;
    state.counters[side + " queued ms"] = queuedMs / runs;
    state.counters[side + " blocked ms"] = (wallMs - cpuMs - queuedMs) / runs;
    state.counters[side + " pauses"] = pauses / runs;
    state.counters[side + " paused ms"] = pausedMs / runs;
    state.counters[side + " page faults"] = pageFaults / runs;
  }
};

// Flushes the file and then its folder to the disk, as the backup does with
// its archive; false when either cannot be flushed.
bool FlushFileAndFolder(const std::string& path) {
  for (const std::string& name : {path, std::filesystem::path(path).parent_path().string()}) {
    const kv::posix::Result opened = kv::posix::Open(name, kv::posix::kOpenRead);
    if (!opened.Ok()) return false;
    const bool flushed = kv::posix::Sync(static_cast<int>(opened.value)).Ok();
    kv::posix::Close(static_cast<int>(opened.value));
    if (!flushed) return false;
  }
  return true;
}

// The backup of a folder of jobs (the arguments: jobs, lines per job)
// against `zip -r` (its default level, -6) of the same folder plus the same
// flushes, alternating in one run so that both meet the same cache and disk;
// the backup's processor time, its waits for a processor, the time it was
// blocked (on the disk, mostly its flushes) and its page faults too.
void BM_BackUpFolderAgainstZip(benchmark::State& state) {
  const auto jobs = static_cast<int>(state.range(0));
  const auto linesPerJob = static_cast<int>(state.range(1));
  BigFolder folder(linesPerJob, jobs);
  const std::string zip = kv::posix::FindExecutable("zip");
  if (zip.empty()) {
    state.SkipWithError("the zip program is not installed");
    return;
  }
  const std::string zipArchive = folder.Destination() + "/reference.zip";
  BackupSpans backups;
  double zipMs = 0;
  for (auto _ : state) {
    const kv::BackupOutcome outcome = backups.BackUp(folder);
    if (outcome.Result != kv::BackupResult::Done) state.SkipWithError(outcome.Details.c_str());
    std::filesystem::remove(zipArchive);
    const auto start = std::chrono::steady_clock::now();
    std::string output;
    int exitCode = 0;
    if (kv::posix::RunAndCaptureOutput(zip, {"-r", "-q", zipArchive, folder.Folder()}, 600000, 4096, output,
                                       exitCode) != 0 ||
        exitCode != 0 || !FlushFileAndFolder(zipArchive))
      state.SkipWithError("zip -r failed");
    zipMs += kvbench::MillisecondsSince(start);
  }
  const auto runs = static_cast<double>(state.iterations());
  backups.Report(state, "backup");
  state.counters["zip -r and flushes ms"] = zipMs / runs;
  state.counters["ratio"] = zipMs > 0 ? backups.wallMs / zipMs : 0;
  state.counters["archive bytes"] =
      static_cast<double>(std::filesystem::file_size(folder.Destination() + "/" + kArchive));
  state.counters["zip bytes"] = static_cast<double>(std::filesystem::file_size(zipArchive));
  double files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Folder()))
    files += entry.is_regular_file() ? 1 : 0;
  state.counters["files"] = files;
  state.SetLabel(std::to_string(jobs * linesPerJob) + " lines; time = the backup and the reference together");
}
// 10,000, 50,000 and 200,000 lines, small jobs making some 5,000 files, and
// 3,000 jobs of 4 and of 8 lines.
BENCHMARK(BM_BackUpFolderAgainstZip)
    ->Args({kJobs, 100})
    ->Args({kJobs, 500})
    ->Args({kJobs, 2000})
    ->Args({834, 8})
    ->Args({3000, 4})
    ->Args({3000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The saver of BM_BackUpFolderWhileSaving, in a process of its own: saves
// job 1 of the folder under the root over and over, with no pause, until the
// stop file is there (or a minute has passed); makes the started file after
// its first save. The argument: root, started file and stop file, one per line.
const kvbench::RegisterFirstRun kSaveLoop("save-loop", [](const std::string& argument) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= argument.size()) {
    const std::size_t end = std::min(argument.find('\n', start), argument.size());
    parts.push_back(argument.substr(start, end - start));
    start = end + 1;
  }
  if (parts.size() != 3) return kvbench::Figures{};
  const std::string& root = parts[0];
  kv::TTypesPresent present{};
  kv::TTypesPresent all;
  all.fill(true);
  const int types[] = {kv::kTypeW, kv::kTypePlate, kv::kTypeBar, kv::kTypeS};
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  double saves = 0;
  while (!std::filesystem::exists(parts[2]) && std::chrono::steady_clock::now() < until) {
    kv::TMaterialList lines;
    const int count = 4 + static_cast<int>(saves) % 8;
    for (int n = 0; n < count; ++n) lines.push_back(Line(types[n % 4], n + static_cast<int>(saves)));
    kv::SaveJobMaterialFiles(root, kFolder, 1, 'E', lines, count, present, all);
    if (saves++ == 0) std::ofstream(parts[1]).put('1');
  }
  return kvbench::Figures{{"saves", saves}};
});

// A backup of a folder of jobs (the arguments: jobs, lines per job) while
// another process saves one of its jobs with no pause, against the same
// backup of the folder left alone, in alternated pairs; where the time of
// each went too: processor, waiting for one, blocked, and the retry pauses
// among what blocked it.
void BM_BackUpFolderWhileSaving(benchmark::State& state) {
  const auto jobs = static_cast<int>(state.range(0));
  const auto linesPerJob = static_cast<int>(state.range(1));
  BigFolder folder(linesPerJob, jobs);
  const std::string started = folder.Root() + "/saver-started";
  const std::string stop = folder.Root() + "/saver-stop";
  BackupSpans quiet;
  BackupSpans saving;
  double saves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (quiet.BackUp(folder).Result != kv::BackupResult::Done)
      state.SkipWithError("the backup of the folder left alone failed");
    std::filesystem::remove(started);
    std::filesystem::remove(stop);
    kvbench::Figures saverFigures;
    std::thread saver([&] {
      saverFigures =
          kvbench::FirstRunInFreshProcess("save-loop", folder.Root() + "\n" + started + "\n" + stop);
    });
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < waitUntil)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
    const bool done = saving.BackUp(folder).Result == kv::BackupResult::Done;
    state.PauseTiming();
    std::ofstream(stop).put('1');
    saver.join();
    // Left alone again before the next backup of the folder left alone.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!done) state.SkipWithError("the backup while saving failed");
    if (saverFigures.empty()) state.SkipWithError("the saver failed");
    for (const auto& [name, value] : saverFigures) saves += name == "saves" ? value : 0;
    state.ResumeTiming();
  }
  quiet.Report(state, "left alone");
  saving.Report(state, "while saving");
  state.counters["ratio"] = quiet.wallMs > 0 ? saving.wallMs / quiet.wallMs : 0;
  state.counters["saves per pair"] = saves / static_cast<double>(state.iterations());
  state.SetLabel("time = the backup while saving");
}
BENCHMARK(BM_BackUpFolderWhileSaving)
    ->Args({834, 8})
    ->Args({3000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

const kvbench::RegisterFirstRun kFirstBackup("backup", [](const std::string& root) {
  const auto start = std::chrono::steady_clock::now();
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(DestinationOf(root), kArchive, FolderOf(root));
  if (outcome.Result != kv::BackupResult::Done) return kvbench::Figures{};
  return kvbench::Figures{{"first backup ms", kvbench::MillisecondsSince(start)}};
});

void BM_BackUpFolderInAFreshProcess(benchmark::State& state) {
  BigFolder folder;
  kvbench::MeasureFirstRuns(state, "backup", folder.Root());
  state.SetLabel("time = the first backup of the process");
}
BENCHMARK(BM_BackUpFolderInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A folder of a few large files (drawings, exports a shop keeps beside its
// jobs), backed up in a fresh process: the time, and the process's peak
// memory against its memory before the backup, which grows with the largest
// file (the reading holds it whole) but not with their number.
constexpr const char* kLargeFilesRun = "large files backup";

const kvbench::RegisterFirstRun kLargeFilesBackup(kLargeFilesRun, [](const std::string& root) {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const double before = static_cast<double>(use.ru_maxrss) / 1024.0;
  const auto start = std::chrono::steady_clock::now();
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(DestinationOf(root), kArchive, FolderOf(root));
  if (outcome.Result != kv::BackupResult::Done) return kvbench::Figures{};
  const double ms = kvbench::MillisecondsSince(start);
  getrusage(RUSAGE_SELF, &use);
  return kvbench::Figures{{"backup ms", ms},
                          {"peak MiB", static_cast<double>(use.ru_maxrss) / 1024.0},
                          {"peak MiB before", before}};
});

void BM_BackUpLargeFilesInAFreshProcess(benchmark::State& state) {
  const auto files = static_cast<int>(state.range(0));
  const auto bytes = static_cast<std::size_t>(state.range(1)) << 20;
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("kv_large_files_bench_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(FolderOf(root.string()));
  std::filesystem::create_directories(DestinationOf(root.string()));
  // Text of figures and blanks, which packs to about half, as exports do.
  std::mt19937 random(7);
  const std::string alphabet = "0123456789 .,;ABCDEFGHIJ\n      ";
  std::string content(bytes, ' ');
  for (char& c : content) c = alphabet[random() % alphabet.size()];
  for (int n = 0; n < files; ++n) {
    content[0] = static_cast<char>('a' + n);
    FILE* file =
        std::fopen((FolderOf(root.string()) + "/Drawing" + std::to_string(n) + ".dxf").c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kvbench::MeasureFirstRuns(state, kLargeFilesRun, root.string());
  std::filesystem::remove_all(root);
  state.SetLabel("time = the backup of files x MiB in a fresh process");
}
BENCHMARK(BM_BackUpLargeFilesInAFreshProcess)
    ->Args({1, 48})
    ->Args({6, 48})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The archive's own work: the folder's files, read before, deflated as the
// backup does (the fastest level) into an archive written to /dev/null.
void BM_BackUpFolderInMemory(benchmark::State& state) {
  BigFolder folder;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Folder())) {
    if (!entry.is_regular_file()) continue;
    std::string bytes(static_cast<std::size_t>(entry.file_size()), '\0');
    FILE* file = std::fopen(entry.path().c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
      state.SkipWithError("a file could not be read");
    if (file != nullptr) std::fclose(file);
    files.emplace_back(entry.path().filename().string(), std::move(bytes));
  }
  const kv::posix::Result sink = kv::posix::Open("/dev/null", kv::posix::kOpenWrite);
  if (!sink.Ok()) {
    state.SkipWithError("/dev/null could not be opened");
    return;
  }
  std::int64_t archiveBytes = 0;
  for (auto _ : state) {
    kv::ZipStreamWriter writer(static_cast<int>(sink.value), "/dev/null", Z_BEST_SPEED);
    for (const auto& [name, bytes] : files) writer.AddFile(name, bytes, 0, 0644);
    archiveBytes = writer.Finish();
  }
  kv::posix::Close(static_cast<int>(sink.value));
  state.counters["archive bytes"] = static_cast<double>(archiveBytes);
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_BackUpFolderInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// The reference for the restore: unzip into a new folder beside the folder,
// then the restore's flushes (every file and folder of it, and the folder
// that holds it); with flush = 0, unzip alone.
void BM_UnzipAndFlush(benchmark::State& state) {
  BigFolder folder;
  kv::BackUpFolderToFile(folder.Destination(), kArchive, folder.Folder());
  const std::string archive = folder.Destination() + "/" + kArchive;
  const std::string target = folder.Folder() + ".Unzipped";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
    std::string output;
    int exitCode = 0;
    if (kv::posix::RunAndCaptureOutput("/usr/bin/unzip", {"-q", "-o", archive, "-d", target}, 120000, 1 << 16,
                                       output, exitCode) != 0 ||
        exitCode != 0)
      state.SkipWithError("unzip failed");
    if (state.range(0) != 0) {
      kv::FlushFolderTreeToDisk(target);
      kv::FlushFolderToDisk(std::filesystem::path(target).parent_path().string());
    }
  }
  state.SetLabel(state.range(0) != 0 ? "unzip, then every file and folder flushed" : "unzip alone");
}
BENCHMARK(BM_UnzipAndFlush)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return kvbench::RunBenchmarks(argc, argv); }
