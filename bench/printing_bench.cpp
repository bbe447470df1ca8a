// A 50,000-line report (about 1,000 pages of 52 lines at 164 characters)
// rendered to PDF, and the screen preview of it up to its first page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "reports/forms/pdf_renderer.h"
#include "reports/forms/preview_form.h"
#include "reports/print_codes.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_printing";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/kv_printing_bench_XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return folder;
}

// Page headings with codes as the writers leave them, then 51 body lines.
const std::string& ReportFile() {
  static const std::string name = [] {
    using kv::CodeNumberField;
    using kv::PseudoCode;
    std::string bytes = PseudoCode("FACE") + CodeNumberField(11) + "Courier New" + PseudoCode("LPI") +
                        CodeNumberField(5) + PseudoCode("CPL") + CodeNumberField(164) + "\r\n";
    int line = 0;
    for (int page = 1; line < 50000; ++page) {
      if (page > 1) bytes += PseudoCode("NEWPAGE");
      bytes += PseudoCode("WEIGHT") + CodeNumberField(650) + "ACME STEEL FABRICATORS" + PseudoCode("IGNRIFPRINT") +
               CodeNumberField(20) + std::string(20, ' ') + "UNSORTED LIST   Page " + std::to_string(page) +
               PseudoCode("WEIGHT") + CodeNumberField(400) + "\r\n";
      ++line;
      for (int row = 1; row < 52 && line < 50000; ++row, ++line) {
        std::string text = "B" + std::to_string(line) + "     12  W8x31          12'-6 1/2\"   A992   1,562.50   " +
                           "SEQ 4   REMARKS OF THE LINE";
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
  App();
  const std::string input = ReportFile();
  std::atomic<bool> aborted{false};
  int pages = 0;
  for (auto _ : state) {
    pages = kv::RenderPrintFileToPdf(input, Folder() + "/report.pdf", kv::PdfPageSizeForReport(164), 14, aborted).Pages;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewFirstPage(benchmark::State& state) {
  App();
  const std::string input = ReportFile();
  for (auto _ : state) {
    kv::TfrmPreviewPrintoutText preview(input, false);
    preview.LoadPreview();
    benchmark::DoNotOptimize(preview.View()->document()->blockCount());
    state.PauseTiming();
    preview.FinishLoading();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
