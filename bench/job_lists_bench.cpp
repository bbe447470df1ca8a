// The folder and job lists: decoding a full 9999-slot list and sorting it
// for display, which every folder drop-down and job list does on each refill.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "store/job_lists.h"

namespace {

std::vector<std::string> FullListNames() {
  std::vector<std::string> names(kv::kListSlotCount);
  unsigned seed = 12345;
  for (std::string& name : names) {
    seed = seed * 1103515245u + 12345u;
    name = "Job " + std::to_string(seed % 100000) + (seed % 3 ? " Phase " : " phase ") +
           std::to_string(seed % 17);
  }
  return names;
}

void BM_DecodeFullList(benchmark::State& state) {
  const std::string bytes = kv::EncodeListSlotNames(FullListNames());
  for (auto _ : state) {
    int used = 0;
    int free = 0;
    benchmark::DoNotOptimize(kv::DecodeListSlotNames(bytes, used, free));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeFullList);

void BM_SortFullJobList(benchmark::State& state) {
  kv::TJobList jobs(kv::kListSlotCount);
  const std::vector<std::string> names = FullListNames();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kv::kListSlotCount; ++i)
      jobs[static_cast<std::size_t>(i)].Name = names[static_cast<std::size_t>(i)];
    state.ResumeTiming();
    kv::SortJobsByName(jobs);
  }
}
BENCHMARK(BM_SortFullJobList)->Unit(benchmark::kMillisecond);

// The usual case: a few hundred jobs among free slots.
void BM_SortSparseJobList(benchmark::State& state) {
  kv::TJobList jobs(kv::kListSlotCount);
  const std::vector<std::string> names = FullListNames();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kv::kListSlotCount; ++i)
      jobs[static_cast<std::size_t>(i)].Name =
          i % 25 == 0 ? names[static_cast<std::size_t>(i)] : std::string();
    state.ResumeTiming();
    kv::SortJobsByName(jobs);
  }
}
BENCHMARK(BM_SortSparseJobList)->Unit(benchmark::kMillisecond);

}  // namespace
