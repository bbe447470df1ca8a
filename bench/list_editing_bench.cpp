// Deleting 10,000 scattered lines of a 50,000-line job, and pasting 10,000
// lines all at once into a 40,000-line job, each with the list updated: the
// job's lines change and the list's model tells its view about the rows
// (in runs, not one reset per line). The paste checks every line as the
// entry form would, as the main window does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <memory>

#include "bench_support.h"
#include "dimensions/material_list_rows.h"
#include "main/material_list_model.h"
#include "processing/material_clipboard.h"
#include "processing/material_entry_texts.h"
#include "processing/material_list_editing.h"
#include "store/new_material_item.h"
#include "store/open_job.h"

namespace {

constexpr int kJobLines = 50000;
constexpr int kChangedLines = 10000;

kv::TMaterialItem WLine(int n) {
  kv::TMaterialItem line;
  line.MaterialType = kv::kTypeW;
  line.PieceMark = "B" + std::to_string(n % 9973);
  line.Quantity = 1 + n % 40;
  line.Desc1 = n % 2 ? 1400 : 1200;
  line.Desc2 = n % 2 ? 220 : 260;
  line.ItemLength = 1920 + n % 2000;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = std::to_string(n % 12);
  return line;
}

// A job, its list model and a view on it, as the main window has them.
struct ShownJob {
  kv::OpenJob job;
  kv::MaterialListModel model;
  QTableView view;

  explicit ShownJob(int lines) {
    for (int type = 1; type <= kv::kMaterialTypeCount; ++type) job.Settings.priceUnits[type] = kv::puCWT;
    kv::TMaterialList items;
    items.reserve(lines);
    // Half of them plates, so that 10,000 more W shapes stay within a type's limit.
    for (int n = 0; n < lines; ++n) {
      items.push_back(WLine(n));
      if (n % 2) items.back().MaterialType = kv::kTypePlate;
    }
    job.InsertLines(0, items);
    const kv::TPriceUnitArray units = job.Settings.priceUnits;
    model.SetLines(&job.MaterialList(), [units](const kv::TMaterialItem& item) {
      kv::ListViewRowTexts row;
      kv::FillMaterialItemListViewRow(row, false, false, 1, units, item, false);
      return row.SubItems;
    });
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
  }
};

// Argument 1: every fifth row, 10,000 separate runs (the hardest case for
// the view); argument 0: one block in the middle of the list.
void BM_DeleteTenThousandOfFiftyThousandLines(benchmark::State& state) {
  std::vector<int> rows;
  if (state.range(0) == 1) {
    for (int row = 0; row < kJobLines; row += kJobLines / kChangedLines) rows.push_back(row);
  } else {
    for (int row = kJobLines / 2; row < kJobLines / 2 + kChangedLines; ++row) rows.push_back(row);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto shown = std::make_unique<ShownJob>(kJobLines);
    state.ResumeTiming();
    shown->job.RemoveLines(rows);
    shown->model.LinesRemoved(kv::RowRunsFromLast(rows));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(shown->model.rowCount());
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteTenThousandOfFiftyThousandLines)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_PasteTenThousandLinesAllAtOnce(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shown = std::make_unique<ShownJob>(kJobLines - kChangedLines);
    kv::TMaterialList clipboard;
    for (int n = 0; n < kChangedLines; ++n) clipboard.push_back(WLine(n));
    shown->job.ClipboardItems = clipboard;
    shown->job.ClipboardItemCount = kChangedLines;
    state.ResumeTiming();

    if (kv::PasteAllAtOnceRefusal(shown->job)) {
      state.SkipWithError("refused");
      break;
    }
    std::vector<kv::TMaterialItem> accepted;
    accepted.reserve(kChangedLines);
    bool failed = false;
    for (const kv::TMaterialItem& line : shown->job.ClipboardItems) {
      const kv::TMaterialEntryResult checked =
          kv::CheckLineAsEntered(shown->job, kv::TEnterEditImportMode::AddNewItem, line);
      if (checked.ErrorCode != 0) {
        state.SkipWithError(
            ("a line failed the checks with code " + std::to_string(checked.ErrorCode)).c_str());
        failed = true;
        break;
      }
      accepted.push_back(checked.Item);
    }
    if (failed) break;
    const int at = kJobLines / 2 - kChangedLines;
    shown->job.InsertLines(at, accepted);
    shown->model.LinesInserted(at, static_cast<int>(accepted.size()));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(shown->model.rowCount());

    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteTenThousandLinesAllAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The application lives in main(), so it is gone before Qt's own globals are.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return kvbench::RunBenchmarks(argc, argv);
}
