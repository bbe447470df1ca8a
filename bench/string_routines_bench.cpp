// The natural comparison sorts every list of piece marks, sequences and job
// names; the split reads every line of an imported material list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/string_routines.h"

// Builds the same marks on every call: index 0 gives "A0a-0", index 1 "H2919-1" and index 3
// "V3757a-3". The product with 7919 fits a 32-bit int up to a count of about 271,000.
static std::vector<std::string> PieceMarks(int count) {
  std::vector<std::string> marks;
  for (int i = 0; i < count; ++i) {
    marks.push_back(std::string(1, static_cast<char>('A' + (i * 7) % 26)) +
                    std::to_string((i * 7919) % 5000) + (i % 3 == 0 ? "a" : "") + "-" +
                    std::to_string(i % 17));
  }
  return marks;
}

static void BM_SortPieceMarksNaturally(benchmark::State& state) {
  const std::vector<std::string> marks = PieceMarks(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The sort works in place, so without a new copy each later pass would get sorted input. The
    // copying is part of the measured time.
    std::vector<std::string> sorted = marks;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return kv::CompareStringsNaturally(a, b, false) < 0;
    });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortPieceMarksNaturally)->Arg(1000)->Arg(50000);

static void BM_ParseQuotedImportLine(benchmark::State& state) {
  // Ten fields with the harder cases among them: a doubled quote inside quotes, an empty field, an
  // unquoted number and a comma within quotes.
  const std::string line =
      "\"W\",\"B101\",12,\"W12x26\",\"20' 4 1/2\"\"\",\"A992\",\"\",\"HEAT 4711\",\"remark, with "
      "comma\",\"S1\"";
  std::vector<std::string> fields;
  for (auto _ : state) {
    kv::ParseDelimitedFields(line, fields, ',', 0, true, true, true);
    benchmark::DoNotOptimize(fields.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseQuotedImportLine);
