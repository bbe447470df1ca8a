#pragma once
// What several benchmarks share: the figures a user waits for, measured the
// way the user meets them.
//
// A first run is timed in a fresh process: the benchmark starts its own
// program again with --kv-first-run=<name> <argument>, the child runs the
// registered action once and prints its figures, and the parent reports them.
// A benchmark with first runs has its own main() that calls FirstRunMain
// first (CMake leaves benchmark_main out for a file that defines main()).
//
// References: a plain read() of the same files, the floor every reading of
// a job (or a folder) is measured against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "store/job_paths.h"
#include "store/material_item.h"

namespace kvbench {

// Named figures (milliseconds unless the name says otherwise); the first is
// the one the benchmark reports as its time.
using Figures = std::vector<std::pair<std::string, double>>;
using FirstRunAction = std::function<Figures(const std::string& argument)>;

inline std::map<std::string, FirstRunAction>& FirstRunActions() {
  static std::map<std::string, FirstRunAction> actions;
  return actions;
}

struct RegisterFirstRun {
  RegisterFirstRun(const std::string& name, FirstRunAction action) {
    FirstRunActions()[name] = std::move(action);
  }
};

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* kFirstRunOption = "--kv-first-run=";

// In the child: runs the action and prints "<name> <ms>" lines; returns true
// when this process was such a child (main() then returns exitCode).
inline bool FirstRunMain(int argc, char** argv, int& exitCode) {
  if (argc < 2) return false;
  const std::string option = argv[1];
  if (option.rfind(kFirstRunOption, 0) != 0) return false;
  const auto found = FirstRunActions().find(option.substr(std::char_traits<char>::length(kFirstRunOption)));
  exitCode = 2;
  if (found == FirstRunActions().end()) return true;
  for (const auto& [name, ms] : found->second(argc > 2 ? argv[2] : ""))
    std::printf("%s %.3f\n", name.c_str(), ms);
  exitCode = 0;
  return true;
}

// The main() of a benchmark with first runs or its own set-up.
inline int RunBenchmarks(int argc, char** argv) {
  int exitCode = 0;
  if (FirstRunMain(argc, argv, exitCode)) return exitCode;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// In the parent: one fresh process running the action; its figures, or
// empty when it failed (the benchmark then skips with an error).
inline Figures FirstRunInFreshProcess(const std::string& name, const std::string& argument) {
  std::string output;
  int exitCode = 0;
  if (kv::posix::RunAndCaptureOutput("/proc/self/exe", {kFirstRunOption + name, argument}, 120000, 1 << 16,
                                     output, exitCode) != 0 ||
      exitCode != 0)
    return {};
  Figures figures;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos) continue;
    figures.emplace_back(line.substr(0, blank), std::stod(line.substr(blank + 1)));
  }
  return figures;
}

// Runs the action in a fresh process per iteration, after prepare (not
// timed); the first figure is the iteration's time, the others become
// counters (the last run's values).
inline void MeasureFirstRuns(benchmark::State& state, const std::string& name, const std::string& argument,
                             const std::function<void()>& prepare = {}) {
  for (auto _ : state) {
    if (prepare) prepare();
    const Figures figures = FirstRunInFreshProcess(name, argument);
    if (figures.empty()) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    state.SetIterationTime(figures.front().second / 1000.0);
    for (std::size_t i = 1; i < figures.size(); ++i) state.counters[figures[i].first] = figures[i].second;
  }
}

// The reference: each file read whole with open, one read() and close,
// into a buffer kept between calls.
inline std::size_t PlainReadOfFiles(const std::vector<std::string>& paths, std::vector<char>& buffer) {
  std::size_t total = 0;
  for (const std::string& path : paths) {
    const kv::posix::Result opened = kv::posix::Open(path, kv::posix::kOpenRead);
    if (!opened.Ok()) continue;
    const int descriptor = static_cast<int>(opened.value);
    if (buffer.size() < (1u << 24)) buffer.resize(1u << 24);
    const kv::posix::Result got = kv::posix::Read(descriptor, buffer.data(), buffer.size());
    if (got.Ok()) total += static_cast<std::size_t>(got.value);
    kv::posix::Close(descriptor);
  }
  return total;
}

// The reference for reading job 1 of folder 1 under root: its entry-order
// file and item files read plainly.
inline void MeasurePlainReadOfJob(benchmark::State& state, const std::string& root) {
  std::vector<std::string> paths{kv::GetUnsortPath(root, 1, 1)};
  for (int type = 1; type <= kv::kMaterialTypeCount; ++type)
    paths.push_back(kv::GetMaterialFilePath(type, root, 1, 1));
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(PlainReadOfFiles(paths, buffer));
  state.SetLabel("the reference: open, one read() and close of each file");
}

}  // namespace kvbench
