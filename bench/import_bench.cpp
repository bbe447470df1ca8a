// Importing an ASCII-delimited file of 10,000 lines into an empty job in
// automatic mode: every line split, typed, filled into the entry form's
// boxes and checked as the form checks it, then put into the job and the
// list in blocks, with a progress bar brought up to date every 100 ms (and
// at the end) as the main window does. Lines of W shapes, plates, angles,
// pipe and Miscellaneous Items.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProgressBar>
#include <QTableView>
#include <cstdlib>
#include <memory>

#include "bench_support.h"
#include "dimensions/material_list_rows.h"
#include "exchange/import_file_reading.h"
#include "exchange/import_run.h"
#include "main/material_list_model.h"
#include "processing/material_list_editing.h"
#include "shared/clock.h"
#include "store/open_job.h"

namespace {

constexpr int kImportLines = 10000;

std::string FileText() {
  std::string text = "Piece Mark,Quantity,Material Type,Description,Length,Mill Mark,Grade\r\n";
  for (int n = 0; n < kImportLines; ++n) {
    const std::string mark = "B" + std::to_string(n % 9973);
    const std::string quantity = std::to_string(1 + n % 40);
    switch (n % 5) {
      case 0:
        text += mark + "," + quantity + ",W,14X22,20'-6,HEAT12,A992\r\n";
        break;
      case 1:
        text += mark + "," + quantity + ",PL,1/2X12,2'-3 1/2,,A36\r\n";
        break;
      case 2:
        text += mark + "," + quantity + ",L,4X3X1/4,8'-0,,A36\r\n";
        break;
      case 3:
        text += mark + "," + quantity + ",PIPE,6 STD,12'-0\r\n";
        break;
      default:
        text += "\"" + mark + "\"," + quantity + ",MISC,\"CLIP, BENT\",,,\r\n";
        break;
    }
  }
  return text;
}

// The window's side of the run: accepted lines gathered and put into the
// job and the list at every progress step.
class ListHost final : public kv::ImportRunHost {
 public:
  ListHost(kv::OpenJob& job, kv::MaterialListModel& model, QProgressBar& bar)
      : job_(job), model_(model), bar_(bar) {}

  bool AbortKISSImport(const std::string&) override { return false; }
  kv::TSDS2MajorMarkCorrectionMode ChooseRepeatedMainMemberMarkMode() override {
    return kv::TSDS2MajorMarkCorrectionMode::DoNothing;
  }
  bool ItemFits(const kv::TMaterialItem& item, bool) override {
    return kv::CheckLimitsBeforeAddingNewItem(job_, item.MaterialType) == kv::TLimitsError::NoLimitsError;
  }
  void AddCheckedItem(const kv::TMaterialItem& item, bool) override { pending_.push_back(item); }
  int EnterItemInForm(const kv::TMaterialItem&, const std::string&, int, bool, kv::TMaterialItem&) override {
    ++refused;
    return 1;
  }
  kv::TBadImportLineAnswer AskAboutBadLine(bool, bool) override { return {}; }
  void AddPlaceholder(const kv::TMaterialItem&) override {}
  bool Progress(int done, int count) override {
    const std::int64_t now = kv::CurrentClock().SteadyMilliseconds();
    if (now - last_ < 100 && done < count) return false;
    last_ = now;
    Flush();
    bar_.setMaximum(count);
    bar_.setValue(done);
    QCoreApplication::processEvents();
    return false;
  }
  void Flush() {
    if (pending_.empty()) return;
    const int at = static_cast<int>(job_.MaterialList().size());
    job_.InsertLines(at, pending_);
    model_.LinesInserted(at, static_cast<int>(pending_.size()));
    pending_.clear();
  }
  int refused = 0;

 private:
  kv::OpenJob& job_;
  kv::MaterialListModel& model_;
  QProgressBar& bar_;
  std::vector<kv::TMaterialItem> pending_;
  std::int64_t last_ = 0;
};

void BM_ImportTenThousandDelimitedLines(benchmark::State& state) {
  const std::string text = FileText();
  for (auto _ : state) {
    state.PauseTiming();
    auto job = std::make_unique<kv::OpenJob>();
    for (int type = 1; type <= kv::kMaterialTypeCount; ++type) job->Settings.priceUnits[type] = kv::puCWT;
    kv::MaterialListModel model;
    const kv::TPriceUnitArray units = job->Settings.priceUnits;
    model.SetLines(&job->MaterialList(), [units](const kv::TMaterialItem& item) {
      kv::ListViewRowTexts row;
      kv::FillMaterialItemListViewRow(row, false, false, 1, units, item, false);
      return row.SubItems;
    });
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 800);
    view.show();
    QProgressBar bar;
    bar.show();
    QCoreApplication::processEvents();
    state.ResumeTiming();

    std::vector<std::string> lines = kv::SplitImportFileText(text);
    kv::TImportLineState importState;
    ListHost host(*job, model, bar);
    const kv::TImportRunResult result = kv::RunImport(lines, *job, importState, host);
    host.Flush();
    QCoreApplication::processEvents();
    if (result.Counts.LinesImported != kImportLines || host.refused != 0) {
      state.SkipWithError(("imported " + std::to_string(result.Counts.LinesImported) + ", refused " +
                           std::to_string(host.refused))
                              .c_str());
      break;
    }
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_ImportTenThousandDelimitedLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The application lives in main(), so it is gone before Qt's own globals are.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return kvbench::RunBenchmarks(argc, argv);
}
