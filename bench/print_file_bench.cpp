// Writing a 50,000-line report's print file: the opening codes, a page
// heading on every page, page breaks, and item lines of report width with
// numbers written through the writers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "reports/page_headings.h"
#include "reports/print_writers.h"

namespace {

void BM_FiftyThousandLineReport(benchmark::State& state) {
  // The array must be writable, since mkdtemp replaces the X's in place with the name it made.
  char folder[] = "/tmp/kv_print_bench_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/bench.prn";
  kv::TPrintoutInfo info;
  info.FontFace = "Courier New";
  info.LinesPerInch = 5;
  info.UseColor = true;
  info.NormalWidthCharsPerLine = 164;
  info.DoubleWidthCharsPerLine = 82;
  info.LinesPerPage = 52;
  info.Contract = "C-1401";
  info.Project = "North Warehouse Expansion";
  info.Date = "03/14/2025";
  info.RegularReportRemarks = "Issued for fabrication";
  kv::TReportHeadingTexts texts;
  texts.JobName = "Warehouse East";
  texts.SiteInfo.CompanyName = "Steel Works";

  kv::RenderedLine line;
  const std::string item =
      " 1)  B1001                  12 W    12 x 26              12'- 6 1/2   MM123    A992";
  // Columns passed to Put start at 1, so item[0] goes to column 1.
  for (std::size_t i = 0; i < item.size(); ++i) line.Put(static_cast<int>(i) + 1, item[i]);

  // The heading data and the item line are built once before the loop; opening, writing and
  // closing the file all count towards the time.
  for (auto _ : state) {
    kv::TPrintFile f;
    kv::OpenPrintFile(f, path, false, info, false);
    kv::ResetPageCounters(f);
    int row = 0;
    for (int n = 0; n < 50'000; ++n) {
      kv::CheckPageBreakAndHeading(f, {row, info, texts, kv::rtSortedList}, kv::kHeadingTitleAndColumns);
      ++row;
      // The 137 columns of text and number fields of 10 and 11 make 158, within the 164 characters
      // of a normal line. The largest values, 50324.50 and 53905.00 at n = 49,999, take 8
      // characters each and fit their fields.
      kv::WriteCharsToPrintFile(f, line, 137);
      kv::WriteRealToPrintFile(f, 325.5 + n, 10, 2);
      kv::WriteRealToPrintFile(f, 3906.0 + n, 11, 2);
      kv::EndPrintFileLine(f);
      ++f.LineNumber;
    }
    kv::FinishPrintPage(f, info);
    f.Close();
  }
  // The file goes first, because rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_FiftyThousandLineReport)->Unit(benchmark::kMillisecond);

}  // namespace
