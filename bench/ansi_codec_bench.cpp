// Conversion of list text between the core's Windows-1252 and UTF-8.
#include <benchmark/benchmark.h>

#include "shared/ansi_codec.h"

static void BM_AnsiToUtf8RoundTrip(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 120; ++i) line += static_cast<char>(32 + (i * 7) % 224);
  for (auto _ : state) {
    std::string utf8 = kv::AnsiToUtf8(line);
    benchmark::DoNotOptimize(kv::Utf8ToAnsi(utf8));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnsiToUtf8RoundTrip);
