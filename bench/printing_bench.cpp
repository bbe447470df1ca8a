// A 50,000-line report (about 1,000 pages of 52 lines at 164 characters)
// rendered to PDF, and the screen preview of it up to its first page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTextEdit>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/preview_form.h"
#include "reports/print_codes.h"

namespace {

// The report and its PDF, removed when the program ends.
class WorkFolder {
 public:
  WorkFolder() {
    char pattern[] = "/tmp/kv_printing_bench_XXXXXX";
    // If mkdtemp fails, path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Folder() {
  // Made on the first call and kept until the program ends, so the report and the PDF share one
  // folder.
  static WorkFolder folder;
  return folder.Path();
}

// Page headings with codes as the writers leave them, then 51 body lines.
const std::string& ReportFile() {
  // The report is built and written on the first call only. Both benchmarks call this before their
  // timed loops, so that work is never measured.
  static const std::string name = [] {
    using kv::CodeNumberField;
    using kv::PseudoCode;
    std::string bytes = PseudoCode("FACE") + CodeNumberField(11) + "Courier New" + PseudoCode("LPI") +
                        CodeNumberField(5) + PseudoCode("CPL") + CodeNumberField(164) + "\r\n";
    int line = 0;
    // Headings count as lines too: 1 heading and 51 body lines make 52 a page. After 961 full
    // pages (49,972 lines), page 962 gets its heading and 27 body lines, where the inner check on
    // line stops it at 50,000.
    for (int page = 1; line < 50000; ++page) {
      if (page > 1) bytes += PseudoCode("NEWPAGE");
      bytes += PseudoCode("WEIGHT") + CodeNumberField(650) + "ACME STEEL FABRICATORS" +
               PseudoCode("IGNRIFPRINT") + CodeNumberField(20) + std::string(20, ' ') +
               "UNSORTED LIST   Page " + std::to_string(page) + PseudoCode("WEIGHT") + CodeNumberField(400) +
               "\r\n";
      ++line;
      for (int row = 1; row < 52 && line < 50000; ++row, ++line) {
        std::string text = "B" + std::to_string(line) +
                           "     12  W8x31          12'-6 1/2\"   A992   1,562.50   " +
                           "SEQ 4   REMARKS OF THE LINE";
        // Pads each body line with blanks to the 164 characters that the CPL code announces.
        text.resize(164, ' ');
        bytes += text + "\r\n";
      }
    }
    const std::string file = Folder() + "/report.prn";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return file;
  }();
  return name;
}

void BM_ReportToPdf(benchmark::State& state) {
  const std::string input = ReportFile();
  std::atomic<bool> aborted{false};
  int pages = 0;
  for (auto _ : state) {
    // Assigned, not added up, so the counter shows the pages of one rendering. The abort flag
    // stays false throughout, and each pass writes to the same PDF path.
    pages =
        kv::RenderPrintFileToPdf(input, Folder() + "/report.pdf", kv::PdfPageSizeForReport(164), 14, aborted)
            .Pages;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewFirstPage(benchmark::State& state) {
  const std::string input = ReportFile();
  for (auto _ : state) {
    kv::TfrmPreviewPrintoutText preview(input, false);
    preview.LoadPreview();
    benchmark::DoNotOptimize(preview.View()->document()->blockCount());
    state.PauseTiming();
    // The remaining pages are loaded with the timer paused, which leaves the first-page load as
    // the measured part.
    preview.FinishLoading();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The application lives in main(), so it is gone before Qt's own globals are.
int main(int argc, char** argv) {
  // The platform must be set before QApplication is constructed, as Qt chooses its plugin there.
  // The 0 keeps a value already in the environment, so another platform can still be picked from
  // outside.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return kvbench::RunBenchmarks(argc, argv);
}
